/*
 * Delivers Qt events through Dispatch, so that an exception escaping a handler reaches
 * ShowException, which turns its bytes into text and shows them in a modal box.
 */
#include "Dispatch.h"

#include "MessageText.h"

namespace pyramona {

QString ErrorBoxText(const QString& message) {
    // back() needs a non-empty string; "disk full" gains a full stop, while a message ending in
    // "." or ")" stays as it is.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

QString MessageFromBytes(std::string_view bytes) {
    return QString::fromStdString(MessageText(bytes));
}

void ShowException(const std::exception& failure) {
    ShowMessage(ErrorBoxText(MessageFromBytes(failure.what())), QMessageBox::Critical);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // Stays false when delivery throws, so Qt is then told the event was not handled.
    bool handled = false;
    Dispatch([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace pyramona
