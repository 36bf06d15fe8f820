#pragma once
// The computer browser's data: the cached computer list network.res, the walk
// that fills it from zero-configuration discovery, and the thread that runs
// the walk. No windows here. The format of network.res is in
// core/ComputerList.h.
#include "core/ComputerList.h"
#include "platform/ZeroConf.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace pv {

// Announced by every copy that accepts stickers.
inline const QString PinvaleServiceType = QStringLiteral("_pinvale._tcp");
// Browsed, in this order: our own copies, workstations, file servers.
inline const QStringList BrowsedServiceTypes = {PinvaleServiceType, QStringLiteral("_workstation._tcp"),
                                                QStringLiteral("_smb._tcp")};
// How long a walk listens to the network.
inline constexpr int BrowseMilliseconds = 3000;

// Turns resolved services into one computer per host, in the order the hosts
// were first found. A host found through our own service type says that
// Pinvale runs there. Services whose host name could not stand in a line of
// network.res (empty, blanks, control characters, ",", "\", "/") are left out,
// and comments lose their control characters, since both come from the
// network.
class ComputerListBuilder
{
public:
    void Add(const FoundService &service);
    const QList<TNetworkComputer> &Computers() const { return m_computers; }

private:
    QList<TNetworkComputer> m_computers;
    QList<bool> m_pinvale;
};

// The comment of a host where Pinvale runs.
QString PinvaleComment(const QString &serviceName);
bool IsUsableHostName(const QString &host);

// How a walk ended.
struct EnumResult
{
    enum class Status {
        Written,      // computers found and network.res rewritten
        NothingFound, // the network answered with no computer; file untouched
        Unavailable,  // discovery is not running here (Error says why)
        Interrupted,  // the program is ending; file untouched
        WriteFailed,  // computers found but network.res could not be written
    };
    Status State = Status::NothingFound;
    QList<TNetworkComputer> Computers;
    QString Error;
};

} // namespace pv

Q_DECLARE_METATYPE(pv::EnumResult)

// Walks the local network through `discovery` for `milliseconds` and writes
// `path` when at least one computer was found.
pv::EnumResult EnumNetworkComputers(const QString &path, pv::ServiceDiscovery &discovery,
                                    const std::function<bool()> &interrupted = {},
                                    int milliseconds = pv::BrowseMilliseconds);
// The same through the Avahi daemon.
pv::EnumResult EnumNetworkComputers(const QString &path);

// Runs one walk off the user-interface thread. Start it with Launch: the
// object then deletes itself when the walk has ended, and the program's end
// stops and waits for it, so no window has to keep it.
class TStickerThread : public QThread
{
    Q_OBJECT
public:
    using DiscoveryFactory = std::function<std::unique_ptr<pv::ServiceDiscovery>()>;

    // An empty factory walks through Avahi. The factory is called on the
    // walk's thread.
    explicit TStickerThread(const QString &path, DiscoveryFactory factory = {},
                            int milliseconds = pv::BrowseMilliseconds);

    // Starts a self-deleting walk; `ended` runs on `receiver`'s thread with
    // the walk's result, unless `receiver` is gone by then.
    static TStickerThread *Launch(const QString &path, DiscoveryFactory factory, int milliseconds,
                                  QObject *receiver, std::function<void(const pv::EnumResult &)> ended);

    ~TStickerThread() override;

    // Walk objects that exist now (the program's end and tests wait for 0).
    static int LiveCount();

    // The file the walk writes.
    const QString Path;

signals:
    // Emitted on the walk's thread as its last act.
    void walkEnded(const pv::EnumResult &result);

protected:
    void run() override;

private:
    DiscoveryFactory m_factory;
    int m_milliseconds;
};
