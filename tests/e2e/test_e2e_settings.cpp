// The settings dialog in the real program on an X desktop: opened from the
// tray menu, a larger font size and a new translucency confirmed with OK
// reach every open sticker at once, and sticker.ini keeps them for the next
// start.
#include "DesktopTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <climits>
#include <csignal>
#include <signal.h>

using namespace pv::e2e;

namespace {

class SettingsOnDesktop : public DesktopTest
{
protected:
    // The notes on screen: windows of a sticker's size, not the dialog's example.
    QList<std::pair<quint32, QRect>> Notes(const StickerProgram &program)
    {
        QList<std::pair<quint32, QRect>> notes = Stickers(program);
        notes.removeIf([&](const auto &sticker) {
            return desktop().WindowName(sticker.first) == QLatin1String("Example");
        });
        return notes;
    }

    // A visible window of the program with this caption (not its tray icon);
    // 0 when none shows in time.
    quint32 WaitForWindow(StickerProgram &program, const QString &caption, int timeoutMs = 20000)
    {
        const QList<quint32> icons = desktop().TrayIconsOf(program.Pid());
        quint32 found = 0;
        WaitUntil([&] {
            for (quint32 window : desktop().WindowsOfPid(program.Pid(), true)) {
                if (!icons.contains(window) && desktop().WindowName(window) == caption)
                    found = window;
            }
            return found != 0;
        }, timeoutMs, 100);
        return found;
    }

    // The window's translucency as its alpha (0..255), or -1 when it has none set.
    int Alpha(quint32 window)
    {
        QString out;
        if (!desktop().RunTool(QStringLiteral("xprop"),
                               {QStringLiteral("-id"), QString::number(window),
                                QStringLiteral("_NET_WM_WINDOW_OPACITY")},
                               &out))
            return -1;
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("=\\s*(\\d+)")).match(out);
        if (!m.hasMatch())
            return -1;
        return int(qRound(m.captured(1).toDouble() / 4294967295.0 * 255.0));
    }

    // The box around the dark text pixels (the note colour is a dark purple on
    // light paper) in the sticker's text area.
    static QRect InkBox(const QImage &screen, const QRect &sticker)
    {
        const QRect area = QRect(sticker.left() + 4, sticker.top() + 22, 200, 100).intersected(screen.rect());
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = screen.pixelColor(x, y);
                if (c.lightness() < 110 && c.blue() > c.green()) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
            }
        }
        return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    }

    // Right click on the tray icon, then "Settings...": counted up from the
    // last item, past Exit, Close All, Hide All, Show Hidden and Help (all
    // enabled while notes show and one is hidden).
    bool ChooseSettings(StickerProgram &program)
    {
        if (!OpenTrayMenu(program))
            return false;
        for (int i = 0; i < 6; ++i) {
            if (!desktop().SendKeys(QStringLiteral("Up")))
                return false;
        }
        return desktop().SendKeys(QStringLiteral("Return"));
    }

    // Copies of the program running on this desktop, by process id.
    QList<qint64> ProgramCopies()
    {
        QList<qint64> pids;
        const QString program = QFileInfo(QStringLiteral(PV_STICKER_PATH)).canonicalFilePath();
        const QByteArray display = "DISPLAY=" + desktop().Display().toUtf8();
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number)
                continue;
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != program)
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(display))
                pids.append(pid);
        }
        return pids;
    }
};

} // namespace

TEST_F(SettingsOnDesktop, FontSizeAndTranslucencyFromTheTrayMenuReachEveryStickerAndTheNextStart)
{
    PrepareStore("[Configuration]\nExitProc=0\nwincount=3\n[Winlist]\n"
                 "Note0=Hello\nLeft0=40\nTop0=50\nColorIndex0=40\n"
                 "Note1=Hello\nLeft1=320\nTop1=50\nColorIndex1=40\n"
                 "Note2=hidden\nVisibleStatus2=1\n");
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitUntil([&] { return Notes(program).size() == 2; })) << "the two shown notes";
    const auto stickers = Notes(program);

    // Before: the stored defaults, 10 points and alpha 220.
    QList<QRect> inkBefore;
    ASSERT_TRUE(WaitUntil([&] {
        inkBefore.clear();
        const QImage screen = desktop().Grab();
        for (const auto &[window, geometry] : stickers)
            inkBefore.append(InkBox(screen, geometry));
        return !inkBefore[0].isNull() && !inkBefore[1].isNull();
    }, 20000, 200)) << "the note text never showed";
    for (const auto &[window, geometry] : stickers)
        EXPECT_NEAR(Alpha(window), 220, 1);

    ASSERT_TRUE(ChooseSettings(program));
    const quint32 dialog = WaitForWindow(program, QStringLiteral("Pinvale Settings"));
    ASSERT_NE(dialog, 0u) << "the settings dialog did not open";
    ASSERT_NE(WaitForWindow(program, QStringLiteral("Example")), 0u) << "no example sticker beside the dialog";

    // " Font" page: the size field, then a size typed over the old one.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+Tab")));
    ASSERT_TRUE(ClickInWindow(dialog, QPoint(292, 101)));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("14")}));
    // "Screen" page: the track bar to 100, then five page steps up to 150.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+Tab")));
    ASSERT_TRUE(ClickInWindow(dialog, QPoint(169, 113)));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Home")));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Prior")));
    // OK.
    ASSERT_TRUE(ClickInWindow(dialog, QPoint(139, 326)));
    ASSERT_TRUE(WaitUntil([&] { return desktop().WindowsOfPid(program.Pid(), true).size() > 0
                                       && WaitForWindow(program, QStringLiteral("Pinvale Settings"), 0) == 0; }))
        << "OK did not close the dialog";

    // Every shown sticker at once: larger text, the new translucency.
    for (const auto &[window, geometry] : stickers)
        EXPECT_TRUE(WaitUntil([&] { return Alpha(window) == 150; }, 10000, 100)) << "alpha " << Alpha(window);
    QList<QRect> inkAfter;
    EXPECT_TRUE(WaitUntil([&] {
        inkAfter.clear();
        const QImage screen = desktop().Grab();
        for (const auto &[window, geometry] : stickers)
            inkAfter.append(InkBox(screen, geometry));
        for (int i = 0; i < 2; ++i) {
            if (inkAfter[i].isNull() || inkAfter[i].height() < inkBefore[i].height() + 3
                || inkAfter[i].width() < inkBefore[i].width() + 6)
                return false;
        }
        return true;
    }, 20000, 200)) << "text boxes before " << inkBefore[0].width() << "x" << inkBefore[0].height() << " after "
                    << (inkAfter.isEmpty() ? 0 : inkAfter[0].width()) << "x"
                    << (inkAfter.isEmpty() ? 0 : inkAfter[0].height());

    EXPECT_EQ(StoreValue(QStringLiteral("FontSize")), QStringLiteral("14"));
    EXPECT_EQ(StoreValue(QStringLiteral("TransparentValue")), QStringLiteral("150"));

    // The next start keeps both.
    ASSERT_TRUE(program.EndWith(SIGTERM));
    EXPECT_EQ(StoreValue(QStringLiteral("FontSize")), QStringLiteral("14"));
    EXPECT_EQ(StoreValue(QStringLiteral("TransparentValue")), QStringLiteral("150"));
    StickerProgram &again = StartSticker(QStringLiteral("again.log"));
    ASSERT_TRUE(again.WaitUntilReady());
    ASSERT_TRUE(WaitUntil([&] { return Notes(again).size() == 2; }));
    for (const auto &[window, geometry] : Notes(again))
        EXPECT_TRUE(WaitUntil([&] { return Alpha(window) == 150; }, 10000, 100)) << "alpha " << Alpha(window);
    EXPECT_TRUE(WaitUntil([&] {
        const QImage screen = desktop().Grab();
        const auto now = Notes(again);
        for (const auto &[window, geometry] : now) {
            const QRect ink = InkBox(screen, geometry);
            if (ink.isNull() || ink.height() < inkBefore[0].height() + 3)
                return false;
        }
        return now.size() == 2;
    }, 20000, 200)) << "the restarted notes have the old text size";
    EXPECT_TRUE(again.EndWith(SIGTERM));
}

TEST_F(SettingsOnDesktop, NewHotKeyHeldByAnotherProgramIsReportedAndTheOldOneKeepsWorking)
{
    const QKeyCombination newNote = Qt::ControlModifier | Qt::AltModifier | Qt::Key_N;
    const QKeyCombination wanted = Qt::ControlModifier | Qt::AltModifier | Qt::Key_K;
    PrepareStore("[Configuration]\nExitProc=0\nwincount=3\n[Winlist]\n"
                 "Note0=one\nLeft0=40\nTop0=50\nNote1=two\nLeft1=320\nTop1=50\nNote2=hidden\nVisibleStatus2=1\n");
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitUntil([&] { return Notes(program).size() == 2; }));
    ASSERT_EQ(desktop().X().GrabbedVariants(newNote), 4);

    ASSERT_TRUE(ChooseSettings(program));
    const quint32 dialog = WaitForWindow(program, QStringLiteral("Pinvale Settings"));
    ASSERT_NE(dialog, 0u);
    // The new-note field: while it has the focus the program lets its own
    // keys go, so the combination pressed reaches the field.
    ASSERT_TRUE(ClickInWindow(dialog, QPoint(228, 89)));
    EXPECT_TRUE(WaitUntil([&] { return desktop().X().GrabbedVariants(newNote) == 0; }, 10000, 100))
        << "the program kept its hot key while the field had the focus";
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+k")));

    // Now another program takes the combination before OK.
    ASSERT_TRUE(desktop().X().Grab(wanted, {0}));
    ASSERT_TRUE(ClickInWindow(dialog, QPoint(139, 326)));
    const quint32 box = WaitForWindow(program, QStringLiteral("Pinvale"));
    ASSERT_NE(box, 0u) << "no message about the hot key";
    QString text;
    EXPECT_TRUE(WaitUntil([&] {
        ClickInWindow(box, QPoint(100, 20));
        desktop().SendKeys(QStringLiteral("ctrl+a"));
        desktop().SendKeys(QStringLiteral("ctrl+c"));
        text = ClipboardText();
        return text.contains(QStringLiteral("Ctrl+Alt+K"));
    }, 10000, 250)) << "the box says: " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ctrl+Alt+N"))) << text.toStdString();
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
    EXPECT_TRUE(WaitUntil([&] { return WaitForWindow(program, QStringLiteral("Pinvale"), 0) == 0; }, 10000, 200));

    // The old key still works: held by the program, and it makes a note.
    EXPECT_TRUE(WaitUntil([&] { return desktop().X().GrabbedVariants(newNote) == 4; }, 10000, 100));
    EXPECT_EQ(StoreValue(QStringLiteral("HotKey")), QStringLiteral("Ctrl+Alt+N"));
    desktop().X().Release();
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+n")));
    EXPECT_TRUE(WaitUntil([&] { return Notes(program).size() == 3; })) << "Ctrl+Alt+N made no note";
    EXPECT_TRUE(program.EndWith(SIGTERM));
}

TEST_F(SettingsOnDesktop, ShadowChangeRestartsIntoANewCopyWithEveryNote)
{
    PrepareStore("[Configuration]\nExitProc=1\nwincount=3\n[Winlist]\n"
                 "Note0=one\nLeft0=40\nTop0=50\nNote1=two\nLeft1=320\nTop1=50\nNote2=hidden\nVisibleStatus2=1\n");
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitUntil([&] { return Notes(program).size() == 2; }));

    ASSERT_TRUE(ChooseSettings(program));
    const quint32 dialog = WaitForWindow(program, QStringLiteral("Pinvale Settings"));
    ASSERT_NE(dialog, 0u);
    // "Screen" page, "Enable Shadows", OK, and Yes to the restart.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+Tab")));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+Tab")));
    ASSERT_TRUE(ClickInWindow(dialog, QPoint(60, 234)));
    ASSERT_TRUE(ClickInWindow(dialog, QPoint(139, 326)));
    ASSERT_NE(WaitForWindow(program, QStringLiteral("Pinvale")), 0u) << "no restart question";
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("alt+y")));

    // The old copy ends well, without the exit question; a new one runs.
    ASSERT_TRUE(program.Process().WaitForExit(30000)) << "the program did not end for the restart";
    EXPECT_TRUE(program.Process().ExitedNormally());
    EXPECT_EQ(program.Process().ExitCode(), 0);
    QList<qint64> copies;
    ASSERT_TRUE(WaitUntil([&] {
        copies = ProgramCopies();
        return copies.size() == 1;
    })) << "no new copy started (or the guard sent it away)";
    const qint64 pid = copies.first();
    auto end = qScopeGuard([pid] { ::kill(pid, SIGKILL); });
    EXPECT_NE(pid, program.Pid());
    EXPECT_TRUE(WaitUntil([&] { return desktop().TrayIconsOf(pid).size() == 1; })) << "the new copy has no tray icon";
    const QKeyCombination newNote = Qt::ControlModifier | Qt::AltModifier | Qt::Key_N;
    EXPECT_TRUE(WaitUntil([&] { return desktop().X().GrabbedVariants(newNote) == 4; }))
        << "the new copy could not take the hot key";

    // Every note came along, and the setting is stored.
    EXPECT_EQ(StoreValue(QStringLiteral("Shadow")), QStringLiteral("1"));
    EXPECT_EQ(StoreValue(QStringLiteral("wincount")), QStringLiteral("3"));
    EXPECT_TRUE(WaitUntil([&] {
        int shown = 0;
        for (quint32 window : desktop().WindowsOfPid(pid, true)) {
            const std::optional<QRect> g = desktop().WindowGeometry(window);
            shown += g && g->size() == kStickerSize ? 1 : 0;
        }
        return shown == 2;
    })) << "the two shown notes did not come back";

    ::kill(pid, SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return ProgramCopies().isEmpty(); }, 30000, 100));
    end.dismiss();
    EXPECT_EQ(StoreValue(QStringLiteral("Note2")), QStringLiteral("hidden"));
}

// Notes stay on top by default; the dialog opens above the ones where it shows.
TEST_F(SettingsOnDesktop, DialogOpensAboveStayOnTopNotes)
{
    // Two notes where the centred dialog shows, one hidden (for the menu's items).
    PrepareStore("[Configuration]\nExitProc=0\nwincount=3\n[Winlist]\n"
                 "Note0=Over the tabs\nLeft0=330\nTop0=230\n"
                 "Note1=Over OK\nLeft1=480\nTop1=420\n"
                 "Note2=hidden\nVisibleStatus2=1\n");
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitUntil([&] { return Notes(program).size() == 2; })) << "the two shown notes";
    const auto notes = Notes(program);

    ASSERT_TRUE(ChooseSettings(program));
    const quint32 dialog = WaitForWindow(program, QStringLiteral("Pinvale Settings"));
    ASSERT_NE(dialog, 0u) << "the settings dialog did not open";
    EXPECT_TRUE(WaitUntil([&] {
        const QList<quint32> stack = desktop().StackingOrder();
        for (const auto &[window, geometry] : notes) {
            if (!stack.contains(window) || stack.indexOf(dialog) < stack.indexOf(window))
                return false;
        }
        return true;
    })) << "the dialog is beneath a note";
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Escape")));
    EXPECT_TRUE(WaitUntil([&] { return VisibleWindowNamed(program, QStringLiteral("Pinvale Settings")) == 0; }));
    EXPECT_TRUE(program.EndWith(SIGTERM));
}
