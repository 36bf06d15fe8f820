// Receiving stickers in the real program: a sender speaking raw bytes on a
// loopback address, a note that arrives as a window, and a hidden one that
// shows after its balloon is clicked.
#include "DesktopTest.h"

#include "core/DateTime.h"
#include "core/PackedStream.h"
#include "core/Wire.h"
#include "net/ComputerIdentity.h"
#include "net/OutgoingSticker.h"
#include "net/Sending.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <thread>

using namespace pv::e2e;

namespace {

// Both the address the program is told to listen on and the one the raw sender connects to, so the
// two must stay the same.
const QString kAddress = QStringLiteral("127.0.0.2");

// Each test runs the helpers in a fixed order: take a free port, write it into the store, start
// the program, then connect. The settings have to be in place before the start for the program to
// listen on that port.
class ReceivedStickers : public DesktopTest
{
protected:
    // A port free on the loopback address now.
    static quint16 FreePort()
    {
        // Port 0 lets the system choose. The probe closes when it goes out of scope, which frees
        // the port for the program; a return of 0 means failure, and callers assert against it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress(kAddress), 0))
            return 0;
        return probe.serverPort();
    }

    void WriteIni(quint16 port)
    {
        PrepareStore(QStringLiteral("[Configuration]\r\nExitProc=0\r\nNetworkEnabled=1\r\nIncomingConnections=1\r\n"
                                    "AllowAttachments=1\r\nListenAddress=%1\r\nDefaultPort=%2\r\n")
                         .arg(kAddress)
                         .arg(port)
                         .toUtf8());
    }

    // Sends one sticker; the replies until the four steps are answered.
    static QByteArray Send(quint16 port, const QByteArray &id, int visibleStatus, const QByteArray &note)
    {
        // The ID appears here and again as a plain line ahead of the packed block, from the same
        // argument. Left and Top are what the first test later expects as the window's corner.
        const QByteArray text = "FromUser=ann\r\nFromPC=desk\r\nNote=" + note
                                + "\r\nFormStatus=1\r\nPosStatus=1\r\nVisibleStatus=" + QByteArray::number(visibleStatus)
                                + "\r\nLeft=100\r\nTop=200\r\nCreated=x\r\nColorIndex=85\r\nAlphaBlend=0\r\nID=" + id
                                + "\r\n";
        const QByteArray packed = pv::PackBytes(text);
        // The length of the packed bytes, not of the text, highest byte first: a packed size of
        // 300 gives 0, 0, 1, 44.
        const char count[4] = {char(packed.size() >> 24), char(packed.size() >> 16), char(packed.size() >> 8),
                               char(packed.size())};
        // The explicit 4 matters: the count usually holds zero bytes and has no terminator, so it
        // can't be appended as a C string.
        const QByteArray bytes = pv::net::IdentificationLine(QStringLiteral("desk"), QStringLiteral("ann")) + "\r\n"
                                 + "SHOWSTICKER!\r\n" + id + "\r\n" + QByteArray(count, 4) + packed
                                 + "ATTACHMENTS!\r\nNOFILES!\r\n";
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(kAddress), port);
        if (!socket.waitForConnected(5000))
            return "connect failed";
        socket.write(bytes);
        QByteArray replies;
        QElapsedTimer clock;
        clock.start();
        // Five line ends match the five "OK!" lines the tests compare with. On a time-out or a
        // lost connection the loop stops and returns what came so far, so a failed comparison
        // shows how far the exchange got.
        while (replies.count('\n') < 5 && clock.elapsed() < 20000) {
            // No event loop runs here, so these blocking waits are what move the data. They are
            // short so that the clock is looked at often.
            socket.waitForBytesWritten(50);
            if (socket.waitForReadyRead(100))
                replies += socket.readAll();
            else if (socket.state() != QAbstractSocket::ConnectedState)
                break;
        }
        // The receiver hands the sticker over once it has read "NOFILES!".
        QThread::msleep(200);
        socket.disconnectFromHost();
        return replies;
    }

    // The window that has the keyboard, as the window manager says.
    quint32 ActiveWindow()
    {
        QString output;
        if (!desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &output))
            return 0;
        // Text that is not a number also becomes 0, so 0 means "no window known" and callers must
        // not take it for a match.
        return output.trimmed().toUInt();
    }
};

} // namespace

TEST_F(ReceivedStickers, NoteArrivesAsAWindowAndAHiddenOneAfterTheBalloonClick)
{
    const quint16 port = FreePort();
    ASSERT_NE(port, 0);
    WriteIni(port);
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    // The counts of 1 and 2 below rely on starting from none.
    ASSERT_TRUE(Stickers(program).isEmpty());

    EXPECT_EQ(Send(port, "127_0_0_1_85010124101010", 0, "hello from afar"), QByteArray("OK!\r\n").repeated(5));
    ASSERT_TRUE(WaitUntil([&] { return Stickers(program).size() == 1; })) << Stickers(program).size();
    EXPECT_EQ(Stickers(program).first().second.topLeft(), QPoint(100, 200));

    // Hidden: no window until the balloon is clicked.
    const QList<quint32> before = desktop().WindowsOfPid(program.Pid(), true);
    EXPECT_EQ(Send(port, "127_0_0_1_85010124101011", 1, "quiet"), QByteArray("OK!\r\n").repeated(5));
    quint32 balloon = 0;
    ASSERT_TRUE(WaitUntil([&] {
        for (quint32 window : desktop().WindowsOfPid(program.Pid(), true)) {
            const std::optional<QRect> g = desktop().WindowGeometry(window);
            // The balloon is found by exclusion: not there before the send, not of sticker size,
            // wider than 100 pixels. The geometry is tested first because a window can vanish
            // between the listing and the query.
            if (!before.contains(window) && g && g->size() != kStickerSize && g->width() > 100) {
                balloon = window;
                return true;
            }
        }
        return false;
    })) << "no balloon appeared";
    // The balloon alone must not bring the hidden note up.
    EXPECT_EQ(Stickers(program).size(), 1);
    const std::optional<QRect> where = desktop().WindowGeometry(balloon);
    ASSERT_TRUE(where);
    ASSERT_TRUE(desktop().MouseClick(where->center(), 1));
    EXPECT_TRUE(WaitUntil([&] { return Stickers(program).size() == 2; })) << Stickers(program).size();

    EXPECT_TRUE(program.EndWith(SIGTERM));
    // Both received notes are stored with the others.
    const std::optional<QString> ini = desktop().ReadStickerIni();
    ASSERT_TRUE(ini);
    EXPECT_TRUE(ini->contains(QStringLiteral("hello from afar")));
    EXPECT_TRUE(ini->contains(QStringLiteral("127_0_0_1_85010124101011")));
}

TEST_F(ReceivedStickers, FirstContactAsksWithoutTakingTheKeysFromANoteBeingTyped)
{
    const quint16 port = FreePort();
    ASSERT_NE(port, 0);
    WriteIni(port);
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());

    // A new note, being typed.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+n")));
    quint32 note = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const QList<quint32> shown = StickerWindows(program);
        note = shown.size() == 1 ? shown.first() : 0;
        // A window can show before it has the keyboard; typing at that moment would send the text
        // elsewhere.
        return note != 0 && ActiveWindow() == note;
    })) << "the new note did not take the keys";
    const auto type = [&](const QString &text) {
        return desktop().RunTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    };
    // No Return follows, so the note is still being edited when the stranger's question appears.
    ASSERT_TRUE(type(QStringLiteral("typed before")));

    // A computer never met sends an encrypted note: the program asks.
    QTemporaryDir keys;
    ASSERT_TRUE(keys.isValid());
    const pv::net::IdentityLoad stranger = pv::net::LoadOrCreateIdentity(keys.filePath(QStringLiteral("identity")));
    ASSERT_TRUE(stranger.Identity) << stranger.Error.toStdString();
    pv::net::SendOptions options;
    options.Port = port;
    // The stranger calls from an address other than the one the program listens on.
    options.BindAddress = QStringLiteral("127.0.0.3");
    options.Limits = pv::net::Timeouts{5000, pv::net::FirstContactReplyMs, 20000};
    options.Secure.Identity = stranger.Identity;
    pv::net::OutgoingSticker sticker;
    sticker.FromUser = QStringLiteral("eve");
    sticker.FromPC = QStringLiteral("elsewhere");
    sticker.Note = QStringLiteral("from a stranger");
    // Set by this thread while the sending thread may be reading it, hence atomic.
    std::atomic_bool cancel{false};
    pv::net::SendResult result;
    // The send blocks while the question is open, so it needs its own thread; this one plays the
    // user. The result may be read only after the join.
    std::thread sending([&] {
        result = pv::net::SendOverSocket(QStringLiteral("127.0.0.2"), options, sticker, Now(), &cancel);
    });
    // A failed ASSERT returns from the test at once, and destroying a thread not yet joined ends
    // the whole process. Cancelling first keeps the join from waiting out the reply time.
    auto joinSending = qScopeGuard([&] {
        cancel = true;
        sending.join();
    });
    quint32 question = 0;
    ASSERT_TRUE(WaitUntil([&] { return (question = VisibleWindowNamed(program, QStringLiteral("New computer"))) != 0; }))
        << "no question about the new computer";

    // The keys stay with the note: what is typed now goes on in it.
    EXPECT_EQ(ActiveWindow(), note) << "the question took the keys";
    ASSERT_TRUE(type(QStringLiteral(" and after")));
    // Had the question taken the keys, this Return would have gone to it instead of committing the
    // note.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));

    // Refused from its own keys: nothing from the stranger is kept.
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(question)}));
    // The activation above waits until the question is active, so Escape reaches it and not the
    // note.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindowNamed(program, QStringLiteral("New computer")) == 0; }));
    sending.join();
    // Joining a second time would throw, so the guard is disarmed once the thread has been joined
    // here.
    joinSending.dismiss();
    EXPECT_FALSE(result.Success) << result.Text.toStdString();
    EXPECT_EQ(StickerWindows(program).size(), 1);

    EXPECT_TRUE(program.EndWith(SIGTERM));
    const std::optional<QString> ini = desktop().ReadStickerIni();
    ASSERT_TRUE(ini);
    // Both halves in one stored note show that the question did not break into the typing.
    EXPECT_TRUE(ini->contains(QStringLiteral("Note0=typed before and after"))) << ini->toStdString();
    EXPECT_FALSE(ini->contains(QStringLiteral("from a stranger")));
}
