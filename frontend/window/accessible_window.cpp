/*
 * Registers a factory with Qt that gives a TCalcForm an accessible object of role Window; the
 * function-local static makes repeated calls install it once.
 */
#include "frontend/window/accessible_window.h"

#include "frontend/window/calc_form.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface* WindowAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TCalcForm")) {
        if (auto* form = qobject_cast<TCalcForm*>(object))
            return new QAccessibleWidget(form, QAccessible::Window);
    }
    // Null leaves the object to the other factories and Qt's defaults.
    return nullptr;
}

} // namespace

void InstallWindowAccessibility() {
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(WindowAccessibleFactory);
        return true;
    }();
}
