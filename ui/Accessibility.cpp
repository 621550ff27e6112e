/*
 * Keeps a list of registered windows for a Qt accessibility factory, which gives a listed window
 * an interface with the window role.
 */
#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <utility>
#include <vector>

namespace pyramona {
namespace {

// The windows that present themselves as windows; those destroyed since read as null.
std::vector<QPointer<QWidget>> gWindows;

// Null leaves any other object to Qt's remaining factories.
QAccessibleInterface* WindowInterface(const QString&, QObject* object) {
    for (const QPointer<QWidget>& window : gWindows) {
        if (window != nullptr && window == object) {
            return new QAccessibleWidget(window, QAccessible::Window);
        }
    }
    return nullptr;
}

}  // namespace

void PresentAsWindow(QWidget* window) {
    static bool installed = false;
    // One factory serves every window, so only the first call installs it.
    if (!std::exchange(installed, true)) {
        QAccessible::installFactory(WindowInterface);
    }
    // Drops destroyed windows, so that the list does not keep growing.
    std::erase_if(gWindows, [](const QPointer<QWidget>& known) { return known == nullptr; });
    gWindows.emplace_back(window);
}

}  // namespace pyramona
