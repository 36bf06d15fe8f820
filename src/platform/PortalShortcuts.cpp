/*
 * Registers system-wide shortcuts through the desktop portal and reports their use by integer id.
 * Start runs an asynchronous chain: a version query shows that the interface exists, CreateSession
 * obtains m_session, and Bind sends the combinations held in m_shortcuts. Both portal methods go
 * through CallWithRequest, since their results arrive later as a Response signal and not in the
 * method reply. SetShortcut may be called before the session exists; it then only stores the
 * combination, and the chain binds it once the state is Active.
 */
#include "platform/PortalShortcuts.h"

#include "platform/GlobalHotKeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QKeySequence>
#include <QPointer>

namespace pv {

const QString PortalShortcuts::Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalShortcuts::Path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalShortcuts::Interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString PortalShortcuts::RequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Writes id and then properties as one D-Bus structure. The reading operator below must keep the
// same order, or the two sides no longer agree on the type.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

QDBusConnection Connection(const QString &name)
{
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

// The text sent to the portal as the shortcut's description. A new id needs an entry here, in
// ShortcutId and in the list that IdOfShortcut walks.
QString Description(int id)
{
    switch (id) {
    case 1:
        return QStringLiteral("New note");
    case 2:
        return QStringLiteral("Open the manager");
    default:
        return QString();
    }
}

// Receives the Response of one request, once.
class RequestWatcher : public QObject
{
    Q_OBJECT
public:
    RequestWatcher(std::function<void(uint, const QVariantMap &)> handler, QObject *parent)
        : QObject(parent), m_handler(std::move(handler))
    {
    }

public slots:
    void Response(uint response, const QVariantMap &results)
    {
        // deleteLater only takes effect back in the event loop, so another Response could still
        // arrive before that; the empty handler makes it a no-op.
        if (!m_handler)
            return;
        auto handler = std::move(m_handler);
        // A moved-from std::function has an unspecified value, so it is cleared explicitly for the
        // test above to work.
        m_handler = nullptr;
        deleteLater();
        handler(response, results);
    }

private:
    std::function<void(uint, const QVariantMap &)> m_handler;
};

} // namespace

// The D-Bus registrations must come before the first Bind: QtDBus can only marshal PortalShortcut
// and its list inside a QVariant once their types are registered.
PortalShortcuts::PortalShortcuts(const QString &connectionName, QObject *parent)
    : QObject(parent), m_connectionName(connectionName)
{
    qRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

QString PortalShortcuts::ShortcutId(int id)
{
    switch (id) {
    case 1:
        return QStringLiteral("new-note");
    case 2:
        return QStringLiteral("manager");
    default:
        return QString();
    }
}

// Inverse of ShortcutId, found by trying the known ids. 0 means no match, so 0 cannot serve as a
// real id; OnActivated relies on that.
int PortalShortcuts::IdOfShortcut(const QString &shortcutId)
{
    for (int id : {1, 2}) {
        if (ShortcutId(id) == shortcutId)
            return id;
    }
    return 0;
}

// Builds the trigger text with modifiers in a fixed order, then the key: Ctrl+Shift+N becomes
// "SHIFT+CTRL+n". An empty result means there is no usable key, which SetShortcut takes as a
// request to remove the shortcut.
QString PortalShortcuts::PreferredTrigger(QKeyCombination combination)
{
    const Qt::Key key = combination.key();
    if (key == Qt::Key(0) || key == Qt::Key_unknown)
        return QString();
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    // The key as its XKB key-symbol name: letters in lower case, the rest as Qt names them.
    QString name;
    // Qt numbers letters in alphabetical order, so Key_N lies 13 after Key_A and 'a' + 13 gives
    // 'n'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        name = QChar(QLatin1Char(char('a' + (key - Qt::Key_A))));
    else
        name = QKeySequence(key).toString(QKeySequence::PortableText);
    if (name.isEmpty())
        return QString();
    parts << name;
    return parts.join(QLatin1Char('+'));
}

void PortalShortcuts::SetState(State state)
{
    if (m_state == state)
        return;
    // Stored before the signal, so that a directly connected handler already sees the new state.
    m_state = state;
    emit stateChanged(state);
}

// Does nothing while a start is under way or has succeeded; after Failed it can be called again to
// retry. Returning does not mean the shortcuts work yet: the outcome comes through stateChanged.
void PortalShortcuts::Start()
{
    if (m_state == State::Starting || m_state == State::Active)
        return;
    QDBusConnection bus = Connection(m_connectionName);
    if (!bus.isConnected()) {
        SetState(State::Failed);
        return;
    }
    SetState(State::Starting);
    // The portal service may run without the GlobalShortcuts interface; its
    // version property tells.
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << Interface << QStringLiteral("version");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        // Only the success of the query counts; the version number itself is not examined.
        if (reply.isError()) {
            SetState(State::Failed);
            return;
        }
        CreateSession();
    });
}

// Calls a portal method and passes its later Response to onResponse. The caller supplies all
// arguments and says which one is the options map, because the request token has to be added
// there. An error reply to the call itself sets Failed, and onResponse is then not called.
void PortalShortcuts::CallWithRequest(const QString &method, QList<QVariant> arguments, int optionsIndex,
                                      ResponseHandler onResponse)
{
    QDBusConnection bus = Connection(m_connectionName);
    const QString token = QStringLiteral("pinvale%1").arg(++m_tokenCounter);
    // The request path can be worked out in advance from the bus name and the token: sender
    // ":1.42" with token "pinvale3" gives a path ending in "/request/1_42/pinvale3".
    QString sender = bus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);

    auto *request = new RequestWatcher(std::move(onResponse), this);
    // Subscribed before the call is sent; otherwise a quick Response could be emitted before
    // anyone listens for it.
    bus.connect(Service, requestPath, RequestInterface, QStringLiteral("Response"), request,
                SLOT(Response(uint, QVariantMap)));
    // toMap returns a copy, so the extended map has to be written back into the arguments.
    QVariantMap options = arguments.at(optionsIndex).toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments[optionsIndex] = options;

    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request = QPointer<RequestWatcher>(request), requestPath, bus](QDBusPendingCallWatcher *finished) mutable {
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError()) {
                    if (request) {
                        bus.disconnect(Service, requestPath, RequestInterface, QStringLiteral("Response"), request,
                                       SLOT(Response(uint, QVariantMap)));
                        // No Response will follow a failed call, so the watcher has to be deleted
                        // here and not by its own slot.
                        request->deleteLater();
                    }
                    // This applies to BindShortcuts as well: an error there takes an Active object
                    // to Failed, and SetShortcut then only stores combinations.
                    SetState(State::Failed);
                    return;
                }
                // An older portal may answer with another path than the predicted one.
                const QString answered = reply.value().path();
                if (request && answered != requestPath) {
                    bus.disconnect(Service, requestPath, RequestInterface, QStringLiteral("Response"), request,
                                   SLOT(Response(uint, QVariantMap)));
                    bus.connect(Service, answered, RequestInterface, QStringLiteral("Response"), request,
                                SLOT(Response(uint, QVariantMap)));
                }
            });
}

void PortalShortcuts::CreateSession()
{
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("pinvale_session"));
    CallWithRequest(QStringLiteral("CreateSession"), {options}, 0, [this](uint response, const QVariantMap &results) {
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // The handle is accepted either as an object path or as a plain string.
        m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
        // A non-zero response means the request was cancelled or otherwise ended without success.
        if (response != 0 || m_session.isEmpty()) {
            SetState(State::Failed);
            return;
        }
        Connection(m_connectionName)
            .connect(Service, Path, Interface, QStringLiteral("Activated"), this,
                     SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        // The state turns Active before Bind, which sends whatever SetShortcut stored while the
        // session was being made.
        SetState(State::Active);
        Bind();
    });
}

// Stores, replaces or removes the combination of an id and binds again if a session is active.
// Calls that change nothing, such as repeating the same combination or removing an absent id,
// return early and cause no portal request.
void PortalShortcuts::SetShortcut(int id, QKeyCombination combination)
{
    const bool had = m_shortcuts.contains(id);
    if (PreferredTrigger(combination).isEmpty()) {
        m_shortcuts.remove(id);
        if (!had)
            return;
    } else {
        if (had && m_shortcuts.value(id) == combination)
            return;
        m_shortcuts.insert(id, combination);
    }
    if (m_state == State::Active)
        Bind();
}

// Sends the complete set of stored shortcuts, not just the changed one. It needs a valid
// m_session, so it is called only in the Active state.
void PortalShortcuts::Bind()
{
    QList<PortalShortcut> shortcuts;
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it) {
        PortalShortcut shortcut;
        shortcut.id = ShortcutId(it.key());
        shortcut.properties.insert(QStringLiteral("description"), Description(it.key()));
        shortcut.properties.insert(QStringLiteral("preferred_trigger"), PreferredTrigger(it.value()));
        shortcuts.append(shortcut);
    }
    if (shortcuts.isEmpty())
        return;
    // The 3 is the position of the options map in this list and must follow if the arguments
    // change.
    CallWithRequest(QStringLiteral("BindShortcuts"),
                    {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString(),
                     QVariantMap()},
                    3, [this](uint response, const QVariantMap &results) {
                        // A refused binding leaves the session Active and emits no bound signal,
                        // unlike a failed call.
                        if (response != 0)
                            return;
                        QStringList ids;
                        // QtDBus delivers a nested array of structures undecoded as a
                        // QDBusArgument. If the entry is missing, the type test fails and bound is
                        // emitted with an empty list.
                        const QDBusArgument list = results.value(QStringLiteral("shortcuts")).value<QDBusArgument>();
                        if (list.currentType() == QDBusArgument::ArrayType) {
                            QList<PortalShortcut> held;
                            list >> held;
                            for (const PortalShortcut &shortcut : held)
                                ids << shortcut.id;
                        }
                        emit bound(ids);
                    });
}

void PortalShortcuts::OnActivated(const QDBusObjectPath &session, const QString &shortcutId, qulonglong,
                                  const QVariantMap &)
{
    // Activations that belong to another session are ignored.
    if (session.path() != m_session)
        return;
    // An unknown shortcut name maps to 0 and is dropped; "manager" maps to 2 and emits
    // activated(2).
    if (const int id = IdOfShortcut(shortcutId))
        emit activated(id);
}

} // namespace pv

#include "PortalShortcuts.moc"
