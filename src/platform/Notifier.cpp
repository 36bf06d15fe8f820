#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace pv {

const QString DesktopNotifier::Service = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotifier::Path = QStringLiteral("/org/freedesktop/Notifications");
const QString DesktopNotifier::Interface = QStringLiteral("org.freedesktop.Notifications");

namespace {

QDBusConnection Connection(const QString &name)
{
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : DesktopNotifier(QString(), parent) {}

DesktopNotifier::DesktopNotifier(const QString &connectionName, QObject *parent)
    : Notifier(parent), m_connectionName(connectionName)
{
}

void DesktopNotifier::Subscribe()
{
    // Only once a message is sent: a program that never needs the service
    // never talks to the bus.
    if (m_subscribed)
        return;
    m_subscribed = true;
    QDBusConnection bus = Connection(m_connectionName);
    bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                SLOT(OnActionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                SLOT(OnNotificationClosed(uint, uint)));
}

void DesktopNotifier::Notify(const QString &title, const QString &text, std::function<void()> onClick)
{
    QDBusConnection bus = Connection(m_connectionName);
    if (!bus.isConnected())
        return;
    Subscribe();
    QStringList actions;
    if (onClick)
        actions = {QStringLiteral("default"), QStringLiteral("Show")};
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.pinvale.Pinvale"));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    call << QStringLiteral("Pinvale") << uint(0) << QStringLiteral("org.pinvale.Pinvale") << title << text
         << actions << hints << int(ExpireTimeoutMs);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, onClick = std::move(onClick)](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError() || !onClick)
                    return;
                m_clicks.insert(reply.value(), onClick);
            });
}

void DesktopNotifier::OnActionInvoked(uint id, const QString &actionKey)
{
    if (actionKey != QLatin1String("default"))
        return;
    const auto click = m_clicks.take(id);
    if (click)
        click();
}

void DesktopNotifier::OnNotificationClosed(uint id, uint /*reason*/)
{
    // Services report the click before the close.
    m_clicks.remove(id);
}

} // namespace pv
