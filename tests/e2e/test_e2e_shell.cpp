// The program as a whole on a real X desktop: tray icon, single copy, hot-key
// grabs and the ways it ends.
#include "DesktopTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <csignal>

using namespace pv::e2e;

namespace {

const QKeyCombination kNewNote = Qt::ControlModifier | Qt::AltModifier | Qt::Key_N;
const QKeyCombination kManager = Qt::ControlModifier | Qt::AltModifier | Qt::Key_M;

class ProgramShell : public DesktopTest
{
protected:
    // A store from an earlier run holding one hidden note: no welcome notes,
    // no start-up balloon (a note exists) and no Exit question, so the tray
    // icon is the only window that shows.
    void PrepareQuietStart()
    {
        PrepareStore("[Configuration]\nExitProc=0\nwincount=1\n[Winlist]\nNote0=quiet\nVisibleStatus0=1\n");
    }

    // Windows in the tray panel that carry the program's caption.
    int PinvaleIconsInTray()
    {
        int count = 0;
        for (quint32 window : desktop().Descendants(desktop().TrayPanel())) {
            if (desktop().WindowName(window) == QLatin1String("Pinvale"))
                ++count;
        }
        return count;
    }

    static int DistinctColours(const QImage &image, const QRect &area)
    {
        QSet<QRgb> colours;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x)
                colours.insert(image.pixel(x, y));
        }
        return int(colours.size());
    }
};

} // namespace

TEST_F(ProgramShell, TrayIconDocksInTheTrayHostAndNothingElseShows)
{
    PrepareQuietStart();
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady()) << "the program's tray icon never reached the tray panel";

    const QList<quint32> icons = desktop().TrayIconsOf(program.Pid());
    ASSERT_EQ(icons.size(), 1);
    EXPECT_EQ(desktop().WindowName(icons[0]), QStringLiteral("Pinvale"));
    EXPECT_TRUE(desktop().IsViewable(icons[0]));
    const std::optional<QRect> geometry = desktop().WindowGeometry(icons[0]);
    ASSERT_TRUE(geometry.has_value());
    // trayer sits at the bottom right, 24 pixels high.
    EXPECT_GE(geometry->top(), 768 - 24);
    EXPECT_GE(geometry->width(), 16);

    // The icon is painted: its patch of the screen is not one flat colour.
    EXPECT_TRUE(WaitUntil([&] { return DistinctColours(desktop().Grab(), *geometry) >= 3; }, 20000, 250))
        << "the tray icon area stays blank";

    // The main form is never shown: the icon is the only visible window.
    for (quint32 window : desktop().WindowsOfPid(program.Pid(), true))
        EXPECT_TRUE(icons.contains(window)) << "unexpected visible window " << window;

    EXPECT_TRUE(program.EndWith(SIGTERM));
}

TEST_F(ProgramShell, SecondCopyEndsAtOnceWithStatusZeroAndTheFirstRunsOn)
{
    StickerProgram &first = StartSticker(QStringLiteral("first.log"));
    ASSERT_TRUE(first.WaitUntilReady());

    StickerProgram &second = StartSticker(QStringLiteral("second.log"));
    ASSERT_TRUE(second.Process().WaitForExit(20000)) << "the second copy did not end";
    EXPECT_TRUE(second.Process().ExitedNormally());
    EXPECT_EQ(second.Process().ExitCode(), 0);

    EXPECT_TRUE(first.StillRunning());
    EXPECT_EQ(PinvaleIconsInTray(), 1) << "one tray icon only";
    EXPECT_EQ(desktop().X().GrabbedVariants(kNewNote), 4) << "the first copy keeps its hot keys";

    // And again: the first copy keeps guarding after answering.
    StickerProgram &third = StartSticker(QStringLiteral("third.log"));
    ASSERT_TRUE(third.Process().WaitForExit(20000));
    EXPECT_EQ(third.Process().ExitCode(), 0);
    EXPECT_TRUE(first.EndWith(SIGTERM));
}

TEST_F(ProgramShell, HotKeysAreHeldWhileItRunsAndPressingThemKeepsItHealthy)
{
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    // Held for every Num Lock / Caps Lock state.
    EXPECT_EQ(desktop().X().GrabbedVariants(kNewNote), 4);
    EXPECT_EQ(desktop().X().GrabbedVariants(kManager), 4);
    // Another combination stays free for other programs.
    EXPECT_EQ(desktop().X().GrabbedVariants(Qt::ControlModifier | Qt::AltModifier | Qt::Key_K), 0);

    // What the keys do (a new note, the manager window) is checked together
    // with those windows; here the presses must reach a program that stays sound.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+n")));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+m")));
    EXPECT_TRUE(program.EndWith(SIGTERM));
    EXPECT_EQ(desktop().X().GrabbedVariants(kNewNote), 0) << "grabs must end with the program";
}

TEST_F(ProgramShell, ExitFromTheTrayMenuEndsWithStatusZero)
{
    PrepareQuietStart();
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    const QList<quint32> icons = desktop().TrayIconsOf(program.Pid());
    ASSERT_EQ(icons.size(), 1);
    const std::optional<QRect> icon = desktop().WindowGeometry(icons[0]);
    ASSERT_TRUE(icon.has_value());

    ASSERT_TRUE(desktop().MouseClick(icon->center(), 3));
    quint32 menu = 0;
    ASSERT_TRUE(WaitUntil([&] {
        for (quint32 window : desktop().WindowsOfPid(program.Pid(), true)) {
            if (!icons.contains(window))
                menu = window;
        }
        return menu != 0;
    })) << "no menu opened on a right click on the tray icon";
    const std::optional<QRect> menuGeometry = desktop().WindowGeometry(menu);
    ASSERT_TRUE(menuGeometry.has_value());
    // "Exit" is the last item: a few pixels above the menu's bottom edge.
    ASSERT_TRUE(desktop().MouseClick(QPoint(menuGeometry->center().x(), menuGeometry->bottom() - 8), 1));

    ASSERT_TRUE(program.Process().WaitForExit(30000)) << "Exit did not end the program";
    EXPECT_TRUE(program.Process().ExitedNormally());
    EXPECT_EQ(program.Process().ExitCode(), 0);
    EXPECT_TRUE(WaitUntil([&] { return PinvaleIconsInTray() == 0; }));
}

TEST_F(ProgramShell, SocketLeftByAKilledCopyDoesNotBlockTheNextStart)
{
    StickerProgram &crashed = StartSticker(QStringLiteral("crashed.log"));
    ASSERT_TRUE(crashed.WaitUntilReady());
    ASSERT_TRUE(crashed.Process().Signal(SIGKILL));
    ASSERT_TRUE(crashed.Process().WaitForExit(20000));
    // The scenario is real only if the dead copy left its socket behind.
    ASSERT_FALSE(QDir(desktop().RuntimeDir()).entryList({QStringLiteral("pinvale-*")}, QDir::System).isEmpty());

    StickerProgram &next = StartSticker(QStringLiteral("next.log"));
    EXPECT_TRUE(next.WaitUntilReady()) << "the new copy took the stale socket for a running copy";
    StickerProgram &extra = StartSticker(QStringLiteral("extra.log"));
    ASSERT_TRUE(extra.Process().WaitForExit(20000));
    EXPECT_EQ(extra.Process().ExitCode(), 0);
    EXPECT_TRUE(next.StillRunning());
    EXPECT_TRUE(next.EndWith(SIGTERM));
}

class ProgramEndsOnSignal : public ProgramShell, public ::testing::WithParamInterface<int>
{
};

TEST_P(ProgramEndsOnSignal, WithStatusZeroReleasingTrayAndKeys)
{
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_EQ(desktop().X().GrabbedVariants(kNewNote), 4);

    EXPECT_TRUE(program.EndWith(GetParam())) << "exit code " << program.Process().ExitCode();
    EXPECT_TRUE(WaitUntil([&] { return PinvaleIconsInTray() == 0; })) << "the tray icon stayed";
    EXPECT_EQ(desktop().X().GrabbedVariants(kNewNote), 0);
    EXPECT_EQ(desktop().X().GrabbedVariants(kManager), 0);
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, ProgramEndsOnSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int> &info) {
                             switch (info.param) {
                             case SIGTERM: return std::string("SIGTERM");
                             case SIGHUP: return std::string("SIGHUP");
                             default: return std::string("SIGINT");
                             }
                         });
