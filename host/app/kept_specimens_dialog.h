#pragma once

#include "host/app/core/kept_specimens.h"
#include "host/users/login.h"
#include "platform/dialogs.h"

#include <QDialog>

#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vamo::host {

class LoadChart;

// 未归档试件: the specimens the station kept because no plug-in stored them in time, with their curves.
// A user with the role Admin stores one into a group of its method (its own group, or the one typed)
// through the plug-in, or discards it with a reason; the run goes on meanwhile.
class KeptSpecimensDialog : public QDialog {
    Q_OBJECT
public:
    KeptSpecimensDialog(KeptSpecimens& kept, users::LoginState user, platform::Dialogs& dialogs,
                        QWidget* parent = nullptr);

private:
    void reload();
    void showSelected();
    void storeSelected();
    void discardSelected();
    const StationSpecimenFiles::KeptEntry* selected() const;
    void setBusy(bool busy);

    KeptSpecimens& kept_;
    users::LoginState user_;
    platform::Dialogs& dialogs_;
    std::vector<StationSpecimenFiles::KeptEntry> entries_;
    QTableWidget* list_ = nullptr;
    LoadChart* curve_ = nullptr;
    QLineEdit* group_ = nullptr;
    QPushButton* store_ = nullptr;
    QPushButton* discard_ = nullptr;
    bool busy_ = false;
};

} // namespace vamo::host
