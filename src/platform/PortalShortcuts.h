#pragma once
// Global shortcuts on Wayland sessions, through the desktop portal
// (org.freedesktop.portal.GlobalShortcuts): the compositor owns the keys and
// reports them, where X11 key grabs only see keys while one of the
// program's own windows has the focus.
//
// Every portal call answers with a request object; its result arrives later
// as that request's Response signal. The request's path is predictable from
// the connection's name and the handle_token given with the call, so the
// signal is subscribed before the call goes out and cannot be missed.
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace pv {

// One entry of BindShortcuts' a(sa{sv}): the shortcut's id and its properties.
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut);

class PortalShortcuts : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,     // not started
        Starting, // asking the portal for a session
        Active,   // the session exists; the shortcuts are (being) bound through it
        Failed,   // no portal, no GlobalShortcuts, or it answered an error
    };

    // A named connection (tests use a private bus); empty = the session bus.
    explicit PortalShortcuts(const QString &connectionName = QString(), QObject *parent = nullptr);

    // Asks for the session; returns at once. stateChanged tells how it went.
    void Start();
    State CurrentState() const { return m_state; }
    bool IsActive() const { return m_state == State::Active; }

    // The combination wanted for a hot-key id; none removes the id. Bound
    // (again) once the session exists, and whenever it changes afterwards.
    void SetShortcut(int id, QKeyCombination combination);

    // The shortcut ids on the portal: "new-note" (1), "manager" (2).
    static QString ShortcutId(int id);
    static int IdOfShortcut(const QString &shortcutId);
    // The XDG shortcut text of a combination ("CTRL+ALT+n"), empty for none.
    static QString PreferredTrigger(QKeyCombination combination);

    static const QString Service;
    static const QString Path;
    static const QString Interface;
    static const QString RequestInterface;

signals:
    void stateChanged(pv::PortalShortcuts::State state);
    // A bound shortcut was pressed: the id of its hot key.
    void activated(int id);
    // The portal answered a BindShortcuts: the ids it now holds.
    void bound(const QStringList &shortcutIds);

private slots:
    void OnActivated(const QDBusObjectPath &session, const QString &shortcutId, qulonglong timestamp,
                     const QVariantMap &options);

private:
    using ResponseHandler = std::function<void(uint response, const QVariantMap &results)>;
    // Calls a portal method whose answer comes as a Response; `options` gets the handle_token.
    void CallWithRequest(const QString &method, QList<QVariant> arguments, int optionsIndex,
                         ResponseHandler onResponse);
    void CreateSession();
    void Bind();
    void SetState(State state);

    QString m_connectionName;
    State m_state = State::Idle;
    QString m_session;
    QMap<int, QKeyCombination> m_shortcuts;
    int m_tokenCounter = 0;
};

} // namespace pv

Q_DECLARE_METATYPE(pv::PortalShortcut)
