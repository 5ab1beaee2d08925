/*
 * Handles the --verify command line: it parses an optional check code, then either looks up the
 * groups carrying that code or checks the whole station. The outcome becomes the exit status: 0
 * for intact, 1 for a mismatch or a failure, 2 for bad arguments.
 */
#include "history/verify_command.h"

#include "history/station_check.h"

#include <optional>

namespace vamo::history {
namespace {

constexpr const char* kUsage = "usage: vamodesk --verify [--station DIR] [--code CODE]";

struct VerifyArguments {
    std::optional<std::string> code;
    std::string error;
};

VerifyArguments parseVerifyArguments(const std::vector<std::string>& arguments) {
    VerifyArguments parsed;
    // The --verify flag is skipped wherever it stands. Every other argument must give a code as
    // "--code CODE" or "--code=CODE", and parsing stops at the first error.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--verify") {
            continue;
        }
        std::optional<std::string> code;
        if (argument == "--code") {
            if (i + 1 >= arguments.size()) {
                parsed.error = "--code needs a check code";
                return parsed;
            }
            // The pre-increment consumes the value, so it is not read as an argument of its own.
            code = arguments[++i];
        } else if (argument.starts_with("--code=")) {
            // 7 is the length of "--code=".
            code = argument.substr(7);
        } else {
            parsed.error = "unknown argument '" + argument + "'";
            return parsed;
        }
        // The repeat is caught only after the second value is read, so "--code a --code b" fails
        // at b.
        if (parsed.code) {
            parsed.error = "--code is given twice";
            return parsed;
        }
        if (!isCheckCodeText(*code)) {
            parsed.error = "'" + *code + "' is no check code (8 to 64 hex digits)";
            return parsed;
        }
        parsed.code = code;
    }
    return parsed;
}

int verifyCode(const std::filesystem::path& stationFolder, const std::string& code, std::ostream& out) {
    // Several groups can match one code; each match is printed. The result is 0 only when every
    // match still matches, and 1 when none is found.
    const auto matches = findByCheckCode(stationFolder, code);
    if (matches.empty()) {
        out << "check code " << code << ": no group of this station has it\n";
        return 1;
    }
    bool allMatch = true;
    for (const auto& match : matches) {
        out << match.text() << "\n";
        allMatch = allMatch && match.matches;
    }
    return allMatch ? 0 : 1;
}

} // namespace

bool isVerifyCommand(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        if (argument == "--verify") {
            return true;
        }
    }
    return false;
}

int runVerifyCommand(const std::vector<std::string>& arguments, const std::filesystem::path& stationFolder,
                     std::ostream& out, std::ostream& err) {
    const VerifyArguments parsed = parseVerifyArguments(arguments);
    // Wrong arguments return 2 before the station is touched.
    if (!parsed.error.empty()) {
        err << "vamodesk: " << parsed.error << "\n" << kUsage << "\n";
        return 2;
    }
    try {
        if (parsed.code) {
            return verifyCode(stationFolder, *parsed.code, out);
        }
        const VerifyReport report = verifyStation(stationFolder);
        for (const auto& finding : report.findings) {
            out << finding.text << "\n";
        }
        out << report.summary() << "\n";
        return report.intact() ? 0 : 1;
    } catch (const std::exception& error) {
        err << "vamodesk: the station " << stationFolder.string() << " cannot be checked: " << error.what()
            << "\n";
        return 1;
    }
}

} // namespace vamo::history
