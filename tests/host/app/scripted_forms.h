/*
 * Answers HostForms calls for the window tests without showing any dialog: each override appends
 * its name to log and answers from fields the test sets beforehand. login copies user into the
 * state only when loginAnswer is true. serialSettings runs its optional hook, then pops queued
 * answers, and refuses once the queue is empty. The kept-specimen and record-browser calls only
 * run their optional hooks. Tests read log afterwards to see which forms opened and in what order.
 */
#pragma once

#include "host/app/host_forms.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vamo::host::testing {

// Modal forms answered by the test; every form opened is logged.
struct ScriptedForms : HostForms {
    std::vector<std::string> log;
    bool loginAnswer = true;
    users::LoginState user{"admin", "Admin"};
    std::deque<bool> serialAnswers;
    std::function<void()> onSerialSettings;
    int systemParameterDialogs = 0;

    bool login(users::LoginState& state) override {
        log.push_back("login");
        if (loginAnswer) {
            state = user;
        }
        return loginAnswer;
    }
    bool serialSettings() override {
        log.push_back("serialSettings");
        if (onSerialSettings) {
            onSerialSettings();
        }
        // An empty queue reads as a refused dialog, so a test that queues nothing gets false.
        if (serialAnswers.empty()) {
            return false;
        }
        const bool answer = serialAnswers.front();
        serialAnswers.pop_front();
        return answer;
    }
    bool parameterSettings() override {
        log.push_back("parameterSettings");
        return false;
    }
    void systemParameters() override {
        log.push_back("systemParameters");
        ++systemParameterDialogs;
    }
    void userManagement() override { log.push_back("userManagement"); }
    void stationConfiguration() override { log.push_back("stationConfiguration"); }
    std::function<void(KeptSpecimens&)> onKeptSpecimens;
    void keptSpecimens(KeptSpecimens& kept, const users::LoginState&) override {
        log.push_back("keptSpecimens");
        if (onKeptSpecimens) {
            onKeptSpecimens(kept);
        }
    }
    std::function<void()> onRecordBrowser;
    void recordBrowser(const users::LoginState&) override {
        log.push_back("recordBrowser");
        if (onRecordBrowser) {
            onRecordBrowser();
        }
    }
};

} // namespace vamo::host::testing
