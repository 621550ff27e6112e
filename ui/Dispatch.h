#pragma once
// The net that catches a failure escaping an event handler and shows it to the user instead.

#include <QApplication>
#include <QString>
#include <exception>
#include <string_view>
#include <utility>

#include "MessageBoxes.h"
#include "RunReportingFailure.h"

namespace pyramona {

// The text of the error box for a failure's message: the message, with "." appended when its
// last character sorts after ".".
QString ErrorBoxText(const QString& message);

// A failure's message bytes as text: UTF-8 where they are UTF-8, and every other byte as
// "\xNN", so that a file name that is not UTF-8 is still shown exactly.
QString MessageFromBytes(std::string_view bytes);

// Shows the error box for a failure that escaped a handler: error icon, ErrorBoxText.
void ShowException(const std::exception& failure);

// Runs an event handler; a failure escaping it is shown in the error box, and the program
// goes on. Every handler of the program runs through this, as Qt may not be unwound.
template <typename Handler>
void Dispatch(Handler&& handler) noexcept {
    RunReportingFailure(std::forward<Handler>(handler), ShowException);
}

// The application object: QApplication, with the error box as the last net for a failure
// that escapes event delivery itself.
class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace pyramona
