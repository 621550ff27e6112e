#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "uMain.h"

namespace pyramona {
namespace {

QAccessibleInterface* MainFormInterface(const QString&, QObject* object) {
    if (auto* form = dynamic_cast<TMainForm*>(object)) {
        return new QAccessibleWidget(form, QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

void PresentMainFormAsWindow() {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(MainFormInterface);
        installed = true;
    }
}

}  // namespace pyramona
