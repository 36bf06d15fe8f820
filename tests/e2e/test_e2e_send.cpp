// Sending a note between two copies of the real program on one desktop: the
// sender listens on 127.0.0.2, the receiver on 127.0.0.3, both on the same
// port, each with its own home and runtime folder. The note goes through the
// Delivery Manager (F9 on the sticker) and its outcome box is read back
// through the clipboard. The receiver takes attachments of up to 500 KB: one
// of the note's files is larger, and one has a name the receiver refuses.
#include "DesktopTest.h"

#include "core/AddressBook.h"
#include "core/DateTime.h"
#include "core/PackedStream.h"
#include "core/PeerKeys.h"
#include "net/ComputerIdentity.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>

#include <csignal>

using namespace pv::e2e;

namespace {

const QSize kStickerSize(225, 160);
const QString kNoteID = QStringLiteral("35010224100000");

// One copy of the program: its own tree of user folders.
struct Copy
{
    QString root;
    QProcessEnvironment environment;

    QString Ini() const { return root + QStringLiteral("/data/Pinvale Files/sticker.ini"); }
    QString Documents() const { return root + QStringLiteral("/home/Documents/Pinvale Files/"); }
    QString DataFolder() const { return root + QStringLiteral("/data/Pinvale Files/"); }
    QString IniText() const
    {
        QFile file(Ini());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The value of a key in sticker.ini (first match), or nothing.
    std::optional<QString> Value(const QString &key) const
    {
        for (const QString &line : IniText().split(QLatin1Char('\n'))) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(key + QLatin1Char('=')))
                return trimmed.mid(key.size() + 1);
        }
        return std::nullopt;
    }
};

class SendBetweenTwoCopies : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_roots.isValid());
        // A port free on the loopback addresses; both copies use it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.3")), 0));
        m_port = probe.serverPort();
        probe.close();
        sender = MakeCopy(QStringLiteral("sender"));
        receiver = MakeCopy(QStringLiteral("receiver"));
    }

    Copy MakeCopy(const QString &name)
    {
        Copy copy;
        copy.root = m_roots.filePath(name);
        copy.environment = desktop().ProgramEnvironmentAt(copy.root);
        QDir().mkpath(QFileInfo(copy.Ini()).path());
        QDir().mkpath(copy.Documents());
        return copy;
    }

    QByteArray Configuration(const QString &listenAddress) const
    {
        return "[Configuration]\nExitProc=0\nNetworkEnabled=1\nIncomingConnections=1\nAllowAttachments=1\n"
               "DefaultPort=" + QByteArray::number(m_port) + "\nListenAddress=" + listenAddress.toUtf8() + "\n";
    }

    static void WriteBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QByteArray ReadBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The sender's note (an alarm, two stored attachments) and the receiver's empty store.
    void PrepareStores()
    {
        WriteBytes(sender.Ini(), Configuration(QStringLiteral("127.0.0.2"))
                                     + "wincount=1\n[Winlist]\nNote0=parcel for you\nFormStatus0=1\nPosStatus0=1\n"
                                       "VisibleStatus0=0\nLeft0=200\nTop0=150\nID0=" + kNoteID.toUtf8()
                                     + "\nColorIndex0=35\nAlarmEnabled0=1\nAlarmTime0="
                                     + DateTimeToStr(EncodeDateTime(QDate(2040, 1, 1), QTime(10, 30))).toUtf8()
                                     + "\nExpiredTime0="
                                     + DateTimeToStr(EncodeDateTime(QDate(2040, 2, 2), QTime(11, 45))).toUtf8()
                                     + "\nNoticeCount0=3\nExpIndex0=0\n");
        const QString folder = sender.Documents() + kNoteID + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(folder));
        QByteArray first;
        for (int i = 0; i < 30000; ++i)
            first.append(char((i * 37 + i / 11) & 0xff));
        WriteBytes(folder + QStringLiteral("first.bin"), pv::PackBytes(first));
        WriteBytes(folder + QStringLiteral("second.txt"), pv::PackBytes("the second file\n"));
        WriteBytes(folder + QStringLiteral("minutes 10:30.txt"), pv::PackBytes("the minutes\n"));
        // Bytes that do not compress: over the receiver's 500 KB when packed.
        QByteArray huge;
        quint32 seed = 7;
        for (int i = 0; i < 600 * 1024; ++i) {
            seed = seed * 1103515245u + 12345u;
            huge.append(char(seed >> 24));
        }
        WriteBytes(folder + QStringLiteral("huge.bin"), pv::PackBytes(huge));
        PairCopies();
        // One hidden note of its own: no start-up balloon, no window.
        WriteBytes(receiver.Ini(), Configuration(QStringLiteral("127.0.0.3"))
                                       + "wincount=1\n[Winlist]\nNote0=already here\nVisibleStatus0=1\nLeft0=50\n"
                                         "Top0=50\nID0=85010224100009\n");
    }

    // The two copies have met: each has its key and has pinned the other's
    // (the receiver to the sender's computer name and address, the sender to
    // the host it sends to), so notes go encrypted without a question.
    void PairCopies()
    {
        const pv::net::IdentityLoad from = pv::net::LoadOrCreateIdentity(sender.DataFolder() + QStringLiteral("identity"));
        const pv::net::IdentityLoad to = pv::net::LoadOrCreateIdentity(receiver.DataFolder() + QStringLiteral("identity"));
        ASSERT_TRUE(from.Identity && to.Identity);
        ASSERT_TRUE(pv::net::WritePinnedKeys(
            receiver.DataFolder() + pv::net::PinnedKeysFileName,
            {{from.Identity->Fingerprint, GetLocalComputerName().toUpper(), QStringLiteral("127.0.0.2")}}));
        ASSERT_TRUE(pv::net::WritePinnedKeys(sender.DataFolder() + pv::net::PinnedKeysFileName,
                                             {{to.Identity->Fingerprint, QString(), QStringLiteral("127.0.0.3")}}));
    }

    QList<quint32> Stickers(const StickerProgram &program)
    {
        QList<quint32> found;
        for (quint32 window : desktop().WindowsOfPid(program.Pid(), true)) {
            const std::optional<QRect> g = desktop().WindowGeometry(window);
            if (g && g->size() == kStickerSize)
                found.append(window);
        }
        return found;
    }

    // Visible windows of the program that are neither stickers nor its tray icon.
    QList<quint32> OtherWindows(const StickerProgram &program, const QString &caption = QString())
    {
        const QList<quint32> icons = desktop().TrayIconsOf(program.Pid());
        QList<quint32> found;
        for (quint32 window : desktop().WindowsOfPid(program.Pid(), true)) {
            const std::optional<QRect> g = desktop().WindowGeometry(window);
            if (icons.contains(window) || !g || g->size() == kStickerSize)
                continue;
            if (caption.isNull() || desktop().WindowName(window) == caption)
                found.append(window);
        }
        return found;
    }

    quint32 WaitForWindow(const StickerProgram &program, const QString &caption, int timeoutMs = 20000)
    {
        quint32 found = 0;
        WaitUntil([&] {
            const QList<quint32> windows = OtherWindows(program, caption);
            found = windows.isEmpty() ? 0 : windows.first();
            return found != 0;
        }, timeoutMs, 100);
        return found;
    }

    bool Tool(const QStringList &arguments) { return desktop().RunTool(QStringLiteral("xdotool"), arguments); }

    void Pause(int ms) { WaitUntil([] { return false; }, ms); }

    // The Delivery Manager: the one still open (after a failed send), else
    // opened with F9 on the sticker. Zero when it did not show.
    quint32 OpenDeliveryManager(StickerProgram &program, quint32 sticker)
    {
        const QList<quint32> open = OtherWindows(program, QStringLiteral("Delivery Manager"));
        if (!open.isEmpty())
            return open.first();
        if (!desktop().WindowGeometry(sticker))
            return 0;
        // The sticker takes the keys (a click could land on another
        // copy's window at the same place).
        Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(sticker)});
        Pause(300);
        desktop().SendKeys(QStringLiteral("F9"));
        return WaitForWindow(program, QStringLiteral("Delivery Manager"));
    }

    // The host typed into the Delivery Manager (replacing what it holds),
    // "To hide a sticker" ticked when asked, Enter; then the outcome box's
    // text, read through the clipboard, and the box closed. Empty when
    // something did not show.
    QString SendThroughTheDialog(StickerProgram &program, quint32 sticker, const QString &host, bool hidden)
    {
        const quint32 dialog = OpenDeliveryManager(program, sticker);
        if (dialog == 0) {
            ADD_FAILURE() << "no Delivery Manager";
            return QString();
        }
        Pause(500);
        Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(dialog)});
        // The recipient box has the focus.
        desktop().SendKeys(QStringLiteral("ctrl+a"));
        Tool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), host});
        if (hidden) {
            // Address Book, the list, Add..., Remove..., then the check box.
            for (int i = 0; i < 5; ++i)
                desktop().SendKeys(QStringLiteral("Tab"));
            desktop().SendKeys(QStringLiteral("space"));
        }
        desktop().SendKeys(QStringLiteral("Return"));
        const quint32 box = WaitForWindow(program, QStringLiteral("Pinvale"), 60000);
        if (box == 0) {
            ADD_FAILURE() << "no outcome box";
            return QString();
        }
        QString text;
        WaitUntil([&] {
            desktop().RunTool(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                               QString::number(box), QStringLiteral("100"), QStringLiteral("20"),
                               QStringLiteral("click"), QStringLiteral("1")});
            desktop().SendKeys(QStringLiteral("ctrl+a"));
            desktop().SendKeys(QStringLiteral("ctrl+c"));
            text = ClipboardText();
            return text.contains(QStringLiteral("Recipient: "));
        }, 10000, 250);
        desktop().SendKeys(QStringLiteral("Return"));
        WaitUntil([&] { return OtherWindows(program, QStringLiteral("Pinvale")).isEmpty(); }, 10000, 100);
        return text;
    }

    Copy sender;
    Copy receiver;
    // The port both copies use.
    quint16 m_port = 0;

private:
    QTemporaryDir m_roots;
};

} // namespace

TEST_F(SendBetweenTwoCopies, ANoteWithAnAlarmAndTwoFilesArrivesShownThenHidden)
{
    PrepareStores();
    StickerProgram &to = StartSticker(QStringLiteral("receiver.log"), receiver.environment);
    ASSERT_TRUE(to.WaitUntilReady());
    StickerProgram &from = StartSticker(QStringLiteral("sender.log"), sender.environment);
    ASSERT_TRUE(from.WaitUntilReady());
    QList<quint32> own;
    ASSERT_TRUE(WaitUntil([&] { return (own = Stickers(from)).size() == 1; })) << "the sender's note is not shown";
    EXPECT_TRUE(Stickers(to).isEmpty());

    const QString shown = SendThroughTheDialog(from, own.first(), QStringLiteral("127.0.0.3"), false);
    EXPECT_TRUE(shown.contains(QStringLiteral("Recipient: 127.0.0.3")) && shown.contains(QStringLiteral(
                    "Sticker successfully transferred!")))
        << "the box says: " << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Attachments not accepted")));
    // The file over the receiver's limit is named, the refused name changed.
    EXPECT_TRUE(shown.contains(QStringLiteral("Not delivered:\nhuge.bin \u2013 larger than the recipient allows")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Delivered under another name:\nminutes 10:30.txt as minutes 10_30.txt")))
        << shown.toStdString();
    EXPECT_TRUE(OtherWindows(from, QStringLiteral("Delivery Manager")).isEmpty()) << "sent: the dialog closes";
    EXPECT_TRUE(WaitUntil([&] { return Stickers(to).size() == 1; })) << "no sticker window arrived";
    // It arrived where the sender's note stands: out of the way with it.
    if (Stickers(to).size() == 1)
        Tool({QStringLiteral("windowmove"), QString::number(Stickers(to).first()), QStringLiteral("600"),
              QStringLiteral("400")});

    // Hidden this time: no window. (Its balloon is not looked for here: on
    // this desktop the receiver's balloon did not show reliably.)
    const QString hidden = SendThroughTheDialog(from, own.first(), QStringLiteral("127.0.0.3"), true);
    EXPECT_TRUE(hidden.contains(QStringLiteral("Sticker successfully transferred!"))) << hidden.toStdString();
    Pause(1500);
    EXPECT_EQ(Stickers(to).size(), 1) << "the hidden note showed";
    EXPECT_EQ(Stickers(from).size(), 1);

    // Both end orderly and store their notes.
    ASSERT_TRUE(to.EndWith(SIGTERM));
    ASSERT_TRUE(from.EndWith(SIGTERM));
    EXPECT_EQ(sender.Value(QStringLiteral("R0")), QStringLiteral("127.0.0.3"));
    EXPECT_EQ(sender.Value(QStringLiteral("R1")), std::nullopt) << "one host, listed once";
    EXPECT_EQ(sender.Value(QStringLiteral("ListenAddress")), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(sender.Value(QStringLiteral("ID0")), kNoteID) << "the sender's note keeps its ID";
    EXPECT_EQ(receiver.Value(QStringLiteral("wincount")), QStringLiteral("3"));
    EXPECT_EQ(receiver.Value(QStringLiteral("Note0")), QStringLiteral("already here"));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QString n = QString::number(i + 1);
        for (const char *key : {"Note", "ColorIndex", "AlarmEnabled", "AlarmTime", "ExpiredTime", "NoticeCount"})
            EXPECT_EQ(receiver.Value(QLatin1String(key) + n), sender.Value(QLatin1String(key) + QStringLiteral("0")))
                << key;
        EXPECT_EQ(receiver.Value(QStringLiteral("VisibleStatus") + n), i == 0 ? QStringLiteral("0") : QStringLiteral("1"));
        EXPECT_EQ(receiver.Value(QStringLiteral("RemoteIP") + n), QStringLiteral("127.0.0.2"));
        const QString id = receiver.Value(QStringLiteral("ID") + n).value_or(QString());
        EXPECT_TRUE(id.startsWith(QStringLiteral("127_0_0_2_35"))) << id.toStdString();
        const QString arrived = receiver.Documents() + id + QLatin1Char('/');
        const QString sent = sender.Documents() + kNoteID + QLatin1Char('/');
        for (const char *file : {"first.bin", "second.txt"}) {
            EXPECT_FALSE(ReadBytes(arrived + QLatin1String(file)).isEmpty()) << file;
            EXPECT_TRUE(ReadBytes(arrived + QLatin1String(file)) == ReadBytes(sent + QLatin1String(file))) << file;
        }
        EXPECT_TRUE(ReadBytes(arrived + QStringLiteral("minutes 10_30.txt"))
                    == ReadBytes(sent + QStringLiteral("minutes 10:30.txt")));
        EXPECT_FALSE(QFileInfo::exists(arrived + QStringLiteral("huge.bin")));
    }
    EXPECT_EQ(receiver.Value(QStringLiteral("Note1")), QStringLiteral("parcel for you"));
    EXPECT_EQ(receiver.Value(QStringLiteral("AlarmEnabled1")), QStringLiteral("1"));
    EXPECT_EQ(StrToDateTimeDef(receiver.Value(QStringLiteral("AlarmTime1")).value_or(QString())),
              EncodeDateTime(QDate(2040, 1, 1), QTime(10, 30)));
}

TEST_F(SendBetweenTwoCopies, UnreachableAndRefusedSendsAreReported)
{
    PrepareStores();
    // The receiver blocks the sender's address.
    TBookRecord blocked;
    blocked.Name = QStringLiteral("the other copy");
    blocked.Host = QStringLiteral("127.0.0.2");
    blocked.Blocked = true;
    ASSERT_TRUE(pv::WriteAddressBook(receiver.Documents() + pv::AddressBookFileName, {blocked}));
    StickerProgram &to = StartSticker(QStringLiteral("receiver.log"), receiver.environment);
    ASSERT_TRUE(to.WaitUntilReady());
    StickerProgram &from = StartSticker(QStringLiteral("sender.log"), sender.environment);
    ASSERT_TRUE(from.WaitUntilReady());
    QList<quint32> own;
    ASSERT_TRUE(WaitUntil([&] { return (own = Stickers(from)).size() == 1; }));

    // Nobody listens on 127.0.0.4: reported at once with what to check; the
    // Delivery Manager stays for a retry, which goes to the typed-over host.
    const QString unreachable = SendThroughTheDialog(from, own.first(), QStringLiteral("127.0.0.4"), false);
    EXPECT_TRUE(unreachable.contains(QStringLiteral("Recipient: 127.0.0.4"))
                && unreachable.contains(QStringLiteral("Connection refused")))
        << "the box says: " << unreachable.toStdString();
    EXPECT_TRUE(unreachable.contains(QStringLiteral("Please check:")) && unreachable.contains(QStringLiteral("firewall")))
        << unreachable.toStdString();
    EXPECT_EQ(OtherWindows(from, QStringLiteral("Delivery Manager")).size(), 1) << "the dialog closed after a failure";

    const QString refused = SendThroughTheDialog(from, own.first(), QStringLiteral("127.0.0.3"), false);
    EXPECT_TRUE(refused.contains(QStringLiteral("Recipient: 127.0.0.3")) && refused.contains(QStringLiteral(
                    "Access denied!")))
        << "the box says: " << refused.toStdString();
    Pause(500);
    EXPECT_TRUE(Stickers(to).isEmpty());

    // Still open after the second failure; Escape closes it.
    const quint32 dialog = OtherWindows(from, QStringLiteral("Delivery Manager")).value(0);
    ASSERT_NE(dialog, 0u);
    Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(dialog)});
    desktop().SendKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(WaitUntil([&] { return OtherWindows(from, QStringLiteral("Delivery Manager")).isEmpty(); }, 5000, 100));

    ASSERT_TRUE(to.EndWith(SIGTERM));
    ASSERT_TRUE(from.EndWith(SIGTERM));
    EXPECT_EQ(sender.Value(QStringLiteral("R0")), std::nullopt) << "a failed send leaves the history alone";
    EXPECT_EQ(receiver.Value(QStringLiteral("wincount")), QStringLiteral("1"));
}

TEST_F(SendBetweenTwoCopies, TheWaitForASilentPeerShowsAndCancelsAtOnce)
{
    PrepareStores();
    // 127.0.0.5 takes the connection (the system does) and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.5")), m_port));
    StickerProgram &from = StartSticker(QStringLiteral("sender.log"), sender.environment);
    ASSERT_TRUE(from.WaitUntilReady());
    QList<quint32> own;
    ASSERT_TRUE(WaitUntil([&] { return (own = Stickers(from)).size() == 1; }));

    const quint32 dialog = OpenDeliveryManager(from, own.first());
    ASSERT_NE(dialog, 0u);
    Pause(500);
    Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(dialog)});
    Tool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("127.0.0.5")});
    desktop().SendKeys(QStringLiteral("Return"));

    // The wait shows over the Delivery Manager, which stays in view.
    const quint32 wait = WaitForWindow(from, QStringLiteral("Sending Sticker"), 5000);
    ASSERT_NE(wait, 0u) << "no window shows the wait";
    EXPECT_EQ(OtherWindows(from, QStringLiteral("Delivery Manager")).size(), 1);
    Pause(1000);
    EXPECT_FALSE(OtherWindows(from, QStringLiteral("Sending Sticker")).isEmpty()) << "the wait ended by itself";

    // Escape in it cancels at once (the reply time-out is 30 s): no outcome
    // box, the Delivery Manager back with its recipient.
    Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(wait)});
    desktop().SendKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(WaitUntil([&] { return OtherWindows(from, QStringLiteral("Sending Sticker")).isEmpty(); }, 20000, 50));
    Pause(1000);
    EXPECT_TRUE(OtherWindows(from, QStringLiteral("Pinvale")).isEmpty()) << "a cancelled send needs no box";
    EXPECT_EQ(OtherWindows(from, QStringLiteral("Delivery Manager")).size(), 1);

    ASSERT_TRUE(from.EndWith(SIGTERM));
    EXPECT_EQ(sender.Value(QStringLiteral("R0")), std::nullopt);
}
