#pragma once
// Zero-configuration service discovery (DNS-SD over mDNS) through the Avahi
// daemon: browsing the local network for services for a bounded time, and
// announcing one service of our own.
//
// The daemon is reached over the D-Bus system bus that DBUS_SYSTEM_BUS_ADDRESS
// names (the usual system socket when it is unset). Without a bus or a
// daemon, browsing reports it as unavailable and announcing does nothing;
// neither waits for anything on the caller's thread beyond a local socket.
#include <QObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace pv {

// One resolved service.
struct FoundService
{
    QString Type;     // "_pinvale._tcp"
    QString Name;     // the instance name, as announced
    QString HostName; // the host it runs on, e.g. "desk.local" (no trailing dot)
};

struct BrowseResult
{
    enum class Status {
        Finished,    // the time ran out; Services holds what was resolved
        Unavailable, // no bus or no daemon (or it went away); see Error
        Interrupted, // the caller asked to stop
    };
    Status State = Status::Finished;
    // In the order they were resolved; the same service may appear once per
    // interface and protocol.
    QList<FoundService> Services;
    QString Error;
};

// A source of services on the local network; tests hand in their own.
class ServiceDiscovery
{
public:
    virtual ~ServiceDiscovery() = default;
    // Browses `types` for `milliseconds`, resolving each service found, and
    // returns what it resolved. Blocks the calling thread for that time;
    // `interrupted` (may be empty) is asked several times a second.
    virtual BrowseResult Browse(const QStringList &types, int milliseconds,
                                const std::function<bool()> &interrupted) = 0;
};

// Browsing through the Avahi daemon.
std::unique_ptr<ServiceDiscovery> CreateAvahiDiscovery();

// Announces one service through the Avahi daemon while it is wanted. Runs the
// daemon conversation on a thread of Avahi's; the public members are for the
// thread the object lives on. When the daemon restarts, the announcement is
// made again; when the name is taken on the network, another one is chosen
// ("desk #2").
class ServiceAnnouncer : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Off,         // nothing wanted
        Waiting,     // wanted, the daemon is not there (yet)
        Registering, // handed to the daemon, being probed on the network
        Established, // announced
        Failed,      // the daemon refused it
    };
    Q_ENUM(State)

    explicit ServiceAnnouncer(QObject *parent = nullptr);
    ~ServiceAnnouncer() override;

    // Announces `type` named `name` on `port`, replacing an earlier
    // announcement. False when the bus cannot be reached (nothing is
    // announced then; a later call tries again).
    bool Publish(const QString &name, const QString &type, quint16 port);
    // Takes the announcement back.
    void Withdraw();

    State CurrentState() const;
    // The name announced (differs from the asked one after a name clash).
    QString AnnouncedName() const;

signals:
    // Emitted on the object's thread.
    void stateChanged(pv::ServiceAnnouncer::State state);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace pv
