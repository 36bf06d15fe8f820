/*
 * Sends desktop notifications over D-Bus without blocking and runs the caller's handler when one
 * is clicked. Notify subscribes to the service's signals, and the first message also starts a
 * GetCapabilities query; messages queue in m_waiting until the answer settles m_markup, which then
 * stays as it is. Send makes the actual call, and the id in the reply becomes the key of the click
 * handler in m_clicks. The two signal slots use that id to run or drop the handler.
 */
#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

namespace pv {

const QString DesktopNotifier::Service = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotifier::Path = QStringLiteral("/org/freedesktop/Notifications");
const QString DesktopNotifier::Interface = QStringLiteral("org.freedesktop.Notifications");

namespace {

// QDBusConnection(name) looks up a connection already opened under that name; an unknown name
// gives a disconnected one, on which Notify and Send return without sending.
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
    // Leaving before Subscribe keeps m_subscribed false, so a later message can still subscribe
    // once the bus is connected.
    if (!bus.isConnected())
        return;
    Subscribe();
    if (m_markup == Markup::Plain || m_markup == Markup::Read) {
        Send({title, text, std::move(onClick)});
        return;
    }
    m_waiting.append({title, text, std::move(onClick)});
    // Messages that arrive while the question is open only join the queue, so one GetCapabilities
    // call serves them all.
    if (m_markup == Markup::Asking)
        return;
    m_markup = Markup::Asking;
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QStringList> reply = *finished;
        // A service that cannot say is taken at its word: plain text.
        m_markup = !reply.isError() && reply.value().contains(QLatin1String("body-markup")) ? Markup::Read
                                                                                            : Markup::Plain;
        // m_markup must be settled before this loop, because Send reads it to decide on escaping.
        for (Message &message : std::exchange(m_waiting, {}))
            Send(std::move(message));
    });
}

void DesktopNotifier::Send(Message message)
{
    QDBusConnection bus = Connection(m_connectionName);
    if (!bus.isConnected())
        return;
    // For a Read service "R&D" goes out as "R&amp;D"; a Plain one would show those extra
    // characters literally.
    const QString body = m_markup == Markup::Read ? message.text.toHtmlEscaped() : message.text;
    QStringList actions;
    if (message.onClick)
        actions = {QStringLiteral("default"), QStringLiteral("Show")};
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.pinvale.Pinvale"));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // The 0 asks for a new notification instead of replacing one. The uint and int casts fix the
    // D-Bus argument types, which are part of the call's signature.
    call << QStringLiteral("Pinvale") << uint(0) << QStringLiteral("org.pinvale.Pinvale") << message.title << body
         << actions << hints << int(ExpireTimeoutMs);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, onClick = std::move(message.onClick)](QDBusPendingCallWatcher *finished) {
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
    // Taking the handler out first means it runs at most once and may itself call Notify. An id
    // without a handler yields an empty function, which is skipped.
    const auto click = m_clicks.take(id);
    if (click)
        click();
}

// Drops the handler of a notification that went away unclicked, so m_clicks does not keep it; an
// unknown id changes nothing.
void DesktopNotifier::OnNotificationClosed(uint id, uint /*reason*/)
{
    // Services report the click before the close.
    m_clicks.remove(id);
}

} // namespace pv
