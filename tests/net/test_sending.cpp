// Sending: the sender against the real receiver for every way a conversation
// can end, what of a sticker window goes on the wire, the recipient history,
// and the socket with its bound address, time-outs and cancellation.
#include "support/MemoryChannel.h"

#include "core/DateTime.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/PackedStream.h"
#include "net/Sending.h"
#include "sticker/StickForm.h"
#include "sticker/StickerHost.h"
#include "sticker/WindowEffects.h"
#include "support/FakeStickerContext.h"
#include "support/ProgramStateGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <future>
#include <ostream>
#include <thread>

// gtest looks for PrintTo in the namespace of the type it prints, so this has to stay global
// beside QString; inside the unnamed namespace below a failed comparison would not find it.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pv::net;
using namespace pv::net::test;

namespace {

// A fixed moment makes the IDs in the expectations predictable, because the date and time down to
// the second become part of them.
TDateTime Moment(int y, int mo, int d, int h, int mi, int s)
{
    return EncodeDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// The ASSERT macros need a void function, and a failure leaves only this helper: the calling test
// runs on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as an empty array, so a missing file and an empty one look
// alike to the caller.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// ---- The sender against the real receiver ----------------------------------------------

namespace {

// What a receiver does differently in one case.
struct ReceiverSide
{
    // The cases fill these flags by position, as in {true, true, false, true} for
    // unwritableFolder, so a new flag belongs at the end. The defaults describe a receiver that
    // takes everything.
    bool admit = true;
    bool allowAttachments = true;
    bool noFreeID = false;       // ClaimID finds no name
    bool unwritableFolder = false; // the .pvn file cannot be written
    bool breakAfterAdmit = false; // the connection breaks during the conversation
};

struct Conversation
{
    SendResult result;
    // The text is read while the hand-over runs, since the file is removed right after it.
    QList<QByteArray> handedOver;
    // Names found in the folder of the sticker's ID; the list stays empty when that folder was not
    // created.
    QStringList storedFiles;
};

class SenderAgainstReceiver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Ends in a slash because file names are appended to it directly.
        source = dir.path() + QStringLiteral("/source/");
        QDir().mkpath(source);
        sticker.FromUser = QStringLiteral("ann");
        sticker.FromPC = QStringLiteral("desk");
        // The line break is there on purpose: the received text must show it as "^^".
        sticker.Note = QStringLiteral("hello\nthere");
        // The colour index appears in the ID, directly after the sender's address.
        sticker.ColorIndex = 7;
        sticker.AttachmentFolder = source;
    }

    void AddAttachment(const QString &name, const QByteArray &plain)
    {
        // Attachments lie packed in the sticker's folder. The packed bytes travel as they are,
        // which is why the tests can compare source and stored file directly.
        WriteBytes(source + name, pv::PackBytes(plain));
        // The flag is set by hand, because an OutgoingSticker built here has no window from which
        // it could be derived.
        sticker.HasAttachments = true;
    }

    // Plays one whole conversation: the real receiver on a second thread, the real sender on this
    // one, joined by the pipe. The hooks hold references to locals, so the thread has to be joined
    // before this method returns.
    Conversation Run(const ReceiverSide &side)
    {
        Conversation out;
        PipePair pipe;
        ReceiverHooks hooks;
        hooks.Folder = dir.path() + (side.unwritableFolder ? QStringLiteral("/missing/inbox/")
                                                            : QStringLiteral("/inbox/"));
        // The parent folder "missing" is not created either, so the receiver's attempt to write
        // its file there fails.
        if (!side.unwritableFolder)
            QDir().mkpath(hooks.Folder);
        // The address becomes the front of the ID, with underscores for dots.
        hooks.PeerAddress = QStringLiteral("10.1.2.3");
        hooks.Admit = [&](const Identity &who, const QString &) -> std::optional<ReceiverSettings> {
            // Names arrive in capitals: "desk" was set in SetUp and "DESK" is what the receiver is
            // shown.
            EXPECT_EQ(who.ComputerName, QStringLiteral("DESK"));
            EXPECT_EQ(who.UserName, QStringLiteral("ANN"));
            // By now the identity has come through but no answer has gone out, so the sender is
            // left waiting on a pipe that closes under it.
            if (side.breakAfterAdmit)
                pipe.receiver.Close();
            // No settings means refusal, and the sender then ends with AccessDeniedText.
            if (!side.admit)
                return std::nullopt;
            return ReceiverSettings{side.allowAttachments, 10, 500};
        };
        // An empty name tells the receiver that no ID could be had; otherwise the proposed ID is
        // accepted unchanged.
        hooks.ClaimID = [&](const QString &id) { return side.noFreeID ? QString() : id; };
        // Runs on the receiver's thread. The list needs no lock because it is read only after the
        // join.
        hooks.HandOver = [&](const QString &path) {
            out.handedOver.append(ReadBytes(path));
            QFile::remove(path);
            return true;
        };
        std::thread receiver([&] { RunReceiver(pipe.receiver, hooks); });
        out.result = RunSender(pipe.sender, sticker, Moment(2024, 12, 14, 17, 14, 5));
        // Closing this end releases a receiver that is still waiting for more data; without it the
        // join below could wait for good.
        pipe.sender.Close();
        receiver.join();
        const QString stored = hooks.Folder + QStringLiteral("10_1_2_3_7141224171405");
        out.storedFiles = QDir(stored).entryList(QDir::Files, QDir::Name);
        return out;
    }

    QTemporaryDir dir;
    QString source;
    OutgoingSticker sticker;
};

} // namespace

// Each row is one ending, checked from both sides: what the sender reports, and what the receiver
// handed over and stored.
TEST_F(SenderAgainstReceiver, EveryWayAConversationEnds)
{
    struct Case
    {
        const char *name;
        ReceiverSide side;
        // Whether the sticker offers two attachments in this case.
        bool withFiles;
        bool success;
        // The exact text of the result; the two refusals after admission, of the ID and of the
        // sticker block, leave it empty.
        QString text;
        int handedOver;
        int filesStored;
    };
    // The note about refused attachments is expected only when there were files to refuse: with
    // the same receiver and no files the text is plain TransferredText.
    const QList<Case> cases = {
        {"sent with its files", {}, true, true, TransferredText, 1, 2},
        {"sent, no files to offer", {}, false, true, TransferredText, 1, 0},
        {"attachments refused", {true, false}, true, true, TransferredText + AttachmentsRefusedText, 1, 0},
        {"attachments refused, none to send", {true, false}, false, true, TransferredText, 1, 0},
        {"sender refused", {false}, true, false, AccessDeniedText, 0, 0},
        {"ID refused", {true, true, true}, true, false, QString(), 0, 0},
        {"sticker block refused", {true, true, false, true}, true, false, QString(), 0, 0},
        {"connection broken", {true, true, false, false, true}, true, false, QStringLiteral("The pipe was closed"), 0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sends at the same moment and so under the same ID. Files left by the case
        // before would land in the same folder and be counted again.
        QDir(source).removeRecursively();
        QDir(dir.path() + QStringLiteral("/inbox")).removeRecursively();
        QDir().mkpath(source);
        // The sticker belongs to the fixture and keeps its flag from the previous row, while its
        // files were just removed.
        sticker.HasAttachments = false;
        if (c.withFiles) {
            AddAttachment(QStringLiteral("a.txt"), QByteArray(4000, 'a'));
            AddAttachment(QStringLiteral("b.bin"), "second");
        }
        const Conversation done = Run(c.side);
        EXPECT_EQ(done.result.Success, c.success);
        EXPECT_EQ(done.result.Text, c.text);
        EXPECT_EQ(done.handedOver.size(), c.handedOver);
        EXPECT_EQ(done.storedFiles.size(), c.filesStored);
        // Equal packed bytes show that the files were stored as sent, neither unpacked nor packed
        // a second time.
        if (c.filesStored == 2) {
            const QString stored = dir.path() + QStringLiteral("/inbox/10_1_2_3_7141224171405/");
            EXPECT_EQ(ReadBytes(stored + QStringLiteral("a.txt")), ReadBytes(source + QStringLiteral("a.txt")));
            EXPECT_EQ(ReadBytes(stored + QStringLiteral("b.bin")), ReadBytes(source + QStringLiteral("b.bin")));
        }
        // Refused and broken conversations hand nothing over, and first() must not be called on an
        // empty list.
        if (!done.handedOver.isEmpty()) {
            const StickerValues values(done.handedOver.first());
            EXPECT_EQ(values.Value(QStringLiteral("Note")), QStringLiteral("hello^^there"));
            EXPECT_EQ(values.Value(QStringLiteral("ID")), QStringLiteral("10_1_2_3_7141224171405"));
        }
    }
}

// Checks the order and the sums of the progress reports: file 0 stands for the note, 1 and 2 for
// the attachments.
TEST_F(SenderAgainstReceiver, TheObserverFollowsTheNoteAndEachFile)
{
    AddAttachment(QStringLiteral("a.txt"), QByteArray(200000, 'a'));
    AddAttachment(QStringLiteral("b.bin"), "second");
    // The total counts the packed sizes on disk, not the 200000 plain bytes that went into a.txt.
    const qint64 total = QFileInfo(source + QStringLiteral("a.txt")).size() + QFileInfo(source + QStringLiteral("b.bin")).size();
    QList<SendProgress> heard;
    PipePair pipe;
    ReceiverHooks hooks;
    hooks.Folder = dir.path() + QStringLiteral("/inbox/");
    QDir().mkpath(hooks.Folder);
    hooks.Admit = [](const Identity &, const QString &) {
        return std::optional<ReceiverSettings>(ReceiverSettings{true, 10, 500});
    };
    // The text is of no interest here, so the file is just removed, and success is reported if
    // that worked.
    hooks.HandOver = [](const QString &path) { return QFile::remove(path); };
    std::thread receiver([&] { RunReceiver(pipe.receiver, hooks); });
    const SendResult result = RunSender(pipe.sender, sticker, Moment(2024, 12, 14, 17, 14, 5),
                                        [&heard](const SendProgress &p) { heard.append(p); });
    pipe.sender.Close();
    receiver.join();
    // Asserted only after the join: a failing ASSERT returns at once, and destroying a thread that
    // is still joinable ends the whole program.
    ASSERT_TRUE(result.Success);
    // At least one report each for the note and the two files.
    ASSERT_GE(heard.size(), 3);
    // The note first, then each file in turn, the bytes growing to the total.
    EXPECT_EQ(heard.first().File, 0);
    EXPECT_EQ(heard.first().Files, 2);
    EXPECT_EQ(heard.first().Total, total);
    QList<int> files;
    qint64 sent = 0;
    for (const SendProgress &p : heard) {
        // Runs of the same number shrink to one entry, so 0, 1, 1, 2 becomes 0, 1, 2. A step back
        // to an earlier file would add an entry and fail the comparison below.
        if (files.isEmpty() || files.last() != p.File)
            files.append(p.File);
        // Equal values are allowed, since a report need not follow new bytes.
        EXPECT_GE(p.Sent, sent);
        sent = p.Sent;
    }
    EXPECT_EQ(files, (QList<int>{0, 1, 2}));
    EXPECT_EQ(heard.last().Sent, total);
}

// ---- What of a sticker window is sent ---------------------------------------------------

namespace {

// Builds real sticker windows and checks the text made from them, without any connection.
class StickerOnTheWire : public ::testing::Test
{
protected:
    // Every program-wide value the test changes comes back when it ends.
    pv::test::ProgramStateGuard m_state;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // This switch and the folder below are program-wide, so they are set before a test creates
        // its first sticker.
        pv::SetAnimationsEnabled(false);
        DocumentsDataFolder = dir.path() + QStringLiteral("/docs/");
        QDir().mkpath(DocumentsDataFolder);
    }
    void TearDown() override
    {
        m_stickers.DeleteStickers();
        // Objects passed to deleteLater wait for an event loop, which these tests do not run;
        // sending the events here destroys them before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The ID agrees with the other values: 85 is the colour, 010224 the day and 100000 the time of
    // creation.
    TfrmStick *Sticker(int posStatus, const TAlarmRecord &alarm = TAlarmRecord())
    {
        return RestoreSticker(m_stickers, {.Note = QStringLiteral("first\r\nsecond"), .PosStatus = posStatus, .Left = 100,
                               .Top = 50, .Created = QStringLiteral("1/2/2024 10:00"), .ColorIndex = 85,
                               .ID = QStringLiteral("85010224100000"), .Alarm = alarm, .ExpIndex = 2});
    }

    pv::test::FakeStickerContext m_stickers;
    QTemporaryDir dir;
};

} // namespace

TEST_F(StickerOnTheWire, TextOfANewSlidStickerSentHidden)
{
    // Position status 2 moves the window away from x = 100, yet Left=100 is expected on the wire:
    // the place it was given travels, not where it stands now.
    TfrmStick *s = Sticker(2);
    ASSERT_NE(s->x(), 100) << "a slid sticker leaves its place";
    // The window's own 0 is not what travels; the expected text has FormStatus=1.
    s->FormStatus = 0;
    const OutgoingSticker o = OutgoingStickerOf(*s, QStringLiteral("ann"), QStringLiteral("desk"), true);
    // Comparing the whole text pins the order of the lines, the CRLF endings and the absence of
    // alarm lines when no alarm is set. The CRLF inside the note becomes a single "^^".
    EXPECT_EQ(StickerText(o, QStringLiteral("ID9")),
              QByteArray("FromUser=ann\r\nFromPC=desk\r\nNote=first^^second\r\nFormStatus=1\r\nPosStatus=2\r\n"
                         "VisibleStatus=1\r\nLeft=100\r\nTop=50\r\nCreated=")
                  + s->Created().toUtf8() + "\r\nColorIndex=85\r\nAlphaBlend=1\r\nID=ID9\r\n");
    // The folder is named after the sticker's own ID, not after the ID9 under which the text is
    // sent.
    EXPECT_EQ(o.AttachmentFolder, DocumentsDataFolder + QStringLiteral("85010224100000/"));
    EXPECT_FALSE(o.HasAttachments);

    // The last argument alone differs from the call above: true gave VisibleStatus=1, false gives
    // 0.
    const OutgoingSticker shown = OutgoingStickerOf(*s, QStringLiteral("ann"), QStringLiteral("desk"), false);
    EXPECT_TRUE(StickerText(shown, QStringLiteral("ID9")).contains("\r\nVisibleStatus=0\r\n"));
}

TEST_F(StickerOnTheWire, AlarmLinesAndTheSoundOnlyWhenItPlays)
{
    TAlarmRecord alarm;
    alarm.AlarmEnabled = true;
    alarm.AlarmTime = Moment(2030, 1, 2, 3, 4, 5);
    alarm.ExpiredTime = Moment(2030, 1, 2, 4, 4, 5);
    alarm.NoticeCount = 3;
    // Set although PlaySound is still off, so the first text has to leave out a file name that is
    // there.
    alarm.SoundFile = QStringLiteral("/sounds/bell.wav");
    alarm.ScreenCenter = true;
    TfrmStick *s = Sticker(1, alarm);
    EXPECT_EQ(s->x(), 100);

    const QByteArray silent =
        StickerText(OutgoingStickerOf(*s, QStringLiteral("ann"), QStringLiteral("desk"), false), QStringLiteral("I"));
    EXPECT_TRUE(silent.contains("Left=100\r\n"));
    EXPECT_TRUE(silent.contains("AlphaBlend=1\r\nAlarmEnabled=1\r\nAlarmDate="));
    // One unbroken run of lines, which proves that nothing stands between ExpIndex and
    // ScreenCenter.
    EXPECT_TRUE(silent.contains("\r\nNoticeCount=3\r\nExpIndex=2\r\nScreenCenter=1\r\nID=I\r\n")) << silent.toStdString();
    EXPECT_FALSE(silent.contains("SoundFile"));

    s->PlaySound = true;
    const QByteArray loud =
        StickerText(OutgoingStickerOf(*s, QStringLiteral("ann"), QStringLiteral("desk"), false), QStringLiteral("I"));
    // With the sound on, its line goes between ExpIndex and ScreenCenter and the others keep their
    // places.
    EXPECT_TRUE(loud.contains("\r\nExpIndex=2\r\nSoundFile=/sounds/bell.wav\r\nScreenCenter=1\r\nID=I\r\n"));

    // What travels as one line stays one line.
    s->SoundFile = QStringLiteral("/odd\r\nVisibleStatus=1.wav");
    const QByteArray odd = StickerText(OutgoingStickerOf(*s, QStringLiteral("a\nb"), QStringLiteral("desk"), false),
                                       QStringLiteral("I"));
    // The line break is dropped and the rest joined, so the planted VisibleStatus stays part of
    // the file name instead of becoming a line of its own.
    EXPECT_TRUE(odd.contains("\r\nSoundFile=/oddVisibleStatus=1.wav\r\n"));
    // In a user name the break vanishes; only the note has breaks turned into "^^".
    EXPECT_TRUE(odd.startsWith("FromUser=ab\r\n"));
    EXPECT_EQ(odd.count("VisibleStatus=0\r\n"), 1);
}

// The flag follows the list of names, not the disk: x.txt is never created in the attachment
// folder.
TEST_F(StickerOnTheWire, AttachmentsAreThoseOfTheSticker)
{
    TfrmStick *s = Sticker(1);
    s->AttachmentNames = QStringList{QStringLiteral("x.txt")};
    EXPECT_TRUE(OutgoingStickerOf(*s, QString(), QString(), false).HasAttachments);
    s->AttachmentNames = QStringList();
    EXPECT_FALSE(OutgoingStickerOf(*s, QString(), QString(), false).HasAttachments);
}

// ---- Recipient history -----------------------------------------------------------------

TEST(RecipientHistory, UpdatedAfterASuccessfulSend)
{
    // A list exactly at the limit, host0 being the newest entry and the last one the oldest.
    QStringList full;
    for (int i = 0; i < MaxRecipients; ++i)
        full.append(QStringLiteral("host%1").arg(i));
    struct Case
    {
        const char *name;
        QStringList before;
        QString host;
        QStringList after;
    };
    // Newest first, at most MaxRecipients entries. A listed host moves up and keeps its stored
    // spelling: "DESK" brings "Desk" to the top. The host20 row describes a pure move when host20
    // is the last entry, because host0 to the one before it then follow unchanged.
    const QList<Case> cases = {
        {"first one", {}, QStringLiteral("a"), {QStringLiteral("a")}},
        {"third moves to the top",
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
         QStringLiteral("c"),
         {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}},
        {"letter case ignored, the entry kept",
         {QStringLiteral("a"), QStringLiteral("Desk")},
         QStringLiteral("DESK"),
         {QStringLiteral("Desk"), QStringLiteral("a")}},
        {"new one in front", {QStringLiteral("a")}, QStringLiteral("b"), {QStringLiteral("b"), QStringLiteral("a")}},
        {"full: the oldest gives way", full, QStringLiteral("new"),
         QStringList{QStringLiteral("new")} + full.mid(0, MaxRecipients - 1)},
        {"full: a listed one only moves", full, QStringLiteral("host20"),
         QStringList{QStringLiteral("host20")} + full.mid(0, MaxRecipients - 1)},
        {"overfull (edited by hand): back to the limit", full + full, QStringLiteral("new"),
         QStringList{QStringLiteral("new")} + full.mid(0, MaxRecipients - 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithRecipient(c.before, c.host), c.after);
    }
}

TEST(RecipientHistory, ReadInFileOrderWrittenAsPositions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sticker.ini"));
    // The keys are neither numbered in sequence nor of one form, to show that the order in the
    // file counts and not the key. The sections on both sides must survive the rewrite.
    WriteBytes(path, "[Configuration]\nA=1\n[Recipients]\nR5=first\nzz=second\nR0=third\n[Winlist]\nNote0=x\n");
    IniFile ini(path);
    EXPECT_EQ(ReadRecipients(ini), (QStringList{QStringLiteral("first"), QStringLiteral("second"),
                                                QStringLiteral("third")}));

    // The empty entry is not written but still uses up its position, so "c" becomes R2. The old
    // keys R5 and zz must be gone.
    WriteRecipients(ini, {QStringLiteral("a"), QString(), QStringLiteral("c")});
    ASSERT_TRUE(ini.Save());
    // A second object reads the file from disk, so the checks see what was saved and not what the
    // first one holds in memory.
    const IniFile back(path);
    EXPECT_EQ(back.ReadSection(RecipientsSection), (QStringList{QStringLiteral("R0"), QStringLiteral("R2")}));
    EXPECT_EQ(ReadRecipients(back), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(back.ReadString(QStringLiteral("Winlist"), QStringLiteral("Note0"), QString()), QStringLiteral("x"));
    EXPECT_EQ(back.ReadString(QStringLiteral("Configuration"), QStringLiteral("A"), QString()), QStringLiteral("1"));
}

// ---- Over loopback sockets ---------------------------------------------------------------

namespace {

OutgoingSticker PlainSticker()
{
    OutgoingSticker s;
    s.FromUser = QStringLiteral("ann");
    s.FromPC = QStringLiteral("desk");
    s.Note = QStringLiteral("over the wire");
    // This is the 4 after the address in the IDs expected below.
    s.ColorIndex = 4;
    return s;
}

// Short limits keep the time-out tests quick. They show up in the messages: 1500 ms to connect as
// "1.5 seconds", 700 ms for a reply as "0.7 seconds".
SendOptions Quick(quint16 port)
{
    SendOptions o;
    o.Port = port;
    o.Limits = Timeouts{1500, 700, 700};
    return o;
}

// A port on 127.0.0.1 where nothing listens.
quint16 ClosedPort()
{
    // Port 0 lets the system pick a free one. Its number has to be read before close(), as a
    // closed server reports 0.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// SendOverSocket on a thread of its own, as the program runs it: its wait
// for the connection must not serve this thread's server, which would take
// the connection off the full queue.
SendResult SendOffThisThread(const QString &host, const SendOptions &options, const std::atomic_bool *cancel = nullptr)
{
    // get() blocks this thread until the send is over, so the references captured by the lambda
    // stay valid and no events are handled here meanwhile.
    return std::async(std::launch::async, [&] { return SendOverSocket(host, options, PlainSticker(), Now(), cancel); })
        .get();
}

// One connection accepted on `address` and served by the real receiver on
// this side's blocking socket; the peer address it saw comes back.
class LoopbackReceiver
{
public:
    explicit LoopbackReceiver(const QString &address, const QString &folder)
    {
        // The promise carries the port from the thread to the test. It is moved into the lambda,
        // which has to be mutable because set_value changes it.
        std::promise<quint16> listening;
        m_port = listening.get_future();
        m_thread = std::thread([this, address, folder, p = std::move(listening)]() mutable {
            // Server and socket are created and used on this one thread, as Qt's sockets require.
            QTcpServer server;
            if (!server.listen(QHostAddress(address), 0)) {
                // A port of 0 reports the failure; without a value Port() could not return one,
                // and the test would not reach its own check.
                p.set_value(0);
                return;
            }
            // Published only once the server listens, so a client that connects at once finds it,
            // even before the wait below begins.
            p.set_value(server.serverPort());
            // The limit lets the thread end by itself when a test stops before connecting, so the
            // destructor's join cannot hang.
            if (!server.waitForNewConnection(10000))
                return;
            // The socket is also a child of the server. Declared later, it is destroyed first, and
            // the server does not delete it again.
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            peer = DottedAddress(socket->peerAddress());
            SocketChannel channel(*socket, Timeouts{2000, 2000, 2000});
            ReceiverHooks hooks;
            hooks.Folder = folder;
            hooks.PeerAddress = peer;
            hooks.Admit = [](const Identity &, const QString &) {
                return std::optional<ReceiverSettings>(ReceiverSettings{true, 10, 500});
            };
            hooks.HandOver = [this](const QString &path) {
                text = ReadBytes(path);
                QFile::remove(path);
                return true;
            };
            RunReceiver(channel, hooks);
        });
    }
    // Joins after a test that returned early; after Join() the thread is no longer joinable and
    // must not be joined twice.
    ~LoopbackReceiver()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // A future gives its value once, so the port is kept for later calls. The first call waits
    // until the server listens.
    quint16 Port() { return m_cachedPort ? m_cachedPort : (m_cachedPort = m_port.get()); }
    // Needed before peer and text are read, since the thread writes both without a lock.
    void Join() { m_thread.join(); }

    QString peer;
    QByteArray text;

private:
    std::future<quint16> m_port;
    quint16 m_cachedPort = 0;
    std::thread m_thread;
};

// A listening socket whose queue of one is taken: the next connection
// attempt gets no answer at all.
struct FullListenQueue
{
    bool Fill()
    {
        // Takes effect only if set before listen().
        server.setListenBacklogSize(0);
        if (!server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0))
            return false;
        first.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), server.serverPort());
        // The system completes this connection without the server accepting it, and it stays in
        // the queue as long as this thread runs no events.
        return first.waitForConnected(2000);
    }

    QTcpServer server;
    QTcpSocket first;
};

// Raises the flag a while later, as the user's Cancel would.
std::thread CancelAfter(std::atomic_bool &cancel, int ms)
{
    // The thread holds a reference to the flag, so the caller has to join it before the flag goes
    // out of scope.
    return std::thread([&cancel, ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        cancel = true;
    });
}

} // namespace

// Sender and receiver use different loopback addresses, so the peer address can come only from the
// bound one and not from the address dialled.
TEST(SendingOverSockets, BoundToTheListeningAddressThePeerSeesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LoopbackReceiver receiver(QStringLiteral("127.0.0.2"), dir.path() + QLatin1Char('/'));
    ASSERT_NE(receiver.Port(), 0);
    SendOptions options = Quick(receiver.Port());
    options.BindAddress = QStringLiteral("127.0.0.3");
    const SendResult result = SendOverSocket(QStringLiteral("127.0.0.2"), options, PlainSticker(),
                                             Moment(2024, 12, 14, 17, 14, 5));
    receiver.Join();
    EXPECT_TRUE(result.Success) << result.Text.toStdString();
    EXPECT_EQ(result.Text, TransferredText);
    EXPECT_EQ(receiver.peer, QStringLiteral("127.0.0.3"));
    const StickerValues values(receiver.text);
    // The address the receiver saw leads the ID: 127_0_0_3, colour 4, then 141224 and 171405.
    EXPECT_EQ(values.Value(QStringLiteral("ID")), QStringLiteral("127_0_0_3_4141224171405"));
    EXPECT_EQ(values.Value(QStringLiteral("RemoteIP")), QStringLiteral("127.0.0.3"));
    EXPECT_EQ(values.Value(QStringLiteral("Note")), QStringLiteral("over the wire"));
}

TEST(SendingOverSockets, AHostNameIsReachedOverIPv4)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LoopbackReceiver receiver(QStringLiteral("127.0.0.1"), dir.path() + QLatin1Char('/'));
    ASSERT_NE(receiver.Port(), 0);
    const SendResult result = SendOverSocket(QStringLiteral("localhost"), Quick(receiver.Port()), PlainSticker(),
                                             Moment(2024, 12, 14, 17, 14, 5));
    receiver.Join();
    EXPECT_TRUE(result.Success) << result.Text.toStdString();
    EXPECT_EQ(StickerValues(receiver.text).Value(QStringLiteral("ID")), QStringLiteral("127_0_0_1_4141224171405"));
}

TEST(SendingOverSockets, AnAddressThatCannotBeBoundIsReported)
{
    // Nobody listens on this port, so a result about the address rather than a refused connection
    // shows that binding comes first.
    SendOptions options = Quick(ClosedPort());
    options.BindAddress = QStringLiteral("not an address");
    SendResult result = SendOverSocket(QStringLiteral("127.0.0.1"), options, PlainSticker(), Now());
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Text, BindFailedText(QStringLiteral("not an address"), QStringLiteral("not an IP address")));

    // An address of no interface of this machine (documentation range).
    options.BindAddress = QStringLiteral("192.0.2.1");
    result = SendOverSocket(QStringLiteral("127.0.0.1"), options, PlainSticker(), Now());
    EXPECT_FALSE(result.Success);
    // Only the start is compared, as the reason after the colon comes from the system.
    EXPECT_TRUE(result.Text.startsWith(QStringLiteral("Cannot send from the address 192.0.2.1 (ListenAddress): ")))
        << result.Text.toStdString();
}

TEST(SendingOverSockets, NobodyListeningIsReportedAtOnce)
{
    // The refusal itself, not a connection time-out.
    const SendResult result = SendOverSocket(QStringLiteral("127.0.0.1"), Quick(ClosedPort()), PlainSticker(), Now());
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Text, QStringLiteral("Connection refused"));
    // Set when no connection came about; the tests below show that a silent peer and a cancelled
    // wait do not count as such.
    EXPECT_TRUE(result.NotReached);
}

TEST(SendingOverSockets, AHostThatNeverAcceptsTimesOut)
{
    FullListenQueue queue;
    ASSERT_TRUE(queue.Fill());
    QTcpServer &server = queue.server;

    QElapsedTimer clock;
    clock.start();
    // On this thread the wait could let the server take the queued connection and so make room for
    // the new one.
    const SendResult result = SendOffThisThread(QStringLiteral("127.0.0.1"), Quick(server.serverPort()));
    const qint64 took = clock.elapsed();
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Text, QStringLiteral("No connection to 127.0.0.1: it did not answer within 1.5 seconds."));
    EXPECT_TRUE(result.NotReached);
    // A little under the 1500 ms limit to allow for coarse timers; a slow machine may take longer,
    // so there is no upper bound.
    EXPECT_GE(took, 1400);
}

TEST(SendingOverSockets, CancellingEndsTheWaitForTheConnection)
{
    FullListenQueue queue;
    ASSERT_TRUE(queue.Fill());
    QTcpServer &server = queue.server;

    SendOptions options = Quick(server.serverPort());
    // Far beyond the 300 ms after which the flag is raised, so the time-out cannot be what ends
    // the wait.
    options.Limits.ConnectMs = 20000;
    std::atomic_bool cancel{false};
    std::thread stopper = CancelAfter(cancel, 300);
    const SendResult result = SendOffThisThread(QStringLiteral("127.0.0.1"), options, &cancel);
    stopper.join();
    EXPECT_FALSE(result.Success);
    // Not the connection time-out's text: the wait was ended, not run out.
    EXPECT_EQ(result.Text, CancelledText);
    // A cancelled attempt says nothing about the host, so it is not reported as unreachable even
    // though no connection was made.
    EXPECT_FALSE(result.NotReached);
}

TEST(SendingOverSockets, APeerThatNeverAnswersTimesOut)
{
    // Accepted by the system, never answered.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    QElapsedTimer clock;
    clock.start();
    // The connection succeeds through the listen queue alone, so the limit that runs out is the
    // one for the reply.
    const SendResult result =
        SendOverSocket(QStringLiteral("127.0.0.1"), Quick(server.serverPort()), PlainSticker(), Now());
    const qint64 took = clock.elapsed();
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Text, QStringLiteral("127.0.0.1 stopped answering: no reply within 0.7 seconds."));
    EXPECT_FALSE(result.NotReached) << "it was reached";
    EXPECT_GE(took, 650);
}

TEST(SendingOverSockets, CancellingEndsTheWaitForAReply)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    SendOptions options = Quick(server.serverPort());
    // Raised from 700 ms to 30 seconds, so that the flag at 300 ms ends the wait first.
    options.Limits.ReadMs = 30000;
    std::atomic_bool cancel{false};
    std::thread stopper = CancelAfter(cancel, 300);
    const SendResult result = SendOverSocket(QStringLiteral("127.0.0.1"), options, PlainSticker(), Now(), &cancel);
    stopper.join();
    EXPECT_FALSE(result.Success);
    // Not the reply time-out's text: the wait was ended, not run out.
    EXPECT_EQ(result.Text, CancelledText);
}

TEST(SendingOverSockets, TheCallersEventsRunWhileTheWorkerWaits)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const SendOptions options = Quick(server.serverPort());
    int ticks = 0;
    QTimer timer;
    // The timer belongs to this thread and fires only while its event loop runs, which makes the
    // ticks a measure of how free the caller was.
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    const OutgoingSticker sticker = PlainSticker();
    // The send runs on a worker and gets the cancel flag from RunBesideEventLoop. The references
    // stay valid because the call returns only with the finished result.
    const SendResult result = RunBesideEventLoop([&](const std::atomic_bool &cancel) {
        return SendOverSocket(QStringLiteral("127.0.0.1"), options, sticker, Now(), &cancel);
    });
    EXPECT_FALSE(result.Success);
    // A wait of 700 ms has room for about 35 ticks of 20 ms; asking for 10 leaves slack for a busy
    // machine.
    EXPECT_GE(ticks, 10) << "the calling thread was blocked";
}
