// The receiving server and the sender against a peer that misbehaves on
// purpose, over loopback addresses only: floods that never read a reply,
// slow connections from several addresses, a program killed in the middle of
// an attachment, notes around the store's bound, and a recipient that streams
// back while the sender writes. Every loop is bounded in count and time.
#include "ServerTestSupport.h"

#include "core/StickerLayout.h"
#include "net/Sending.h"
#include "net/SocketChannel.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Freed blocks wait in the sanitizer's quarantine (256 MB by default) before
// they are used again; a small one keeps the memory figures about the program.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}
#endif

using namespace pv::test;

namespace {

constexpr qint64 MiB = 1024 * 1024;

void RemoveDocuments()
{
    QDir(DocumentsDataFolder).removeRecursively();
    QDir().mkpath(DocumentsDataFolder);
}

qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// The most the process grew beyond its size at the start, sampled on a thread
// of its own every few milliseconds.
class PeakGrowth
{
public:
    PeakGrowth()
        : m_base(ResidentBytes()), m_peak(m_base), m_sampler([this] {
              while (!m_stop) {
                  m_peak = std::max<qint64>(m_peak, ResidentBytes());
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~PeakGrowth() { Stop(); }
    qint64 Stop()
    {
        m_stop = true;
        if (m_sampler.joinable())
            m_sampler.join();
        return m_peak - m_base;
    }

private:
    qint64 m_base;
    std::atomic<qint64> m_peak;
    std::atomic_bool m_stop{false};
    std::thread m_sampler;
};

// A blocking client socket from the loopback address `from` to to:port, or
// -1. Sends give up after 200 ms without progress.
int ConnectFrom(const char *from, const char *to, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, to, &remote.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    const timeval limit{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return fd;
}

// Sends all of `bytes`; false when the peer is gone or took nothing for a second.
bool SendAll(int fd, const QByteArray &bytes)
{
    qsizetype at = 0;
    int stalls = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n > 0) {
            at += n;
            stalls = 0;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ++stalls < 5) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

QByteArray RandomLetters(qsizetype count, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray out(count, 'a');
    for (char &c : out)
        c = char('a' + generator.bounded(26));
    return out;
}

// ---- Floods that never read a reply -----------------------------------------------

struct Flood
{
    const char *name;
    QByteArray opening; // sent once per connection
    QByteArray round;   // then again and again
    qint64 goal;        // bytes to send in all
};

QByteArray Filler(char c)
{
    return QByteArray(16000, c) + "\r\n";
}

std::vector<Flood> Floods()
{
    const QByteArray ident = WireLine(pv::net::IdentificationLine(QStringLiteral("desk"), QStringLiteral("ann")));
    // An identification that is accepted, as long as a line may be.
    const QByteArray longIdent = WireLine(
        pv::net::IdentificationLine(QStringLiteral("desk"), QString::fromLatin1(RandomLetters(7000, 5))));
    // Goals that a loaded two-core machine with sanitizers reaches well
    // within the time limit; docs/network.md has the figures of longer runs.
    // Each admission waits for the user-interface thread: that flood is slower.
    return {
        {"GarbageLinesAtTheIdentification", QByteArray(), Filler('x'), 128 * MiB},
        {"FileWithAnOversizeCountOverAndOver",
         ident + WireLine("SHOWSTICKER!") + WireLine("FLOOD") + WireBlock(pv::PackBytes(NoteText("n", 0, "FLOOD")))
             + WireLine("ATTACHMENTS!"),
         WireLine("FILE!") + WireU32(0xFFFFFFF0u) + Filler('y'), 128 * MiB},
        {"AcceptedIdentificationThenNonsense", QByteArray(), longIdent + Filler('z'), 12 * MiB},
    };
}

class FloodTest : public ReceivingServerTest, public ::testing::WithParamInterface<Flood>
{
};

} // namespace

TEST_P(FloodTest, MemoryStaysBoundedWhileTheFloodIsRead)
{
    form->Network().IdTCPServer->SetTimeouts(pv::net::Timeouts{5000, 1000, 1000, 8 * 1024, 0});
    const Flood flood = GetParam();
    const quint16 p = port;
    const qint64 Goal = flood.goal;
    PeakGrowth growth;
    QElapsedTimer clock;
    clock.start();
    struct Sent
    {
        qint64 bytes = 0;
        int connections = 0;
    };
    // Reconnects (from a fresh address each time) whenever the server ends
    // the connection, until the goal is sent or 60 s have passed.
    const Sent sent = RunBeside<Sent>(
        [&] {
            Sent s;
            while (s.bytes < Goal && clock.elapsed() < 60000 && s.connections < 200) {
                const QByteArray from = "127.0.3." + QByteArray::number(1 + s.connections % 250);
                const int fd = ConnectFrom(from.constData(), "127.0.0.2", p);
                ++s.connections;
                if (fd < 0)
                    continue;
                if (SendAll(fd, flood.opening)) {
                    s.bytes += flood.opening.size();
                    while (s.bytes < Goal && clock.elapsed() < 60000 && SendAll(fd, flood.round))
                        s.bytes += flood.round.size();
                }
                ::close(fd);
            }
            return s;
        },
        90000);
    const qint64 grown = growth.Stop();
    std::printf("[ figures  ] %s: %lld MB sent over %d connection(s) in %.1f s, peak growth %.1f MB\n", flood.name,
                sent.bytes / MiB, sent.connections, clock.elapsed() / 1000.0, double(grown) / MiB);
    EXPECT_GE(sent.bytes, Goal);
    EXPECT_LT(grown, 40 * MiB);
    EXPECT_TRUE(form->Board().StickerList().isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return form->Network().IdTCPServer->ActiveConnections() == 0; }));
    EXPECT_TRUE(DocumentEntries().filter(QStringLiteral(".pvn")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ReceivingServer, FloodTest, ::testing::ValuesIn(Floods()),
                         [](const ::testing::TestParamInfo<Flood> &info) { return std::string(info.param.name); });

// ---- Slow connections ---------------------------------------------------------------

TEST_F(ReceivingServerTest, TricklingConnectionsFromSeveralAddressesDoNotLockARealSenderOut)
{
    // A step may take 1.5 s and a connection 4 s (plus what its bytes earn).
    form->Network().IdTCPServer->SetTimeouts(pv::net::Timeouts{5000, 1500, 1500, 8 * 1024, 4000});
    const quint16 p = port;
    constexpr int Addresses = 8;
    constexpr int Tricklers = pv::net::MaxConversations;
    std::atomic_bool stop{false};
    std::atomic<int> reconnects{0};
    // One byte every 200 ms, a line end every third byte: every line is a
    // step of its own, done well within its deadline. Closed connections
    // come back at once, as an attacker's would, for as long as the real
    // sender is not through: locked out, it would give up at its own reply
    // time-out and fail.
    std::thread trickle([&] {
        std::vector<int> fds(Tricklers, -1);
        for (int tick = 0; !stop; ++tick) {
            for (int i = 0; i < Tricklers && !stop; ++i) {
                const QByteArray from = "127.0.4." + QByteArray::number(1 + i % Addresses);
                if (fds[i] < 0) {
                    fds[i] = ConnectFrom(from.constData(), "127.0.0.2", p);
                    reconnects += tick > 0 ? 1 : 0;
                }
                const char byte = tick % 3 == 2 ? '\n' : 'x';
                if (fds[i] >= 0 && ::send(fds[i], &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) {
                    ::close(fds[i]);
                    fds[i] = -1;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    });
    if (!WaitUntil([&] { return form->Network().IdTCPServer->ActiveConnections() == Tricklers; }, 10000)) {
        stop = true;
        trickle.join();
        FAIL() << "the trickling connections did not take every slot";
    }

    // Every slot is taken; a real sender from another address waits its turn.
    pv::net::OutgoingSticker sticker;
    sticker.FromUser = QStringLiteral("ann");
    sticker.FromPC = QStringLiteral("desk");
    sticker.Note = QStringLiteral("got in");
    QElapsedTimer clock;
    clock.start();
    const pv::net::SendResult result = RunBeside<pv::net::SendResult>(
        [&] { return pv::net::SendSticker(QStringLiteral("127.0.0.2"), p, sticker, Now()); });
    const qint64 admittedMs = clock.elapsed();
    stop = true;
    trickle.join();
    std::printf("[ figures  ] real sender done after %.2f s with %d trickling connections from %d addresses "
                "(%d reconnects)\n",
                admittedMs / 1000.0, Tricklers, Addresses, reconnects.load());
    EXPECT_TRUE(result.Success) << result.Text.toStdString();
    EXPECT_EQ(result.Text, pv::net::TransferredText);
    ASSERT_TRUE(WaitUntil([&] { return form->Board().StickerList().size() == 1; }));
    EXPECT_EQ(form->Board().StickerList()[0]->Note(), QStringLiteral("got in"));
}

TEST_F(ReceivingServerTest, OneAddressGetsAtMostItsShareOfTheSlots)
{
    const quint16 p = port;
    constexpr int Tries = pv::net::MaxConversationsPerAddress + 4;
    QSignalSpy refused(form->Network().IdTCPServer, &pv::net::ReceivingServer::connectionRefused);
    const std::vector<int> fds = RunBeside<std::vector<int>>([p] {
        std::vector<int> opened;
        for (int i = 0; i < Tries; ++i)
            opened.push_back(ConnectFrom("127.0.5.1", "127.0.0.2", p));
        return opened;
    });
    ASSERT_EQ(std::count(fds.begin(), fds.end(), -1), 0);
    // Every connection is either served, waiting or refused; then the
    // refused ones see their end.
    const auto closed = [&fds] {
        int count = 0;
        for (int fd : fds) {
            char byte = 0;
            count += ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0 ? 1 : 0;
        }
        return count;
    };
    EXPECT_TRUE(WaitUntil([&] {
        return form->Network().IdTCPServer->ActiveConnections() + form->Network().IdTCPServer->WaitingConnections() + refused.count()
               == Tries;
    }));
    EXPECT_TRUE(WaitUntil([&] { return closed() == refused.count(); }));
    EXPECT_EQ(refused.count(), Tries - pv::net::MaxConversationsPerAddress);
    EXPECT_EQ(closed(), Tries - pv::net::MaxConversationsPerAddress);
    for (int fd : fds)
        ::close(fd);
}

// ---- Notes per sender ------------------------------------------------------------

TEST_F(ReceivingServerTest, ASenderCreatesAtMostItsShareOfNotesInAWindow)
{
    qint64 now = 0;
    form->Network().IdTCPServer->SetClock([&now] { return now; });
    form->Network().IdTCPServer->SetArrivalLimit(3, 1500);
    const auto send = [&](const QByteArray &id) {
        return Exchange(NoteConversation(id, NoteText("n", 0, id)), 5);
    };
    EXPECT_EQ(send("R1"), Replies(5));
    EXPECT_EQ(send("R2"), Replies(5));
    EXPECT_EQ(send("R3"), Replies(5));
    // The fourth within the window is refused at the door; nothing asks the user.
    form->Network().AddressBook = {TBookRecord{QStringLiteral("ann"), QStringLiteral("DESK"), QString(), false, false,
                                     QString(), true}};
    EXPECT_TRUE(send("R4").startsWith("NO!\r\n"));
    EXPECT_TRUE(balloons.isEmpty());
    EXPECT_EQ(form->Board().StickerList().size(), 3);
    // A conversation that makes no sticker does not use up the share.
    form->Network().AddressBook.clear();
    now = 1600;
    EXPECT_EQ(Exchange(NoteConversation("BAD", "Left=not a number\r\n")), Replies(5));
    EXPECT_EQ(form->Board().StickerList().size(), 3);
    EXPECT_EQ(send("R5"), Replies(5));
    EXPECT_EQ(send("R6"), Replies(5));
    EXPECT_EQ(send("R7"), Replies(5));
    EXPECT_EQ(form->Board().StickerList().size(), 6);
}

namespace {

// One conversation from the loopback address `from`; the replies that came
// before the server closed or `replyLines` arrived.
QByteArray ExchangeFrom(const char *from, quint16 port, const QByteArray &bytes, int replyLines)
{
    const int fd = ConnectFrom(from, "127.0.0.2", port);
    if (fd < 0)
        return "connect failed";
    const timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    QByteArray replies;
    if (SendAll(fd, bytes)) {
        char buffer[256];
        ssize_t n = 0;
        while (replies.count('\n') < replyLines && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            replies.append(buffer, n);
    }
    ::close(fd);
    return replies;
}

} // namespace

TEST_F(ReceivingServerTest, AddressesWhoseArrivalsLeftTheWindowAreNoLongerCounted)
{
    qint64 now = 0;
    form->Network().IdTCPServer->SetClock([&now] { return now; });
    form->Network().IdTCPServer->SetArrivalLimit(2, 1000);
    const quint16 p = port;
    const auto sendFrom = [&](const char *from, const QByteArray &id) {
        const QByteArray bytes = NoteConversation(id, NoteText("n", 0, id));
        const QByteArray replies = RunBeside<QByteArray>([&] { return ExchangeFrom(from, p, bytes, 5); });
        WaitUntil([this] { return form->Network().IdTCPServer->ActiveConnections() == 0; });
        return replies;
    };
    // Many senders, one note each.
    const char *many[] = {"127.0.6.1", "127.0.6.2", "127.0.6.3", "127.0.6.4", "127.0.6.5"};
    for (const char *from : many)
        EXPECT_EQ(sendFrom(from, "M"), Replies(5)) << from;
    EXPECT_EQ(form->Network().IdTCPServer->CountedAddresses(), 5);

    // One more a little before the window has passed, then, after it, a
    // newcomer: the five are forgotten, the recent one is still counted.
    now = 900;
    EXPECT_EQ(sendFrom("127.0.6.9", "R"), Replies(5));
    now = 1001;
    EXPECT_EQ(sendFrom("127.0.6.10", "N"), Replies(5));
    EXPECT_EQ(form->Network().IdTCPServer->CountedAddresses(), 2);
    // And still limited: its earlier note counts within the window.
    EXPECT_EQ(sendFrom("127.0.6.9", "R"), Replies(5));
    EXPECT_TRUE(sendFrom("127.0.6.9", "R").startsWith("NO!\r\n"));
    EXPECT_EQ(form->Board().StickerList().size(), 8);

    // Long after, a sender from one of the forgotten addresses starts afresh.
    now = 5000;
    EXPECT_EQ(sendFrom("127.0.6.1", "M"), Replies(5));
    EXPECT_EQ(sendFrom("127.0.6.1", "M"), Replies(5));
    EXPECT_EQ(form->Network().IdTCPServer->CountedAddresses(), 1);
}

// ---- The hand-over, parsed on the connection's thread -------------------------------

TEST_F(ReceivingServerTest, AParsedHandOverMakesTheSameNoteAsTheStoredFileDid)
{
    pv::net::OutgoingSticker sent;
    sent.FromUser = QStringLiteral("ann");
    sent.FromPC = QStringLiteral("desk");
    // Only its exact form gives this text back: a typed "^^", a caret before
    // a line break, blanks at the ends, a "%".
    sent.Note = QStringLiteral(" C^^D\nx^\n50%0A\tend\t");
    sent.ColorIndex = 120;
    sent.Left = 50;
    sent.Top = 60;
    sent.AlphaBlend = true;
    sent.AlarmEnabled = true;
    sent.AlarmTime = EncodeDateTime(QDate(2031, 3, 4), QTime(5, 6, 0));
    sent.ExpiredTime = EncodeDateTime(QDate(2031, 3, 4), QTime(5, 16, 0));
    sent.NoticeCount = 3;
    sent.ScreenCenter = true;
    sent.BlinkIcon = true;
    sent.PlaySound = true;
    sent.SoundFile = QStringLiteral("/not/here.wav");
    const QByteArray text = pv::net::StickerText(sent, QStringLiteral("SAME"));
    ASSERT_TRUE(text.contains("\r\nNoteText=")) << text.constData();

    EXPECT_EQ(Exchange(WireLine(pv::net::IdentificationLine(QStringLiteral("desk"), QStringLiteral("ann")))
                           + WireLine("SHOWSTICKER!") + WireLine("SAME") + WireBlock(pv::PackBytes(text))
                           + WireLine("ATTACHMENTS!") + WireLine("FILE!") + WireU32(3) + WireLine("a.txt")
                           + WireU32(0x58210000) + WireBlock("abc") + WireLine("NOFILES!"),
                       10),
              Replies(10));
    ASSERT_EQ(form->Board().StickerList().size(), 1);
    const TfrmStick *parsed = form->Board().StickerList()[0];
    EXPECT_EQ(parsed->ID, QStringLiteral("SAME"));
    EXPECT_EQ(parsed->Note(), sent.Note);
    EXPECT_TRUE(DocumentEntries().filter(QStringLiteral(".pvn")).isEmpty());

    // The same text as the receiver stores it, made into a note the old way
    // (read and parsed on this thread), with a copy of the attachment.
    const QString pvn = DocumentsDataFolder + QStringLiteral("SAME_2.pvn");
    WriteFile(pvn, pv::net::DropKeys(text, {QStringLiteral("ID"), QStringLiteral("RemoteIP")}) + "ID=SAME_2\r\n"
                       + "RemoteIP=" + parsed->RemoteIP().toUtf8());
    QDir().mkpath(DocumentsDataFolder + QStringLiteral("SAME_2"));
    WriteFile(DocumentsDataFolder + QStringLiteral("SAME_2/a.txt"), "abc");
    ASSERT_TRUE(form->Network().ShowReceivedSticker(pvn));
    EXPECT_FALSE(QFileInfo::exists(pvn));
    ASSERT_EQ(form->Board().StickerList().size(), 2);
    const TfrmStick *read = form->Board().StickerList()[1];

    EXPECT_EQ(read->Note(), parsed->Note());
    EXPECT_EQ(read->Label1->text(), parsed->Label1->text());
    EXPECT_EQ(read->ColorIndex, parsed->ColorIndex);
    EXPECT_EQ(read->ColorIndex, 120);
    EXPECT_EQ(read->pos(), parsed->pos());
    EXPECT_EQ(read->FormStatus, parsed->FormStatus);
    EXPECT_EQ(read->PosStatus, parsed->PosStatus);
    EXPECT_EQ(read->isVisible(), parsed->isVisible());
    EXPECT_EQ(read->AlphaBlend(), parsed->AlphaBlend());
    EXPECT_EQ(read->AlarmEnabled, parsed->AlarmEnabled);
    EXPECT_TRUE(parsed->AlarmEnabled);
    EXPECT_EQ(read->AlarmTime, parsed->AlarmTime);
    EXPECT_EQ(parsed->AlarmTime, sent.AlarmTime);
    EXPECT_EQ(read->ExpiredTime, parsed->ExpiredTime);
    EXPECT_EQ(read->NoticeCount, parsed->NoticeCount);
    EXPECT_EQ(read->ScreenCenter, parsed->ScreenCenter);
    EXPECT_EQ(read->BlinkIcon, parsed->BlinkIcon);
    EXPECT_EQ(read->PlaySound, parsed->PlaySound);
    // A sound path that is not here plays the shipped chime, either way.
    EXPECT_EQ(read->SoundFile, parsed->SoundFile);
    EXPECT_EQ(parsed->SoundFile, pv::NetworkController::NotifyWavPath());
    EXPECT_EQ(read->RemoteIP(), parsed->RemoteIP());
    EXPECT_EQ(read->FromUser(), parsed->FromUser());
    EXPECT_EQ(parsed->FromUser(), QStringLiteral("From ann"));
    ASSERT_TRUE(parsed->AttachmentNames && read->AttachmentNames);
    EXPECT_EQ(*parsed->AttachmentNames, QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(*read->AttachmentNames, *parsed->AttachmentNames);
    EXPECT_EQ(ReadFile(DocumentsDataFolder + QStringLiteral("SAME/a.txt")), QByteArray("abc"));

    // Both are stored alike and come back alike after a restart.
    ASSERT_TRUE(form->SaveNotes(false));
    form.reset();
    TfrmStickerMain again;
    ASSERT_EQ(again.Board().StickerList().size(), 2);
    EXPECT_EQ(again.Board().StickerList()[0]->Note(), sent.Note);
    EXPECT_EQ(again.Board().StickerList()[1]->Note(), sent.Note);
}

// ---- A .pvn left over from a killed program ---------------------------------------

TEST(ReceivingServerStartUp, AReceivedFileLeftOverIsRemovedAndItsIDIsFreeAgain)
{
    ChooseDataFolders();
    RemoveDocuments();
    WriteFile(DocumentsDataFolder + QStringLiteral("LEFT.pvn"), NoteText("n", 0, "LEFT") + "RemoteIP=127.0.0.1");
    WriteFile(IniPath, "[Configuration]\nNetworkEnabled=1\nIncomingConnections=1\nAllowAttachments=1\n"
                       "ListenAddress=127.0.0.2\nDefaultPort=0\nExitProc=0\n");
    {
        TfrmStickerMain form;
        EXPECT_FALSE(QFileInfo::exists(DocumentsDataFolder + QStringLiteral("LEFT.pvn")));
        EXPECT_TRUE(form.Board().StickerList().isEmpty());
        ASSERT_TRUE(form.Network().IdTCPServer && form.Network().IdTCPServer->IsListening());
        const quint16 p = form.Network().IdTCPServer->Port();
        const QByteArray bytes = NoteConversation("LEFT", NoteText("again", 0, "LEFT"));
        EXPECT_EQ(RunBeside<QByteArray>([p, bytes] { return RawExchange(QStringLiteral("127.0.0.2"), p, bytes, 5); }),
                  Replies(5));
        ASSERT_TRUE(WaitUntil([&] { return form.Board().StickerList().size() == 1; }));
        EXPECT_EQ(form.Board().StickerList()[0]->ID, QStringLiteral("LEFT"));
        EXPECT_EQ(form.Board().StickerList()[0]->Note(), QStringLiteral("again"));
    }
    RemoveDocuments();
    QFile::remove(IniPath);
}

// ---- Notes around the store's bound ------------------------------------------------

namespace {

// The longest text of `unit` repeated that the note store keeps whole.
qsizetype LongestKept(const QString &unit)
{
    qsizetype low = 0;
    qsizetype high = 2 * 1024 * 1024;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (pv::NoteFitsStore(unit.repeated(middle)))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

} // namespace

TEST_F(ReceivingServerTest, NotesAroundTheStoresBoundAreRefusedOrComeBackWhole)
{
    struct Case
    {
        const char *name;
        QString unit;     // the note is this, repeated
        QByteArray wire;  // how one unit goes on the wire
    };
    const Case cases[] = {
        {"ascii", QStringLiteral("a"), "a"},
        {"two-byte letters", QStringLiteral("\u00e9"), "\xc3\xa9"},
        {"line breaks", QStringLiteral("ab\n"), "ab^^"},
    };
    int made = 0;
    QStringList kept;
    for (const Case &c : cases) {
        const qsizetype longest = LongestKept(c.unit);
        ASSERT_GT(longest, 1000) << c.name;
        for (const qsizetype units : {longest, longest + 1}) {
            const QByteArray id = QByteArray("B") + QByteArray::number(made) + "_" + QByteArray::number(units);
            const QByteArray replies = Exchange(NoteConversation(id, NoteText(c.wire.repeated(units), 0, id)), 5);
            if (units > longest) {
                // Refused at the sticker block, nothing stored.
                EXPECT_EQ(replies.left(17), QByteArray("OK!\r\nOK!\r\nOK!\r\nER")) << c.name;
                continue;
            }
            EXPECT_EQ(replies, Replies(5)) << c.name << " " << units;
            ++made;
            kept << c.unit.repeated(units);
        }
    }
    ASSERT_EQ(form->Board().StickerList().size(), made);
    EXPECT_TRUE(DocumentEntries().filter(QStringLiteral(".pvn")).isEmpty());

    // What the hand-over of the longest one-line note costs the
    // user-interface thread, the window painted once (a figure, not a test).
    const QString pvn = DocumentsDataFolder + QStringLiteral("LONG.pvn");
    WriteFile(pvn, NoteText(QByteArray(LongestKept(QStringLiteral("a")), 'a'), 0, "LONG")
                       + "RemoteIP=127.0.0.1");
    QElapsedTimer handOver;
    handOver.start();
    ASSERT_TRUE(form->Network().ShowReceivedSticker(pvn));
    form->Board().StickerList().last()->grab();
    std::printf("[ figures  ] hand-over of a %lld-byte one-line note, window painted: %lld ms\n",
                qint64(LongestKept(QStringLiteral("a"))), handOver.elapsed());
    kept << QString(LongestKept(QStringLiteral("a")), QLatin1Char('a'));

    // After a restart each note is back, character for character.
    ASSERT_TRUE(form->SaveNotes(false));
    form.reset();
    TfrmStickerMain again;
    ASSERT_EQ(again.Board().StickerList().size(), kept.size());
    for (int i = 0; i < kept.size(); ++i) {
        const QString back = QString(again.Board().StickerList()[i]->Note()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_TRUE(back == kept[i]) << i << ": " << back.size() << " characters instead of " << kept[i].size();
    }
}

// ---- The hand-over of a long note ---------------------------------------------------

namespace {

// The longest this thread went without running its events while `work`
// ran beside it: a zero timer notes every turn of the event loop.
qint64 LongestStall(const std::function<void()> &work, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start(0);
    std::thread beside(work);
    WaitUntil(done, 30000);
    // A last turn or two, so that a window made at the end is painted.
    WaitUntil([&clock, end = clock.elapsed() + 100] { return clock.elapsed() > end; });
    beside.join();
    return longest;
}

} // namespace

// Figures, not a test of speed: what the longest one-line note the store
// keeps costs the user-interface thread, read and made into a window on it
// as before, and through the server, which reads and parses on the
// connection's thread.
TEST_F(ReceivingServerTest, HandOverOfTheLongestOneLineNoteFigures)
{
    const qsizetype longest = LongestKept(QStringLiteral("a"));
    const QString pvn = DocumentsDataFolder + QStringLiteral("LONG.pvn");
    WriteFile(pvn, NoteText(QByteArray(longest, 'a'), 0, "LONG") + "RemoteIP=127.0.0.1");
    // The first window of a program pays for fonts and pictures once.
    Restore(QStringLiteral("warm"))->grab();
    QElapsedTimer clock;
    clock.start();
    const std::optional<pv::net::ReceivedNote> note =
        pv::NetworkController::ReadReceivedNote(pvn, pv::NetworkController::NotifyWavPath());
    const qint64 readMs = clock.restart();
    ASSERT_TRUE(note);
    ASSERT_TRUE(form->Network().ShowReceivedNote(*note));
    form->Board().StickerList().last()->grab();
    const qint64 windowMs = clock.restart();
    ASSERT_TRUE(form->Network().ShowReceivedSticker(pvn));
    form->Board().StickerList().last()->grab();
    const qint64 bothMs = clock.elapsed();

    // Through the server: an ordinary note for comparison, then the long one.
    const quint16 p = port;
    const auto stallWhileReceiving = [&](const QByteArray &id, const QByteArray &note) {
        const QByteArray conversation = NoteConversation(id, NoteText(note, 0, id));
        const qsizetype count = form->Board().StickerList().size() + 1;
        QByteArray replies;
        const qint64 stall = LongestStall(
            [&] { replies = RawExchange(QStringLiteral("127.0.0.2"), p, conversation, 5); },
            [&] { return form->Board().StickerList().size() == count && form->Network().IdTCPServer->ActiveConnections() == 0; });
        EXPECT_EQ(replies, Replies(5));
        EXPECT_EQ(form->Board().StickerList().size(), count);
        EXPECT_EQ(form->Board().StickerList().last()->Note().size(), note.size());
        return stall;
    };
    const qint64 shortStall = stallWhileReceiving("SHORT", "a short note");
    const qint64 longStall = stallWhileReceiving("LONG2", QByteArray(longest, 'a'));
    std::printf("[ figures  ] %lld-byte one-line note: reading and parsing %lld ms, window made and painted "
                "%lld ms, both on this thread (as before) %lld ms; through the server this thread's longest "
                "stall was %lld ms (%lld ms for a short note)\n",
                qint64(longest), readMs, windowMs, bothMs, longStall, shortStall);
}

// ---- Killed in the middle of an attachment -------------------------------------------

TEST(ReceivingServerKilled, MidAttachmentLeavesNothingAfterTheNextStart)
{
    ChooseDataFolders();
    RemoveDocuments();
    QProcess host;
    host.start(QStringLiteral(PV_RECEIVER_HOST), {DocumentsDataFolder});
    ASSERT_TRUE(host.waitForStarted(5000));
    ASSERT_TRUE(host.waitForReadyRead(10000));
    const quint16 port = quint16(host.readLine().trimmed().toUInt());
    ASSERT_NE(port, 0);

    // Half of a 1 MB attachment, then the program is killed.
    const QByteArray head = NoteConversation("KILL1", NoteText("n", 0, "KILL1"), false) + WireLine("ATTACHMENTS!")
                            + WireLine("FILE!") + WireU32(1000000) + WireLine("big.bin") + WireU32(0x58210000)
                            + WireU32(1000000) + QByteArray(500000, 'b');
    const int fd = ConnectFrom("127.0.0.1", "127.0.0.2", port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, head));
    const QString partial = DocumentsDataFolder + pv::net::StagingFolderName + QStringLiteral("/KILL1/big.bin");
    // The file's last few kilobytes may still sit in the writer's buffer
    // (up to 16 KB) when it is killed; most of the half is on disk by then.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(partial).size() >= 400000; }));
    EXPECT_TRUE(QFileInfo::exists(DocumentsDataFolder + QStringLiteral("KILL1.pvn")));
    host.kill();
    host.waitForFinished(5000);
    ::close(fd);

    // The next start removes what the conversation left.
    WriteFile(IniPath, "[Configuration]\nNetworkEnabled=1\nIncomingConnections=1\nAllowAttachments=1\n"
                       "ListenAddress=127.0.0.2\nDefaultPort=0\nExitProc=0\n");
    {
        TfrmStickerMain form;
        const QStringList left = QDir(DocumentsDataFolder)
                                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(',')).toStdString();

        // The same ID arriving again is stored under its own name.
        ASSERT_TRUE(form.Network().IdTCPServer && form.Network().IdTCPServer->IsListening());
        const quint16 p = form.Network().IdTCPServer->Port();
        const QByteArray again = NoteConversation("KILL1", NoteText("n", 0, "KILL1"), false)
                                 + WireLine("ATTACHMENTS!") + WireLine("FILE!") + WireU32(3) + WireLine("big.bin")
                                 + WireU32(0x58210000) + WireBlock("abc") + WireLine("NOFILES!");
        EXPECT_EQ(RunBeside<QByteArray>([p, again] { return RawExchange(QStringLiteral("127.0.0.2"), p, again, 10); }),
                  Replies(10));
        ASSERT_TRUE(WaitUntil([&] { return form.Board().StickerList().size() == 1; }));
        EXPECT_EQ(form.Board().StickerList()[0]->ID, QStringLiteral("KILL1"));
        EXPECT_EQ(ReadFile(DocumentsDataFolder + QStringLiteral("KILL1/big.bin")), QByteArray("abc"));
        EXPECT_FALSE(QFileInfo::exists(DocumentsDataFolder + pv::net::StagingFolderName));
    }
    RemoveDocuments();
    QFile::remove(IniPath);
}

// ---- A recipient that streams back while the sender writes -------------------------------

TEST(HostileRecipient, StreamingBackWhileTheSenderWritesKeepsTheSendersMemoryBounded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.path() + QStringLiteral("/source/");
    QDir().mkpath(source);
    WriteFile(source + QStringLiteral("big.bin"), QByteArray(48 * MiB, 'q'));

    // The recipient: "OK!" to everything up to the file's bytes, then it
    // streams lines back as fast as it can, and drains what comes in.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.5", &at.sin_addr);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t size = sizeof at;
    getsockname(listener, reinterpret_cast<sockaddr *>(&at), &size);
    const quint16 port = ntohs(at.sin_port);

    std::atomic<qint64> streamed{0};
    std::atomic_bool done{false};
    std::thread recipient([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        const timeval limit{0, 200000};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        // Ident, SHOWSTICKER!, ID, block, ATTACHMENTS!, FILE!, size, name, time:
        // a reply after each, found by counting line ends and numbers.
        QByteArray in;
        const auto need = [&](qsizetype bytes) {
            char buffer[4096];
            while (in.size() < bytes && !done) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n == 0)
                    return false;
                if (n > 0)
                    in.append(buffer, n);
            }
            return in.size() >= bytes;
        };
        const auto line = [&] {
            while (!in.contains('\n'))
                if (!need(in.size() + 1))
                    return false;
            in.remove(0, in.indexOf('\n') + 1);
            return SendAll(fd, "OK!\r\n");
        };
        const auto number = [&](bool reply) {
            if (!need(4))
                return quint32(0);
            const quint32 value = (quint32(uchar(in[0])) << 24) | (quint32(uchar(in[1])) << 16)
                                  | (quint32(uchar(in[2])) << 8) | quint32(uchar(in[3]));
            in.remove(0, 4);
            if (reply)
                SendAll(fd, "OK!\r\n");
            return value;
        };
        bool ok = line() && line() && line();
        if (ok) {
            const quint32 block = number(false);
            ok = need(block);
            in.remove(0, block);
            ok = ok && SendAll(fd, "OK!\r\n") && line() && line();
            number(true);
            ok = ok && line();
            number(true);
        }
        std::thread drain([&] {
            char buffer[65536];
            while (!done && ::recv(fd, buffer, sizeof buffer, 0) != 0) {
            }
        });
        const QByteArray back = QByteArray(8000, 'w') + "\r\n";
        while (ok && !done && streamed < 512 * MiB) {
            const ssize_t n = ::send(fd, back.constData(), size_t(back.size()), MSG_NOSIGNAL);
            if (n > 0)
                streamed += n;
            else if (errno != EAGAIN)
                break;
        }
        drain.join();
        ::close(fd);
    });

    pv::net::OutgoingSticker sticker;
    sticker.FromUser = QStringLiteral("ann");
    sticker.FromPC = QStringLiteral("desk");
    sticker.Note = QStringLiteral("n");
    sticker.AttachmentFolder = source;
    sticker.HasAttachments = true;
    pv::net::SendOptions options;
    options.Port = port;
    options.Limits = pv::net::Timeouts{3000, 3000, 3000};
    PeakGrowth growth;
    QElapsedTimer clock;
    clock.start();
    const pv::net::SendResult result = pv::net::SendOverSocket(QStringLiteral("127.0.0.5"), options, sticker, Now());
    const qint64 grown = growth.Stop();
    done = true;
    recipient.join();
    ::close(listener);
    std::printf("[ figures  ] sender: 48 MB written while %lld MB were streamed back, peak growth %.1f MB, %.1f s\n",
                streamed.load() / MiB, double(grown) / MiB, clock.elapsed() / 1000.0);
    // The garbage after the file is not "OK!": the file counts as sent, and the
    // conversation ends as a success.
    EXPECT_TRUE(result.Success) << result.Text.toStdString();
    EXPECT_LT(grown, 40 * MiB);
}
