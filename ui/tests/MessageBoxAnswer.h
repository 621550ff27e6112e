#pragma once
// Answers the modal message boxes a test provokes, the way a user would: reads each one, then
// presses its OK button.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

namespace pyramona::test_support {

struct TSeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    bool ownedByTheWindow;
    int width;
};

class TMessageBoxAnswer {
  public:
    // `whileShown` runs while each box is still up, before it is closed.
    explicit TMessageBoxAnswer(std::function<void()> whileShown = {})
        : FWhileShown(std::move(whileShown)) {
        FPoll.setInterval(5);
        QObject::connect(&FPoll, &QTimer::timeout, [this] { AnswerOpenBox(); });
        FPoll.start();
    }

    // Waits until `count` boxes have been answered; false when they did not come in time.
    bool WaitFor(std::size_t count, int milliseconds = 10000) {
        return QTest::qWaitFor([&] { return FSeen.size() >= count; }, milliseconds);
    }

    const std::vector<TSeenBox>& Seen() const { return FSeen; }

  private:
    void AnswerOpenBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        FSeen.push_back({box->windowTitle(), box->text(), box->icon(),
                         box->parentWidget() != nullptr, box->width()});
        if (FWhileShown) {
            FWhileShown();
        }
        box->button(QMessageBox::Ok)->click();
    }

    std::function<void()> FWhileShown;
    QTimer FPoll;
    std::vector<TSeenBox> FSeen;
};

}  // namespace pyramona::test_support
