#include "frontend/window/accessible_window.h"

#include "frontend/window/calc_form.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>

namespace {

// The application as Qt presents it, and its open popups (the window's menu) among its children,
// where Qt leaves them out: a screen reader takes an object without a place among its parent's
// children for one that has gone, and does not follow the focus into it.
class RAccessibleApplication : public QAccessibleApplication {
public:
    int childCount() const override {
        return QAccessibleApplication::childCount() + static_cast<int>(OpenPopups().size());
    }

    QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QWidgetList popups = OpenPopups();
        return index - windows < popups.size()
                   ? QAccessible::queryAccessibleInterface(popups.at(index - windows))
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const int index = QAccessibleApplication::indexOfChild(child);
        if (index >= 0 || child == nullptr)
            return index;
        const int popup =
            static_cast<int>(OpenPopups().indexOf(qobject_cast<QWidget*>(child->object())));
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + popup;
    }

private:
    static QWidgetList OpenPopups() {
        QWidgetList popups;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowType() == Qt::Popup && widget->isVisible())
                popups.append(widget);
        }
        return popups;
    }
};

QAccessibleInterface* WindowAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TCalcForm")) {
        if (auto* form = qobject_cast<TCalcForm*>(object))
            return new QAccessibleWidget(form, QAccessible::Window);
    }
    if (className == QLatin1String("QApplication") && object == qApp)
        return new RAccessibleApplication;
    return nullptr;
}

} // namespace

void InstallWindowAccessibility() {
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(WindowAccessibleFactory);
        return true;
    }();
}
