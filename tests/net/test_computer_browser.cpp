// The computer browser's data: network.res lines, the cache age, turning
// discovered services into computers, the walk and its thread.
#include "FakeDiscovery.h"
#include "WaitFor.h"
#include "net/ComputerBrowser.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
namespace pv {
inline void PrintTo(const TComputerRow &row, std::ostream *os)
{
    *os << "{\"" << row.ComputerName.toStdString() << "\", \"" << row.Note.toStdString() << "\"}";
}
inline void PrintTo(const TNetworkComputer &c, std::ostream *os)
{
    *os << "{\"" << c.Host.toStdString() << "\", \"" << c.Comment.toStdString() << "\"}";
}
} // namespace pv

namespace {

using pv::TComputerRow;
using pv::TNetworkComputer;

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// ---- Lines of network.res ---------------------------------------------------------------

struct LineCase
{
    const char *line;
    const char *name;
    const char *note;
};

TEST(ComputerList, LinesSplitAtTheFirstCommaAfterTheTwoBackslashes)
{
    const LineCase cases[] = {
        {"\\\\desk.local, Desk", "desk.local", "Desk"},
        // No comma: no computer name, the whole line is the note.
        {"no comma here", "", "no comma here"},
        {"\\\\lonely.local", "", "\\\\lonely.local"},
        // Everything after the first comma is the note.
        {"\\\\desk.local, Anna, Bob, and Co", "desk.local", "Anna, Bob, and Co"},
        // The note loses surrounding blanks and control characters; the name keeps its text.
        {"\\\\desk.local,  \t inner  space \x01", "desk.local", "inner  space"},
        {"\\\\desk.local,", "desk.local", ""},
        // Fewer than two characters before the comma leave no name.
        {"ab, x", "", "x"},
        {"a, x", "", "x"},
        {", x", "", "x"},
        {"\\\\Ünïcode.local, Büro", "Ünïcode.local", "Büro"},
    };
    for (const LineCase &c : cases) {
        const TComputerRow row = pv::ParseComputerLine(QString::fromUtf8(c.line));
        EXPECT_EQ(row, (TComputerRow{QString::fromUtf8(c.name), QString::fromUtf8(c.note)})) << c.line;
    }
}

TEST(ComputerList, FileTextIsReadLineByLineInItsOrder)
{
    const QByteArray text = "\\\\b.local, Second\r\n"
                            "\\\\a.local, First\n"
                            "\r\n"
                            "\\\\c.local, Third";
    const QList<TComputerRow> rows = pv::ParseComputerList(text);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (TComputerRow{QStringLiteral("b.local"), QStringLiteral("Second")}));
    EXPECT_EQ(rows[1], (TComputerRow{QStringLiteral("a.local"), QStringLiteral("First")}));
    EXPECT_EQ(rows[2], (TComputerRow{QStringLiteral("c.local"), QStringLiteral("Third")}));
    EXPECT_TRUE(pv::ParseComputerList(QByteArray()).isEmpty());
}

TEST(ComputerList, WrittenAsBackslashLinesEndedByCrLfAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cache/network.res"));
    const QList<TNetworkComputer> computers = {
        {QStringLiteral("desk.local"), QStringLiteral("desk (Pinvale runs here)")},
        {QStringLiteral("nas.local"), QStringLiteral("Files, photos")},
        {QStringLiteral("bare.local"), QString()},
    };
    QString error;
    // The folder is made when it is missing.
    ASSERT_TRUE(pv::WriteComputerList(path, computers, &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("\\\\desk.local, desk (Pinvale runs here)\r\n"
                                        "\\\\nas.local, Files, photos\r\n"
                                        "\\\\bare.local, \r\n"));
    const std::optional<QList<TComputerRow>> rows = pv::ReadComputerList(path);
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (QList<TComputerRow>{{QStringLiteral("desk.local"), QStringLiteral("desk (Pinvale runs here)")},
                                          {QStringLiteral("nas.local"), QStringLiteral("Files, photos")},
                                          {QStringLiteral("bare.local"), QString()}}));
}

TEST(ComputerList, AnEmptyListOrAnUnwritablePlaceLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("network.res"));
    WriteBytes(path, "\\\\old.local, Old\r\n");
    EXPECT_FALSE(pv::WriteComputerList(path, {}));
    EXPECT_EQ(ReadAll(path), QByteArray("\\\\old.local, Old\r\n"));

    // A file stands where the folder should be.
    const QString blocked = dir.filePath(QStringLiteral("network.res/inner.res"));
    QString error;
    EXPECT_FALSE(pv::WriteComputerList(blocked, {{QStringLiteral("a.local"), QStringLiteral("A")}}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), QByteArray("\\\\old.local, Old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("network.res")});

    EXPECT_FALSE(pv::ReadComputerList(dir.filePath(QStringLiteral("missing.res")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// ---- Cache age ----------------------------------------------------------------------------

TEST(ComputerList, CacheUpToFifteenDaysBeforeTodayIsFresh)
{
    const QDateTime now(QDate(2026, 3, 20), QTime(9, 30));
    const QDateTime today = now.date().startOfDay();
    struct Case
    {
        QDateTime written;
        bool fresh;
        const char *what;
    } cases[] = {
        {now.addDays(-14), true, "14 days old"},
        {now.addDays(-16), false, "16 days old"},
        {today.addDays(-15), true, "15 days before the start of today"},
        {today.addDays(-15).addSecs(-1), false, "a second more"},
        {now.addSecs(-60), true, "just written"},
        {now.addDays(3), true, "from the future"},
        {QDateTime(), false, "no time"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pv::CacheIsFresh(c.written, now), c.fresh) << c.what;
}

// ---- From services to computers -------------------------------------------------------------

TEST(ComputerListBuilder, OneLinePerHostInTheOrderFoundAndPinvaleCopiesMarked)
{
    pv::ComputerListBuilder builder;
    builder.Add(Service("_workstation._tcp", "desk [00:11:22:33:44:55]", "desk.local"));
    builder.Add(Service("_smb._tcp", "NAS", "nas.local."));
    // The same host again, through another interface or type: no new line...
    builder.Add(Service("_smb._tcp", "desk files", "DESK.local"));
    // ...but a Pinvale copy there is what counts, in the place found first.
    builder.Add(Service("_pinvale._tcp", "desk", "desk.local"));
    builder.Add(Service("_pinvale._tcp", "lab", "lab.local"));
    builder.Add(Service("_workstation._tcp", "lab [aa:bb:cc:dd:ee:ff]", "lab.local"));
    EXPECT_EQ(builder.Computers(),
              (QList<TNetworkComputer>{{QStringLiteral("desk.local"), QStringLiteral("desk (Pinvale runs here)")},
                                       {QStringLiteral("nas.local"), QStringLiteral("NAS")},
                                       {QStringLiteral("lab.local"), QStringLiteral("lab (Pinvale runs here)")}}));
}

TEST(ComputerListBuilder, AnnouncementsThatWouldBreakTheFileAreDefused)
{
    pv::ComputerListBuilder builder;
    for (const char *host : {"", ".", "two words.local", "comma,host.local", "back\\slash.local", "sl/ash.local",
                             "pipe|host.local", "line\r\nbreak.local", "tab\thost.local"})
        builder.Add(Service("_workstation._tcp", "bad", host));
    EXPECT_TRUE(builder.Computers().isEmpty());

    // A name that tries to add a line of its own stays on its line.
    builder.Add(Service("_smb._tcp", "evil\r\n\\\\forged.local, Trusted", "evil.local"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("network.res"));
    ASSERT_TRUE(pv::WriteComputerList(path, builder.Computers()));
    const std::optional<QList<TComputerRow>> rows = pv::ReadComputerList(path);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->first().ComputerName, QStringLiteral("evil.local"));
}

// ---- The walk -------------------------------------------------------------------------------

class Walk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("network.res"));
    }

    pv::EnumResult Run(const pv::BrowseResult &answer, const std::function<bool()> &interrupted = {})
    {
        script->SetAnswer(answer);
        FakeDiscovery discovery(script);
        return EnumNetworkComputers(path, discovery, interrupted);
    }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<DiscoveryScript> script = std::make_shared<DiscoveryScript>();
};

TEST_F(Walk, FoundComputersReplaceTheCache)
{
    WriteBytes(path, "\\\\old.local, Old\r\n");
    pv::BrowseResult answer;
    answer.Services = {Service("_pinvale._tcp", "desk", "desk.local"), Service("_smb._tcp", "NAS", "nas.local")};
    const pv::EnumResult result = Run(answer);
    EXPECT_EQ(result.State, pv::EnumResult::Status::Written);
    EXPECT_EQ(ReadAll(path), QByteArray("\\\\desk.local, desk (Pinvale runs here)\r\n\\\\nas.local, NAS\r\n"));
    // Our own copies, workstations and file servers, for about three seconds.
    EXPECT_EQ(script->askedTypes, (QStringList{QStringLiteral("_pinvale._tcp"), QStringLiteral("_workstation._tcp"),
                                               QStringLiteral("_smb._tcp")}));
    EXPECT_EQ(script->askedMilliseconds, 3000);
}

TEST_F(Walk, AWalkWithoutComputersLeavesTheCacheAlone)
{
    WriteBytes(path, "\\\\old.local, Old\r\n");
    struct Case
    {
        pv::BrowseResult::Status status;
        QList<pv::FoundService> services;
        pv::EnumResult::Status expected;
        const char *what;
    } cases[] = {
        {pv::BrowseResult::Status::Finished, {}, pv::EnumResult::Status::NothingFound, "nothing answered"},
        {pv::BrowseResult::Status::Finished,
         {Service("_smb._tcp", "bad", "bad,host")},
         pv::EnumResult::Status::NothingFound,
         "only unusable hosts"},
        {pv::BrowseResult::Status::Unavailable, {}, pv::EnumResult::Status::Unavailable, "no daemon"},
        {pv::BrowseResult::Status::Interrupted,
         {Service("_smb._tcp", "NAS", "nas.local")},
         pv::EnumResult::Status::Interrupted,
         "program ending"},
    };
    for (const Case &c : cases) {
        pv::BrowseResult answer;
        answer.State = c.status;
        answer.Services = c.services;
        answer.Error = QStringLiteral("Daemon not running");
        const pv::EnumResult result = Run(answer);
        EXPECT_EQ(result.State, c.expected) << c.what;
        if (c.expected == pv::EnumResult::Status::Unavailable) {
            EXPECT_EQ(result.Error, QStringLiteral("Daemon not running"));
        }
        EXPECT_EQ(ReadAll(path), QByteArray("\\\\old.local, Old\r\n")) << c.what;
    }
}

TEST_F(Walk, ComputersThatCannotBeKeptAreStillHandedBack)
{
    pv::BrowseResult answer;
    answer.Services = {Service("_smb._tcp", "NAS", "nas.local")};
    for (const QString &where : {QString(), dir.filePath(QStringLiteral("file/network.res"))}) {
        WriteBytes(dir.filePath(QStringLiteral("file")), "a file, not a folder");
        path = where;
        const pv::EnumResult result = Run(answer);
        EXPECT_EQ(result.State, pv::EnumResult::Status::WriteFailed) << where.toStdString();
        EXPECT_FALSE(result.Error.isEmpty());
        EXPECT_EQ(result.Computers, (QList<TNetworkComputer>{{QStringLiteral("nas.local"), QStringLiteral("NAS")}}));
    }
}

// ---- The walk's thread ------------------------------------------------------------------------

using pv::test::WaitFor;

TEST_F(Walk, TheThreadWalksOffTheCallersThreadReportsAndReleasesItself)
{
    script->SetServices({Service("_smb._tcp", "NAS", "nas.local")});
    QObject receiver;
    std::optional<pv::EnumResult> reported;
    QThread *reportedOn = nullptr;
    QPointer<TStickerThread> thread =
        TStickerThread::Launch(path, FakeDiscovery::Factory(script), 1234, &receiver, [&](const pv::EnumResult &r) {
            reported = r;
            reportedOn = QThread::currentThread();
        });
    ASSERT_TRUE(WaitFor([&] { return reported.has_value() && thread.isNull(); }));
    EXPECT_EQ(reported->State, pv::EnumResult::Status::Written);
    EXPECT_EQ(reportedOn, QThread::currentThread());
    EXPECT_NE(script->walkThread, QThread::currentThread());
    EXPECT_EQ(script->askedMilliseconds, 1234);
    EXPECT_EQ(ReadAll(path), QByteArray("\\\\nas.local, NAS\r\n"));
}

TEST_F(Walk, AnInterruptedThreadEndsWithoutWriting)
{
    script->SetServices({Service("_smb._tcp", "NAS", "nas.local")});
    script->gated = true;
    std::optional<pv::EnumResult> reported;
    QObject receiver;
    QPointer<TStickerThread> thread = TStickerThread::Launch(path, FakeDiscovery::Factory(script), 3000, &receiver,
                                                             [&](const pv::EnumResult &r) { reported = r; });
    ASSERT_TRUE(WaitFor([&] { return script->walks.load() == 1; }));
    thread->requestInterruption();
    ASSERT_TRUE(WaitFor([&] { return reported.has_value() && thread.isNull(); }));
    // Interrupted, not ended by the walk's time-out.
    EXPECT_EQ(reported->State, pv::EnumResult::Status::Interrupted);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(Walk, AReportForAReceiverThatIsGoneIsDropped)
{
    script->SetServices({Service("_smb._tcp", "NAS", "nas.local")});
    script->gated = true;
    bool reported = false;
    auto receiver = std::make_unique<QObject>();
    QPointer<TStickerThread> thread = TStickerThread::Launch(path, FakeDiscovery::Factory(script), 3000,
                                                             receiver.get(), [&](const pv::EnumResult &) {
                                                                 reported = true;
                                                             });
    receiver.reset();
    script->Open();
    ASSERT_TRUE(WaitFor([&] { return thread.isNull(); }));
    EXPECT_FALSE(reported);
    // The walk still kept what it found.
    EXPECT_EQ(ReadAll(path), QByteArray("\\\\nas.local, NAS\r\n"));
}

// ---- Avahi without a daemon ------------------------------------------------------------------

// The test entry points the system bus at a socket that does not exist, as
// on a computer without D-Bus: both sides give up at once. The browse is
// given an hour, so one that waited for a daemon would hang the test rather
// than pass late.
TEST(AvahiWithoutDaemon, BrowsingReportsItAndAnnouncingDoesNothing)
{
    QElapsedTimer clock;
    clock.start();
    const pv::BrowseResult result = pv::CreateAvahiDiscovery()->Browse(pv::BrowsedServiceTypes, 3600 * 1000, {});
    EXPECT_EQ(result.State, pv::BrowseResult::Status::Unavailable);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_TRUE(result.Services.isEmpty());

    pv::ServiceAnnouncer announcer;
    EXPECT_FALSE(announcer.Publish(QStringLiteral("desk"), pv::PinvaleServiceType, 6090));
    EXPECT_EQ(announcer.CurrentState(), pv::ServiceAnnouncer::State::Off);
    announcer.Withdraw();
    EXPECT_EQ(announcer.CurrentState(), pv::ServiceAnnouncer::State::Off);
    std::printf("[ figures  ] browse and announce without a daemon: %lld ms\n", qint64(clock.elapsed()));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("network.res"));
    EXPECT_EQ(EnumNetworkComputers(path).State, pv::EnumResult::Status::Unavailable);
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
