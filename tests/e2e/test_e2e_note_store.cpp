// Notes that survive the program on a real X desktop: two notes made with the
// hot key come back after a SIGTERM at the same places with the same text;
// "Exit" from the tray menu asks and remembers "Don't ask again"; a store the
// program cannot write makes "Exit" show the error and keeps it running with
// the old store intact.
#include "DesktopTest.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace pv::e2e;

namespace {

class NoteStoreOnDesktop : public DesktopTest
{
protected:
    QList<QRect> StickerPlaces(const StickerProgram &program)
    {
        QList<QRect> places;
        for (const auto &[window, geometry] : Stickers(program))
            places.append(geometry);
        std::sort(places.begin(), places.end(),
                  [](const QRect &a, const QRect &b) { return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y()); });
        return places;
    }

    bool WaitForStickerCount(const StickerProgram &program, int count, int timeoutMs = 20000)
    {
        return WaitUntil([&] { return Stickers(program).size() == count; }, timeoutMs, 100);
    }

    QByteArray StoreBytes() const
    {
        QFile file(m_desktopIniPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A new note from the hot key, with text typed into it and committed.
    // `lines` are typed with Ctrl+Enter between them.
    bool MakeNote(StickerProgram &program, const QStringList &lines)
    {
        const int before = int(Stickers(program).size());
        if (!desktop().SendKeys(QStringLiteral("ctrl+alt+n")) || !WaitForStickerCount(program, before + 1))
            return false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0 && !desktop().SendKeys(QStringLiteral("ctrl+Return")))
                return false;
            if (!desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                              QStringLiteral("40"), lines[i]}))
                return false;
        }
        return desktop().SendKeys(QStringLiteral("Return"));
    }

    // Right click on the tray icon, then the menu's last item, "Exit".
    bool ChooseExit(StickerProgram &program)
    {
        if (!OpenTrayMenu(program))
            return false;
        // Up from no current item picks the last one.
        return desktop().SendKeys(QStringLiteral("Up")) && desktop().SendKeys(QStringLiteral("Return"));
    }

    // A visible window of the program with this caption that is neither a
    // sticker nor the tray icon; 0 when none shows in time.
    quint32 WaitForWindow(StickerProgram &program, const QString &caption, int timeoutMs = 20000)
    {
        const QList<quint32> icons = desktop().TrayIconsOf(program.Pid());
        quint32 found = 0;
        WaitUntil([&] {
            for (quint32 window : desktop().WindowsOfPid(program.Pid(), true)) {
                const std::optional<QRect> g = desktop().WindowGeometry(window);
                if (!icons.contains(window) && g && g->size() != kStickerSize
                    && desktop().WindowName(window) == caption)
                    found = window;
            }
            return found != 0;
        }, timeoutMs, 100);
        return found;
    }

    void SetUp() override
    {
        DesktopTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            m_desktopIniPath = desktop().StickerIniPath();
    }

    QString m_desktopIniPath;
};

// Keeps sticker.ini from being replaced, for root too, until it goes away.
class UnwritableStore
{
public:
    explicit UnwritableStore(const QString &iniPath)
        : m_iniPath(iniPath), m_folder(QFileInfo(iniPath).path())
    {
        if (::geteuid() == 0) {
            // Root ignores permissions; an immutable file cannot be replaced.
            m_immutable = Chattr(QStringLiteral("+i"));
            m_how = m_immutable ? QStringLiteral("chattr +i") : QString();
        } else {
            m_readOnlyFolder = ::chmod(QFile::encodeName(m_folder).constData(), 0555) == 0;
            m_how = m_readOnlyFolder ? QStringLiteral("read-only folder") : QString();
        }
    }
    ~UnwritableStore() { Release(); }

    void Release()
    {
        if (m_immutable)
            Chattr(QStringLiteral("-i"));
        if (m_readOnlyFolder)
            ::chmod(QFile::encodeName(m_folder).constData(), 0755);
        m_immutable = m_readOnlyFolder = false;
    }

    // How the store was made unwritable; empty when no way worked here.
    QString How() const { return m_how; }

private:
    bool Chattr(const QString &flag)
    {
        QProcess chattr;
        chattr.start(QStringLiteral("chattr"), {flag, m_iniPath});
        return chattr.waitForFinished(10000) && chattr.exitStatus() == QProcess::NormalExit
               && chattr.exitCode() == 0;
    }

    QString m_iniPath;
    QString m_folder;
    QString m_how;
    bool m_immutable = false;
    bool m_readOnlyFolder = false;
};

} // namespace

TEST_F(NoteStoreOnDesktop, NotesComeBackAfterSigtermAtTheSamePlacesWithTheSameText)
{
    PrepareStore("[Configuration]\n");
    QList<QRect> places;
    {
        StickerProgram &first = StartSticker(QStringLiteral("first.log"));
        ASSERT_TRUE(first.WaitUntilReady());
        ASSERT_TRUE(MakeNote(first, {QStringLiteral("buy milk"), QStringLiteral("and bread")}));
        ASSERT_TRUE(MakeNote(first, {QStringLiteral("call Anna")}));
        ASSERT_TRUE(WaitForStickerCount(first, 2));
        places = StickerPlaces(first);
        ASSERT_TRUE(first.EndWith(SIGTERM)) << "exit code " << first.Process().ExitCode();
    }
    EXPECT_EQ(StoreValue(QStringLiteral("wincount")), QStringLiteral("2"));
    EXPECT_EQ(StoreValue(QStringLiteral("Note0")), QStringLiteral("buy milk^^and bread"));
    EXPECT_EQ(StoreValue(QStringLiteral("Note1")), QStringLiteral("call Anna"));
    QList<QRect> stored;
    for (int i = 0; i < 2; ++i) {
        stored.append(QRect(StoreValue(QStringLiteral("Left%1").arg(i)).value_or("x").toInt(),
                            StoreValue(QStringLiteral("Top%1").arg(i)).value_or("x").toInt(), kStickerSize.width(),
                            kStickerSize.height()));
    }
    std::sort(stored.begin(), stored.end(),
              [](const QRect &a, const QRect &b) { return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y()); });
    EXPECT_EQ(stored, places) << "the store holds where the notes were";
    const QByteArray firstStore = StoreBytes();

    StickerProgram &second = StartSticker(QStringLiteral("second.log"));
    ASSERT_TRUE(second.WaitUntilReady());
    ASSERT_TRUE(WaitForStickerCount(second, 2)) << "found " << Stickers(second).size();
    EXPECT_EQ(StickerPlaces(second), places) << "the notes came back elsewhere";
    // What came back is what is stored again, unchanged.
    ASSERT_TRUE(second.EndWith(SIGTERM));
    EXPECT_EQ(StoreBytes(), firstStore);
}

TEST_F(NoteStoreOnDesktop, ExitFromTheTrayMenuAsksAndRemembersDontAskAgain)
{
    PrepareStore("[Configuration]\nwincount=1\n[Winlist]\nNote0=kept\nLeft0=100\nTop0=100\n");
    {
        StickerProgram &program = StartSticker(QStringLiteral("asked.log"));
        ASSERT_TRUE(program.WaitUntilReady());
        ASSERT_TRUE(WaitForStickerCount(program, 1));
        ASSERT_TRUE(ChooseExit(program));
        const quint32 confirm = WaitForWindow(program, QStringLiteral("Confirm"));
        ASSERT_NE(confirm, 0u) << "no question on Exit";
        EXPECT_TRUE(program.StillRunning()) << "it must wait for the answer";
        // "Don't ask again" (its box at 6, 85), then "Yes" (148, 73, 75 x 23).
        ASSERT_TRUE(ClickInWindow(confirm, QPoint(13, 93)));
        ASSERT_TRUE(ClickInWindow(confirm, QPoint(148 + 37, 73 + 11)));
        ASSERT_TRUE(program.Process().WaitForExit(30000)) << "Yes did not end the program";
        EXPECT_TRUE(program.Process().ExitedNormally());
        EXPECT_EQ(program.Process().ExitCode(), 0);
        EXPECT_TRUE(WaitUntil([&] {
            for (quint32 window : desktop().Descendants(desktop().TrayPanel())) {
                if (desktop().WindowName(window) == QLatin1String("Pinvale"))
                    return false;
            }
            return true;
        })) << "the tray icon stayed";
    }
    EXPECT_EQ(StoreValue(QStringLiteral("ExitProc")), QStringLiteral("0"));
    EXPECT_EQ(StoreValue(QStringLiteral("Note0")), QStringLiteral("kept"));

    // The next exit ends at once.
    StickerProgram &next = StartSticker(QStringLiteral("not-asked.log"));
    ASSERT_TRUE(next.WaitUntilReady());
    ASSERT_TRUE(WaitForStickerCount(next, 1));
    ASSERT_TRUE(ChooseExit(next));
    ASSERT_TRUE(next.Process().WaitForExit(30000)) << "Exit asked again or hung";
    EXPECT_EQ(next.Process().ExitCode(), 0);
}

TEST_F(NoteStoreOnDesktop, UnwritableStoreMakesExitShowTheErrorAndKeepsTheProgramRunning)
{
    PrepareStore("[Configuration]\nExitProc=0\nwincount=1\n[Winlist]\nNote0=old note\nLeft0=100\nTop0=100\n");
    const QByteArray old = StoreBytes();
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitForStickerCount(program, 1));

    UnwritableStore lock(desktop().StickerIniPath());
    if (lock.How().isEmpty())
        GTEST_SKIP() << "no way to make the store unwritable here (chattr +i failed)";
    // A note being typed: saving as the user goes fails and says so once,
    // with the reason, in a window that does not wait for an answer.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+n")));
    ASSERT_TRUE(WaitForStickerCount(program, 2));
    const auto type = [&](const QString &text) {
        return desktop().RunTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    };
    ASSERT_TRUE(type(QStringLiteral("new")));
    const quint32 said = WaitForWindow(program, QStringLiteral("Pinvale"));
    ASSERT_NE(said, 0u) << "the failed save said nothing (store made unwritable by " << lock.How().toStdString()
                        << ")";
    // It came while the note was typed and left the keys with it: the rest
    // of the text and the Return go to the note, not to the window.
    ASSERT_TRUE(type(QStringLiteral(" note")));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
    EXPECT_NE(WaitForWindow(program, QStringLiteral("Pinvale"), 0), 0u) << "the Return meant for the note closed it";
    QString saidText;
    EXPECT_TRUE(WaitUntil([&] {
        ClickInWindow(said, QPoint(100, 20));
        desktop().SendKeys(QStringLiteral("ctrl+a"));
        desktop().SendKeys(QStringLiteral("ctrl+c"));
        saidText = ClipboardText();
        return saidText.contains(QStringLiteral("Unable to write to ") + desktop().StickerIniPath());
    }, 10000, 250)) << "the window says: " << saidText.toStdString();
    EXPECT_TRUE(saidText.contains(QStringLiteral("notes stay open"))) << saidText.toStdString();
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
    ASSERT_TRUE(WaitUntil([&] { return WaitForWindow(program, QStringLiteral("Pinvale"), 0) == 0; }, 10000, 200));
    EXPECT_EQ(StoreBytes(), old);

    ASSERT_TRUE(ChooseExit(program));
    const quint32 box = WaitForWindow(program, QStringLiteral("Pinvale"));
    ASSERT_NE(box, 0u) << "no error box (store made unwritable by " << lock.How().toStdString() << ")";
    // The message can be selected and copied: a click on it, select all, copy.
    QString text;
    EXPECT_TRUE(WaitUntil([&] {
        ClickInWindow(box, QPoint(100, 20));
        desktop().SendKeys(QStringLiteral("ctrl+a"));
        desktop().SendKeys(QStringLiteral("ctrl+c"));
        text = ClipboardText();
        return text.contains(QStringLiteral("Unable to write to"));
    }, 10000, 250)) << "the box says: " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Unable to write to ") + desktop().StickerIniPath()))
        << text.toStdString();
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));

    // Still running, both notes on the screen, the old store whole.
    EXPECT_TRUE(WaitUntil([&] { return WaitForWindow(program, QStringLiteral("Pinvale"), 0) == 0; }, 10000, 200));
    EXPECT_FALSE(program.Process().WaitForExit(1500)) << "the program ended although nothing was saved";
    EXPECT_EQ(Stickers(program).size(), 2);
    EXPECT_EQ(StoreBytes(), old);

    // Writable again: the next Exit saves both notes and ends.
    lock.Release();
    ASSERT_TRUE(ChooseExit(program));
    ASSERT_TRUE(program.Process().WaitForExit(30000));
    EXPECT_EQ(program.Process().ExitCode(), 0);
    EXPECT_EQ(StoreValue(QStringLiteral("wincount")), QStringLiteral("2"));
    EXPECT_EQ(StoreValue(QStringLiteral("Note0")), QStringLiteral("old note"));
    EXPECT_EQ(StoreValue(QStringLiteral("Note1")), QStringLiteral("new note"));
}
