/*
 * Two virtual D-Bus objects that take raw method calls, answer them with replies or errors, and
 * keep what they were sent for a test to read. A test constructs one on a bus connection, calls
 * Register, lets the program make its calls, then looks at the records or sends signals back with
 * Activate or Click. In the portal, CreateSession stores the session path that Activate later
 * names in its signal. The callbacks run inside handleMessage, so a test can react in the middle
 * of a conversation.
 */
#pragma once
// Stand-ins for the desktop's D-Bus services, put on a private bus by the
// tests: the portal's global shortcuts (org.freedesktop.portal.Desktop) and
// the notification service (org.freedesktop.Notifications). Each records the
// calls it gets and sends the signals a test asks for.
#include "platform/Notifier.h"
#include "platform/PortalShortcuts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace pv::test {

// The GlobalShortcuts part of the desktop portal.
class FakePortal : public QDBusVirtualObject
{
public:
    // Fixed at construction. The failing modes stop a client at successive steps: the property
    // query, the CreateSession call itself, or the Response signal that follows its reply.
    // BindShortcuts doesn't look at the mode.
    enum class Mode {
        Works,                // answers every call
        NoGlobalShortcuts,    // the portal runs but offers no GlobalShortcuts
        SessionRefused,       // CreateSession answers a D-Bus error
        SessionResponseError, // CreateSession's Response says "other error" (2)
    };

    // One BindShortcuts call as received. An id that occurs twice in the call keeps its last
    // description and trigger, because the map insert overwrites.
    struct Bind
    {
        QString session;
        // Shortcut id -> its description and preferred trigger.
        QMap<QString, QPair<QString, QString>> shortcuts;
    };

    explicit FakePortal(QDBusConnection bus, Mode mode = Mode::Works) : m_bus(bus), m_mode(mode)
    {
        // The Response to BindShortcuts carries the shortcut list inside a variant, and Qt D-Bus
        // can marshal such a value only when its type is registered.
        qDBusRegisterMetaType<pv::PortalShortcut>();
        qDBusRegisterMetaType<QList<pv::PortalShortcut>>();
    }

    // Registers the service on the bus; false when the name or path is taken.
    bool Register()
    {
        // SubPath also routes calls on paths below the portal's own to handleMessage. The object
        // goes up before the name, so a client that sees the service appear finds the object in
        // place.
        return m_bus.registerVirtualObject(pv::PortalShortcuts::Path, this, QDBusConnection::SubPath)
               && m_bus.registerService(pv::PortalShortcuts::Service);
    }

    QString introspect(const QString &) const override { return QString(); }

    // Returning true means the call was answered here, be it with an error reply; returning false
    // makes Qt send a D-Bus error of its own.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        // Recorded before any branch decides, so property queries and refused calls are listed
        // too. OnCall likewise runs while the caller still waits for its reply.
        calls << member;
        if (OnCall)
            OnCall(member);
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            // Argument 0 of Get is the interface name. The property name after it isn't checked,
            // so every property of this interface reads as 1.
            if (m_mode == Mode::NoGlobalShortcuts
                || message.arguments().value(0).toString() != pv::PortalShortcuts::Interface) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                         QStringLiteral("No such interface")));
            } else {
                // Get returns a variant, hence the QDBusVariant around the number; a bare uint
                // would give the reply another signature.
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            }
            return true;
        }
        if (message.interface() != pv::PortalShortcuts::Interface)
            return false;
        // Turns the caller's unique bus name into a path element: ":1.42" becomes "1_42". Portal
        // clients derive the same text to know the request path before they call.
        const QString sender = QString(message.service()).remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
        if (member == QLatin1String("CreateSession")) {
            if (m_mode == Mode::SessionRefused) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"),
                                                         QStringLiteral("refused")));
                return true;
            }
            const QVariantMap options = Map(message.arguments().value(0));
            const QString request = RequestPath(sender, options);
            // Stored even when the Response will report an error, so Session() can return a path
            // that the client was never given.
            m_session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                            .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
            // The reply only names the request; the outcome follows as a Response signal on that
            // path, so the reply has to go out first.
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            QVariantMap results;
            if (m_mode != Mode::SessionResponseError)
                results.insert(QStringLiteral("session_handle"), m_session);
            SendResponse(request, m_mode == Mode::SessionResponseError ? 2 : 0, results);
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            const QList<QVariant> arguments = message.arguments();
            Bind bind;
            // The arguments are the session path, the shortcuts, the parent window (not recorded)
            // and the options. value() yields an invalid variant for a missing one instead of
            // asserting.
            bind.session = qdbus_cast<QDBusObjectPath>(arguments.value(0)).path();
            const QList<pv::PortalShortcut> shortcuts = qdbus_cast<QList<pv::PortalShortcut>>(arguments.value(1));
            for (const pv::PortalShortcut &s : shortcuts)
                bind.shortcuts.insert(s.id, {s.properties.value(QStringLiteral("description")).toString(),
                                             s.properties.value(QStringLiteral("preferred_trigger")).toString()});
            binds << bind;
            const QString request = RequestPath(sender, Map(arguments.value(3)));
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            QVariantMap results;
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts));
            SendResponse(request, 0, results);
            // Runs after the Response was sent, so a callback that calls Activate has its signal
            // follow the Response.
            if (OnBind)
                OnBind(bind);
            return true;
        }
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
        return true;
    }

    // The compositor saw a bound shortcut.
    void Activate(const QString &shortcutId)
    {
        // Names the session of the latest CreateSession, which must therefore have come first. The
        // id isn't compared with the recorded binds, so a test can also activate an unbound one.
        QDBusMessage signal = QDBusMessage::createSignal(pv::PortalShortcuts::Path, pv::PortalShortcuts::Interface,
                                                         QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(m_session)) << shortcutId << qulonglong(1) << QVariantMap();
        m_bus.send(signal);
    }

    QString Session() const { return m_session; }

    QStringList calls;
    QList<Bind> binds;
    std::function<void(const QString &member)> OnCall;
    std::function<void(const Bind &)> OnBind;

private:
    // A dictionary read from the bus arrives as an undecoded QDBusArgument, for which toMap()
    // would give an empty map. A missing argument takes the other branch and becomes an empty map.
    static QVariantMap Map(const QVariant &value)
    {
        return value.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(value) : value.toMap();
    }

    // With sender "1_42" and handle_token "t1" the path ends in "request/1_42/t1".
    static QString RequestPath(const QString &sender, const QVariantMap &options)
    {
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
            .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    }

    void SendResponse(const QString &request, uint response, const QVariantMap &results)
    {
        // Emitted from the request's path, not the portal's, so only a client subscribed to that
        // path gets it. Response 0 means success.
        QDBusMessage signal = QDBusMessage::createSignal(request, pv::PortalShortcuts::RequestInterface,
                                                         QStringLiteral("Response"));
        signal << response << results;
        m_bus.send(signal);
    }

    QDBusConnection m_bus;
    Mode m_mode;
    QString m_session;
};

// The desktop's notification service.
class FakeNotifications : public QDBusVirtualObject
{
public:
    struct Shown
    {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
    };

    explicit FakeNotifications(QDBusConnection bus) : m_bus(bus) {}

    bool Register()
    {
        return m_bus.registerVirtualObject(pv::DesktopNotifier::Path, this) &&
               m_bus.registerService(pv::DesktopNotifier::Service);
    }

    QString introspect(const QString &) const override { return QString(); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != pv::DesktopNotifier::Interface)
            return false;
        // With Capabilities unset the call falls through to the member check below, which returns
        // false and so produces the error.
        if (message.member() == QLatin1String("GetCapabilities") && Capabilities) {
            connection.send(message.createReply(QVariant::fromValue(*Capabilities)));
            return true;
        }
        if (message.member() != QLatin1String("Notify"))
            return false;
        const QList<QVariant> a = message.arguments();
        // Arguments 1 and 2, the id to replace and the icon, are skipped, so a replacement is
        // recorded as a new notification with a new id. Ids start at 1, as 0 isn't a valid
        // notification id.
        Shown shown{++m_lastId, a.value(0).toString(), a.value(3).toString(), a.value(4).toString(),
                    a.value(5).toStringList()};
        shown_ << shown;
        connection.send(message.createReply(QVariant::fromValue(shown.id)));
        // The id is already on its way to the caller, so a callback may call Click with it.
        if (OnNotify)
            OnNotify(shown);
        return true;
    }

    // The user clicks the notification: its default action, then it closes.
    void Click(uint id)
    {
        // The action is sent before the close, since a client may forget the notification once it
        // is closed. The id isn't checked against the recorded ones.
        QDBusMessage invoked = QDBusMessage::createSignal(pv::DesktopNotifier::Path, pv::DesktopNotifier::Interface,
                                                          QStringLiteral("ActionInvoked"));
        invoked << id << QStringLiteral("default");
        m_bus.send(invoked);
        QDBusMessage closed = QDBusMessage::createSignal(pv::DesktopNotifier::Path, pv::DesktopNotifier::Interface,
                                                         QStringLiteral("NotificationClosed"));
        // Reason 2 is "dismissed by the user" in the notification specification.
        closed << id << uint(2);
        m_bus.send(closed);
    }

    const QList<Shown> &shown() const { return shown_; }
    std::function<void(const Shown &)> OnNotify;
    // What GetCapabilities answers; none = the call is refused.
    std::optional<QStringList> Capabilities;

private:
    QDBusConnection m_bus;
    uint m_lastId = 0;
    QList<Shown> shown_;
};

} // namespace pv::test
