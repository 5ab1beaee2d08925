/*
 * Shows the plug-in's message, text-input and error dialogs with Qt, modal over owner(), and maps
 * Qt's results back to DialogAnswer or an optional text.
 */
#include "platform/ui/qt_dialogs.h"

#include "platform/ui/qt_text.h"

#include <QInputDialog>
#include <QMessageBox>

namespace vamo::platform {

namespace {

// Both DialogIcon::None and any value not listed fall through to a dialog without an icon.
QMessageBox::Icon iconOf(DialogIcon icon) {
    switch (icon) {
    case DialogIcon::Information:
        return QMessageBox::Information;
    case DialogIcon::Warning:
        return QMessageBox::Warning;
    case DialogIcon::Error:
        return QMessageBox::Critical;
    case DialogIcon::Question:
        return QMessageBox::Question;
    case DialogIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

DialogAnswer QtDialogs::message(std::string_view text, std::string_view caption, DialogButtons buttons,
                                DialogIcon icon) {
    // Only DialogButtons::YesNo gets two buttons; every other choice shows a single Ok.
    QMessageBox box(iconOf(icon), qt(caption), qt(text),
                    buttons == DialogButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    owner());
    const int answer = box.exec();
    switch (answer) {
    case QMessageBox::Yes:
        return DialogAnswer::Yes;
    case QMessageBox::No:
        return DialogAnswer::No;
    case QMessageBox::Ok:
        return DialogAnswer::Ok;
    default:
        // Any other result of exec counts as the safe answer: No for a yes/no question, Ok
        // otherwise.
        return buttons == DialogButtons::YesNo ? DialogAnswer::No : DialogAnswer::Ok;
    }
}

std::optional<std::string> QtDialogs::input(std::string_view caption, std::string_view prompt,
                                            std::string_view initial) {
    QInputDialog dialog(owner());
    dialog.setWindowTitle(qt(caption));
    dialog.setLabelText(qt(prompt));
    dialog.setTextValue(qt(initial));
    dialog.setInputMode(QInputDialog::TextInput);
    // A cancelled or closed dialog yields no text, which differs from an accepted empty one.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue().toStdString();
}

void QtDialogs::error(std::string_view text) {
    // The caption is always errorDialogCaption, so callers pass only the text.
    QMessageBox box(QMessageBox::Critical, qt(errorDialogCaption), qt(text), QMessageBox::Ok, owner());
    box.exec();
}

} // namespace vamo::platform
