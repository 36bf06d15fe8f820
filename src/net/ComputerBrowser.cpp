/*
 * Browses the local network for announced services, boils them down to one line per host and
 * writes that list to a file. TStickerThread runs the walk on its own thread: run obtains a
 * discovery object, EnumNetworkComputers browses with it and passes what was found through
 * ComputerListBuilder, and the result travels back as a signal. An interrupted, unavailable or
 * empty browse returns before the write, so the earlier file survives.
 */
#include "net/ComputerBrowser.h"

#include <QCoreApplication>

#include <atomic>

namespace pv {

namespace {

// A comment must stay on its line.
QString cleanComment(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return result;
}

} // namespace

QString PinvaleComment(const QString &serviceName)
{
    return QCoreApplication::translate("pv::net", "%1 (Pinvale runs here)").arg(serviceName);
}

// The separators are refused along with blanks because the name becomes part of a line in the list
// file. The length limit counts UTF-16 units: 255 pass, 256 do not.
bool IsUsableHostName(const QString &host)
{
    if (host.isEmpty() || host.size() > 255)
        return false;
    for (const QChar c : host) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control || c.isSpace())
            return false;
        if (c == QLatin1Char(',') || c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char('|'))
            return false;
    }
    return true;
}

void ComputerListBuilder::Add(const FoundService &service)
{
    QString host = service.HostName;
    // Fully qualified names may end in the root dot; without it "nas.local." and "nas.local" count
    // as one host. A name made only of dots ends up empty and is refused below.
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (!IsUsableHostName(host))
        return;
    const bool pinvale = service.Type == PinvaleServiceType;
    const QString name = cleanComment(service.Name);
    const QString comment = pinvale ? PinvaleComment(name) : name;
    // If "nas.local" arrives first as a workstation and later as "NAS.local" with the Pinvale
    // type, its place and first spelling stay and only the comment changes. In the reverse order
    // the Pinvale comment stays.
    for (qsizetype i = 0; i < m_computers.size(); ++i) {
        if (m_computers[i].Host.compare(host, Qt::CaseInsensitive) != 0)
            continue;
        // One line per host; where Pinvale runs is what the user looks for.
        if (pinvale && !m_pinvale[i]) {
            m_computers[i].Comment = comment;
            m_pinvale[i] = true;
        }
        return;
    }
    m_computers.append(TNetworkComputer{host, comment});
    // m_pinvale runs parallel to m_computers, so both must grow together.
    m_pinvale.append(pinvale);
}

} // namespace pv

pv::EnumResult EnumNetworkComputers(const QString &path, pv::ServiceDiscovery &discovery,
                                    const std::function<bool()> &interrupted, int milliseconds)
{
    using pv::EnumResult;
    EnumResult result;
    const pv::BrowseResult browse = discovery.Browse(pv::BrowsedServiceTypes, milliseconds, interrupted);
    switch (browse.State) {
    case pv::BrowseResult::Status::Interrupted:
        result.State = EnumResult::Status::Interrupted;
        return result;
    case pv::BrowseResult::Status::Unavailable:
        result.State = EnumResult::Status::Unavailable;
        result.Error = browse.Error;
        return result;
    case pv::BrowseResult::Status::Finished:
        break;
    }
    pv::ComputerListBuilder builder;
    for (const pv::FoundService &service : browse.Services)
        builder.Add(service);
    result.Computers = builder.Computers();
    // Tested before the path, so an empty walk reports NothingFound even when there is no folder.
    if (result.Computers.isEmpty()) {
        result.State = EnumResult::Status::NothingFound;
        return result;
    }
    if (path.isEmpty()) {
        result.State = EnumResult::Status::WriteFailed;
        result.Error = QCoreApplication::translate("pv::net", "There is no folder for the computer list.");
        return result;
    }
    // Computers stays filled when the write fails, so the caller still has the list.
    result.State = pv::WriteComputerList(path, result.Computers, &result.Error) ? EnumResult::Status::Written
                                                                                 : EnumResult::Status::WriteFailed;
    return result;
}

pv::EnumResult EnumNetworkComputers(const QString &path)
{
    const std::unique_ptr<pv::ServiceDiscovery> discovery = pv::CreateAvahiDiscovery();
    return EnumNetworkComputers(path, *discovery);
}

namespace {
std::atomic_int liveWalks{0};
}

TStickerThread::TStickerThread(const QString &path, DiscoveryFactory factory, int milliseconds)
    : Path(path), m_factory(std::move(factory)), m_milliseconds(milliseconds)
{
    setObjectName(QStringLiteral("StickerThread"));
    ++liveWalks;
}

TStickerThread::~TStickerThread()
{
    --liveWalks;
}

int TStickerThread::LiveCount()
{
    return liveWalks.load();
}

TStickerThread *TStickerThread::Launch(const QString &path, DiscoveryFactory factory, int milliseconds,
                                       QObject *receiver, std::function<void(const pv::EnumResult &)> ended)
{
    auto *thread = new TStickerThread(path, std::move(factory), milliseconds);
    if (receiver && ended)
        connect(thread, &TStickerThread::walkEnded, receiver, std::move(ended), Qt::QueuedConnection);
    // The returned pointer is valid only until the launching thread's event loop handles this
    // deletion.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A walk still running when the program ends is cut short and waited for.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // With the thread object as context, this connection vanishes if the walk was deleted
        // earlier. The direct delete is needed because the event loop that would serve deleteLater
        // is ending.
        connect(app, &QCoreApplication::aboutToQuit, thread, [thread] {
            thread->requestInterruption();
            thread->wait();
            delete thread;
        });
    }
    // Started after the connections, or a very short walk could end unheard.
    thread->start();
    return thread;
}

void TStickerThread::run()
{
    std::unique_ptr<pv::ServiceDiscovery> discovery = m_factory ? m_factory() : pv::CreateAvahiDiscovery();
    pv::EnumResult result;
    if (discovery) {
        result = EnumNetworkComputers(Path, *discovery, [this] { return isInterruptionRequested(); }, m_milliseconds);
    } else {
        result.State = pv::EnumResult::Status::Unavailable;
    }
    // Reached on every outcome, so the receiver also learns of failures.
    emit walkEnded(result);
}
