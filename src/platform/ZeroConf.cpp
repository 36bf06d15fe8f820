/*
 * Talks to the Avahi daemon in two independent ways. Browsing runs its own poll loop on the
 * caller's thread: one callback starts a resolver for a service found, another stores the result
 * in a BrowseRun on the stack. Announcing keeps a client on a thread of Avahi's: Publish records
 * what is wanted, and the client and entry group callbacks then carry it through the states,
 * renaming on a clash and reconnecting when the daemon goes away. Public calls take the poll lock
 * that callbacks already run under, and state changes reach the owner as queued signals.
 */
#include "platform/ZeroConf.h"

#include <QDeadlineTimer>
#include <QMetaObject>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/thread-watch.h>

#include <algorithm>

namespace pv {

namespace {

QString avahiError(int error)
{
    return QString::fromUtf8(avahi_strerror(error));
}

// Host names come back fully qualified now and then ("desk.local.").
QString hostName(const char *name)
{
    QString host = QString::fromUtf8(name ? name : "");
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

// A hostile network can announce any number of services; each one costs a
// resolver in the daemon, so the walk stops asking after this many.
constexpr int MaxResolvers = 512;

// How long one wait of the browse loop lasts at most, so that an interruption
// is seen quickly.
constexpr int PollSliceMs = 100;

// What the callbacks of one Browse call share, handed to them as userdata. It lives on Browse's
// stack, so the client has to be freed before Browse returns. The resolvers field counts those
// started and is not lowered when one finishes.
struct BrowseRun
{
    QList<FoundService> services;
    int resolvers = 0;
    bool failed = false;
    QString error;
};

void resolved(AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char *name,
              const char *type, const char *, const char *host, const AvahiAddress *, uint16_t, AvahiStringList *,
              AvahiLookupResultFlags, void *userdata)
{
    auto *run = static_cast<BrowseRun *>(userdata);
    if (event == AVAHI_RESOLVER_FOUND)
        run->services.append(FoundService{QString::fromUtf8(type), QString::fromUtf8(name), hostName(host)});
    // The resolver frees itself after its first event, found or failed, so each one adds at most
    // one service. A failed one leaves no entry and does not end the browse.
    avahi_service_resolver_free(resolver);
}

void browsed(AvahiServiceBrowser *browser, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
             const char *name, const char *type, const char *domain, AvahiLookupResultFlags, void *userdata)
{
    auto *run = static_cast<BrowseRun *>(userdata);
    AvahiClient *client = avahi_service_browser_get_client(browser);
    switch (event) {
    case AVAHI_BROWSER_NEW:
        // The same service seen over IPv4 and IPv6 comes as two events and takes two of the 512.
        // Past the limit new services are ignored, while resolvers already started still deliver.
        if (run->resolvers >= MaxResolvers)
            return;
        ++run->resolvers;
        // Only the host name is wanted: no address or TXT look-ups.
        if (!avahi_service_resolver_new(client, interface, protocol, name, type, domain, AVAHI_PROTO_UNSPEC,
                                        AvahiLookupFlags(AVAHI_LOOKUP_NO_ADDRESS | AVAHI_LOOKUP_NO_TXT), resolved,
                                        run))
            --run->resolvers;
        return;
    case AVAHI_BROWSER_FAILURE:
        // The flag ends the loop in Browse after the current poll step. The error is turned into
        // text here, while the client that holds it still exists.
        run->failed = true;
        run->error = avahiError(avahi_client_errno(client));
        return;
    default:
        return;
    }
}

void clientChanged(AvahiClient *client, AvahiClientState state, void *userdata)
{
    auto *run = static_cast<BrowseRun *>(userdata);
    if (state == AVAHI_CLIENT_FAILURE) {
        run->failed = true;
        run->error = avahiError(avahi_client_errno(client));
    }
}

class AvahiDiscovery final : public ServiceDiscovery
{
public:
    // Collects services until the time is up, the caller interrupts or the daemon fails. Client,
    // browsers and poll are made for this one call and freed at its end, so calls share nothing.
    BrowseResult Browse(const QStringList &types, int milliseconds,
                        const std::function<bool()> &interrupted) override
    {
        BrowseResult result;
        BrowseRun run;
        AvahiSimplePoll *poll = avahi_simple_poll_new();
        if (!poll) {
            result.State = BrowseResult::Status::Unavailable;
            result.Error = avahiError(AVAHI_ERR_NO_MEMORY);
            return result;
        }
        int error = 0;
        // Without AVAHI_CLIENT_NO_FAIL a missing daemon is an error at once, which suits a browse
        // of limited length. clientChanged may already run inside this call, so run has to exist
        // before it.
        AvahiClient *client =
            avahi_client_new(avahi_simple_poll_get(poll), AvahiClientFlags(0), clientChanged, &run, &error);
        if (!client) {
            avahi_simple_poll_free(poll);
            result.State = BrowseResult::Status::Unavailable;
            result.Error = avahiError(error);
            return result;
        }
        for (const QString &type : types) {
            const QByteArray name = type.toUtf8();
            if (!avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, name.constData(), nullptr,
                                           AvahiLookupFlags(0), browsed, &run)) {
                // One refused type gives up the whole browse: the flag keeps the loop below from
                // starting, and the result becomes Unavailable.
                run.failed = true;
                run.error = avahiError(avahi_client_errno(client));
                break;
            }
        }

        // A negative time counts as zero, and the loop then ends before its first poll.
        const QDeadlineTimer deadline(std::max(0, milliseconds));
        while (!run.failed) {
            if (interrupted && interrupted()) {
                result.State = BrowseResult::Status::Interrupted;
                break;
            }
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                break;
            // With 250 ms left and a quiet network the waits are 100, 100 and 50 ms, and
            // interrupted is asked before each. An event ends a wait early, so the deadline is
            // read again each time round.
            if (avahi_simple_poll_iterate(poll, int(std::min<qint64>(left, PollSliceMs))) != 0)
                break;
        }
        if (run.failed) {
            result.State = BrowseResult::Status::Unavailable;
            result.Error = run.error;
        }
        // Services resolved so far are returned whatever the state, also after an interruption or
        // a failure.
        result.Services = run.services;
        // Frees the browsers and the resolvers still running.
        avahi_client_free(client);
        // The client has its watches and timers in this poll, so the poll is freed after it.
        avahi_simple_poll_free(poll);
        return result;
    }
};

// Service names are at most 63 bytes of UTF-8.
QByteArray serviceName(const QString &name)
{
    // A name that is empty or just blanks gets a stand-by name, since a service cannot be
    // announced without one.
    QString text = name.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Pinvale");
    QByteArray bytes = text.toUtf8();
    while (bytes.size() > 63) {
        text.chop(1);
        if (!text.isEmpty() && text.back().isLowSurrogate())
            text.chop(1);
        bytes = text.toUtf8();
    }
    return bytes;
}

} // namespace

// No connection is made yet; each Browse opens and closes its own.
std::unique_ptr<ServiceDiscovery> CreateAvahiDiscovery()
{
    return std::make_unique<AvahiDiscovery>();
}

// ---- Announcing ------------------------------------------------------------------------

// Once the poll thread runs, every member below `poll` is touched only with
// the poll's lock held: by Avahi around its callbacks, by us around the
// public calls.
struct ServiceAnnouncer::Private
{
    // The field q is the owner and the target of the queued signals. The name field is what the
    // caller asked for, and announced is what is offered on the network. They differ after a
    // clash, for example "desk" and "desk #2".
    ServiceAnnouncer *q = nullptr;
    AvahiThreadedPoll *poll = nullptr;
    AvahiClient *client = nullptr;
    AvahiEntryGroup *group = nullptr;
    bool wanted = false;
    QByteArray name;
    QByteArray announced;
    QByteArray type;
    quint16 port = 0;
    State state = State::Off;

    void setState(State next)
    {
        if (state == next)
            return;
        state = next;
        // This can run on Avahi's thread, so the signal is queued to the owner's thread. The
        // lambda carries the state by value: a listener gets the changes in order even if state
        // has moved on. Events still waiting when the owner is destroyed are dropped by Qt.
        QMetaObject::invokeMethod(q, [owner = q, next] { emit owner->stateChanged(next); }, Qt::QueuedConnection);
    }

    bool connectClient()
    {
        // AVAHI_CLIENT_NO_FAIL makes a client even while no daemon runs. It then reports
        // CONNECTING and moves on by itself once a daemon appears.
        int error = 0;
        client = nullptr;
        // The client's first callbacks may come from inside avahi_client_new;
        // they use the client they are handed.
        AvahiClient *made = avahi_client_new(avahi_threaded_poll_get(poll), AVAHI_CLIENT_NO_FAIL, clientChanged,
                                             this, &error);
        client = made;
        return made != nullptr;
    }

    void nextName()
    {
        // Turns "desk" into "desk #2" and that into "desk #3". The returned string belongs to
        // Avahi's allocator, hence avahi_free. If there is no memory for it, the old name stays.
        char *alternative = avahi_alternative_service_name(announced.constData());
        if (alternative) {
            announced = alternative;
            avahi_free(alternative);
        }
    }

    // Fills and commits the entry group with the wanted service. It is reached from the client
    // callback, the group callback and Publish, so it has to do nothing when the service is
    // withdrawn or already entered. It needs a running client.
    void addService(AvahiClient *c)
    {
        if (!wanted)
            return;
        if (!group) {
            group = avahi_entry_group_new(c, groupChanged, this);
            if (!group) {
                setState(State::Failed);
                return;
            }
        }
        // A group with entries already carries the announcement. Whoever wants to change it resets
        // the group first, as Publish does.
        if (!avahi_entry_group_is_empty(group))
            return;
        // A collision returned here is with a service of this same computer and is known at once.
        // One with another computer shows up later, in groupChanged. The limit on attempts keeps
        // the poll lock from being held without end.
        for (int attempt = 0; attempt < 32; ++attempt) {
            const int added =
                avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                              announced.constData(), type.constData(), nullptr, nullptr, port,
                                              static_cast<const char *>(nullptr));
            if (added == AVAHI_ERR_COLLISION) {
                nextName();
                continue;
            }
            if (added < 0 || avahi_entry_group_commit(group) < 0) {
                // Empties a half-filled group; otherwise the test above would take it for a
                // finished announcement on the next try.
                avahi_entry_group_reset(group);
                setState(State::Failed);
                return;
            }
            setState(State::Registering);
            return;
        }
        setState(State::Failed);
    }

    // Runs on Avahi's thread with the poll lock held, or inside avahi_client_new. It uses the
    // client it is handed, since the client member is not set yet in the second case.
    static void clientChanged(AvahiClient *c, AvahiClientState clientState, void *userdata)
    {
        auto *self = static_cast<Private *>(userdata);
        switch (clientState) {
        case AVAHI_CLIENT_S_RUNNING:
            self->addService(c);
            return;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The daemon's own host name is being (re)established; the
            // service follows once it runs again.
            if (self->group)
                avahi_entry_group_reset(self->group);
            if (self->wanted)
                self->setState(State::Waiting);
            return;
        case AVAHI_CLIENT_CONNECTING:
            if (self->wanted)
                self->setState(State::Waiting);
            return;
        case AVAHI_CLIENT_FAILURE:
            // The group goes with its client.
            self->group = nullptr;
            // A failure other than a lost daemon leaves the dead client in place; the next Publish
            // sees its state and replaces it.
            if (avahi_client_errno(c) == AVAHI_ERR_DISCONNECTED) {
                // The daemon went away: wait for the next one.
                avahi_client_free(c);
                self->client = nullptr;
                if (self->wanted)
                    self->setState(State::Waiting);
                self->connectClient();
            } else if (self->wanted) {
                self->setState(State::Failed);
            }
            return;
        }
    }

    // Receives the outcome of a commit. Registering was set by addService, so the states that
    // change nothing fall to the default branch.
    static void groupChanged(AvahiEntryGroup *g, AvahiEntryGroupState groupState, void *userdata)
    {
        auto *self = static_cast<Private *>(userdata);
        switch (groupState) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            self->setState(State::Established);
            return;
        case AVAHI_ENTRY_GROUP_COLLISION:
            // Another computer announces this name: take the next one.
            self->nextName();
            avahi_entry_group_reset(g);
            self->addService(avahi_entry_group_get_client(g));
            return;
        case AVAHI_ENTRY_GROUP_FAILURE:
            self->setState(State::Failed);
            return;
        default:
            return;
        }
    }
};

namespace {
// Holds the poll's lock for a scope. A null poll means no thread has been started and nothing
// needs locking. Callbacks must not use it, as they already run with the lock held.
class PollLock
{
public:
    explicit PollLock(AvahiThreadedPoll *poll) : m_poll(poll)
    {
        if (m_poll)
            avahi_threaded_poll_lock(m_poll);
    }
    ~PollLock()
    {
        if (m_poll)
            avahi_threaded_poll_unlock(m_poll);
    }
    PollLock(const PollLock &) = delete;
    PollLock &operator=(const PollLock &) = delete;

private:
    AvahiThreadedPoll *m_poll;
};
} // namespace

ServiceAnnouncer::ServiceAnnouncer(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
}

ServiceAnnouncer::~ServiceAnnouncer()
{
    if (!d->poll)
        return;
    // The thread is stopped before anything is freed, so no callback can meet a half-freed object.
    // This must be done without holding the poll lock.
    avahi_threaded_poll_stop(d->poll);
    // Freeing the client frees its group, which takes the service back.
    if (d->client)
        avahi_client_free(d->client);
    avahi_threaded_poll_free(d->poll);
}

bool ServiceAnnouncer::Publish(const QString &name, const QString &type, quint16 port)
{
    // First call, or an earlier one failed: no thread runs yet, so the fields are set without a
    // lock. They are set before connectClient because its callbacks may already read them.
    if (!d->poll) {
        d->poll = avahi_threaded_poll_new();
        if (!d->poll)
            return false;
        d->wanted = true;
        d->name = d->announced = serviceName(name);
        d->type = type.toUtf8();
        d->port = port;
        d->setState(State::Waiting);
        if (!d->connectClient() || avahi_threaded_poll_start(d->poll) < 0) {
            // Undoes everything, so that poll is null again and a later call starts afresh.
            if (d->client)
                avahi_client_free(d->client);
            d->client = nullptr;
            d->group = nullptr;
            avahi_threaded_poll_free(d->poll);
            d->poll = nullptr;
            d->wanted = false;
            d->setState(State::Off);
            return false;
        }
        return true;
    }

    PollLock lock(d->poll);
    const QByteArray wantedName = serviceName(name);
    d->wanted = true;
    // Asking for the same name again keeps the one found after a clash: "desk" stays announced as
    // "desk #2". A different name starts from its own text.
    if (wantedName != d->name)
        d->announced = wantedName;
    d->name = wantedName;
    d->type = type.toUtf8();
    d->port = port;
    // Takes back the old service and leaves the group empty, which addService requires before it
    // enters the new one.
    if (d->group)
        avahi_entry_group_reset(d->group);
    if (d->client && avahi_client_get_state(d->client) == AVAHI_CLIENT_FAILURE) {
        avahi_client_free(d->client);
        d->client = nullptr;
        d->group = nullptr;
    }
    if (!d->client && !d->connectClient()) {
        d->setState(State::Waiting);
        return false;
    }
    // If the client is not running yet, clientChanged adds the service when it is; the fields set
    // above are what it will use.
    if (avahi_client_get_state(d->client) == AVAHI_CLIENT_S_RUNNING)
        d->addService(d->client);
    else
        d->setState(State::Waiting);
    return true;
}

void ServiceAnnouncer::Withdraw()
{
    PollLock lock(d->poll);
    // With wanted cleared, a daemon that comes back later does not bring the service back. The
    // client and its thread stay for the next Publish.
    d->wanted = false;
    if (d->group)
        avahi_entry_group_reset(d->group);
    d->setState(State::Off);
}

ServiceAnnouncer::State ServiceAnnouncer::CurrentState() const
{
    PollLock lock(d->poll);
    return d->state;
}

QString ServiceAnnouncer::AnnouncedName() const
{
    PollLock lock(d->poll);
    return QString::fromUtf8(d->announced);
}

} // namespace pv
