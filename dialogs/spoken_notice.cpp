/*
 * Picks the widget a notice should come from, requires that it has an accessible interface, and
 * hands the text over by the route the Qt version offers. Before 6.8 that is a hand-built D-Bus
 * signal followed by an ordinary Qt event; from 6.8 on it is a single Qt event.
 */
#include "dialogs/spoken_notice.h"

#include <QAccessible>
#include <QApplication>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#endif

namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)

// Where Qt's AT-SPI bridge puts an object on the bus, and the connection it opened there.
const QString ObjectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString BridgeConnection = QStringLiteral("a11y");

void SendAsDescription(QWidget& focused, QAccessibleInterface& control, const QString& text) {
    // Looking a connection up by name opens nothing: if none is registered under that name, this
    // object is unconnected and the notice is dropped.
    QDBusConnection bus(BridgeConnection);
    if (!bus.isConnected())
        return;
    // The path ends in the control's accessible id, so an id of 7 gives
    // /org/a11y/atspi/accessible/7.
    QDBusMessage signal = QDBusMessage::createSignal(
        ObjectPathPrefix + QString::number(QAccessible::uniqueId(&control)),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    // QDBusVariant makes the text travel as a D-Bus variant; a bare string would change the
    // signal's signature.
    signal.setArguments({QStringLiteral("accessible-description"), 0, 0,
                         QVariant::fromValue(QDBusVariant(text)),
                         QVariant::fromValue(QMap<QString, QVariant>())});
    bus.send(signal);
    QAccessibleEvent restored(&focused, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&restored);
}

#endif

} // namespace

void TellScreenReader(QWidget& changed, const QString& text) {
    if (text.isEmpty() || !QAccessible::isActive())
        return;
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || focused->window() != changed.window())
        focused = &changed;
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(focused);
    if (control == nullptr)
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(focused, text);
    QAccessible::updateAccessibility(&announcement);
#else
    SendAsDescription(*focused, *control, text);
#endif
}
