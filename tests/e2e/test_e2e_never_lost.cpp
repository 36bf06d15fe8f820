// A note is never lost: every action another start hands over leaves the
// running copy alive (with a tray under openbox, and in a Wayland session
// under mutter), "--exit" returns once the program has ended with its notes
// saved, and a note typed a few seconds before a SIGKILL comes back.
#include "DesktopTest.h"

#include <QThread>

#include <csignal>

using namespace pv::e2e;

namespace {

class NeverLost : public DesktopTest, public ::testing::WithParamInterface<DesktopKind>
{
protected:
    DesktopKind Kind() const override { return GetParam(); }

    QProcessEnvironment Environment()
    {
        QProcessEnvironment environment = desktop().ProgramEnvironment();
        // A Wayland session asks Qt for its Wayland plug-in; the program takes X11 itself.
        if (Kind() == DesktopKind::MutterWayland)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland;xcb"));
        return environment;
    }

    StickerProgram &Start(const QString &log = QStringLiteral("sticker.log"))
    {
        return StartSticker(log, Environment());
    }

    // Runs `sticker <arguments>` to its end: its exit status, or -1 when it
    // did not end in time or ended by a signal.
    int RunCommand(const QStringList &arguments, int timeoutMs = 20000)
    {
        ChildProcess &command = NewChild();
        if (!command.Start(QStringLiteral(PV_STICKER_PATH), arguments, Environment(),
                           m_artifacts + QStringLiteral("/command.log")))
            return -1;
        if (!command.WaitForExit(timeoutMs))
            return -1;
        return command.ExitedNormally() ? command.ExitCode() : -1;
    }

    bool WaitForNotes(const StickerProgram &program, int count)
    {
        return WaitUntil([&] { return Stickers(program).size() == count; }, 30000);
    }

    bool StoreHolds(const QString &text)
    {
        return desktop().ReadStickerIni().value_or(QString()).contains(text);
    }
};

TEST_P(NeverLost, EveryHandedOverActionLeavesTheRunningCopyAlive)
{
    PrepareStore("[Configuration]\nExitProc=0\nwincount=1\n[Winlist]\nNote0=Stored\nLeft0=40\nTop0=60\n");
    StickerProgram &program = Start();
    ASSERT_TRUE(WaitForNotes(program, 1));

    const QList<QStringList> actions = {
        {},
        {QStringLiteral("--new-note"), QStringLiteral("hello")},
        {QStringLiteral("--new-note")},
        {QStringLiteral("--manager")},
        {QStringLiteral("--settings")},
        {QStringLiteral("--hide-all")},
        {QStringLiteral("--show-hidden")},
    };
    for (const QStringList &action : actions) {
        SCOPED_TRACE(action.join(u' ').toStdString());
        for (int time = 0; time < 2; ++time) {
            EXPECT_EQ(RunCommand(action), 0);
            // Long enough for the windows the action opens to open.
            QThread::msleep(700);
            ASSERT_TRUE(program.StillRunning()) << "the running copy died";
        }
    }
    EXPECT_TRUE(WaitUntil([&] { return StoreHolds(QStringLiteral("Note")) && StoreHolds(QStringLiteral("=hello")); }))
        << "the handed-over note was not stored";

    // "--exit" returns once the program has ended, its notes saved, without a question.
    EXPECT_EQ(RunCommand({QStringLiteral("--exit")}, 60000), 0);
    // Its last steps (the application object, the process's own end) follow the answer.
    EXPECT_TRUE(program.Process().WaitForExit(5000)) << "--exit returned while the program still ran";
    EXPECT_TRUE(program.Process().ExitedNormally());
    EXPECT_EQ(program.Process().ExitCode(), 0);
    EXPECT_TRUE(StoreHolds(QStringLiteral("=hello")));
    // Nothing left to end.
    EXPECT_EQ(RunCommand({QStringLiteral("--exit")}), 0);
}

using NeverLostOnOpenbox = NeverLost;

// Typed through the hot key, which needs the X11 desktop's grabs.
TEST_P(NeverLostOnOpenbox, NoteTypedSecondsBeforeASigkillComesBack)
{
    PrepareStore("[Configuration]\nExitProc=0\nwincount=0\n");
    StickerProgram &program = Start();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+n")));
    ASSERT_TRUE(WaitForNotes(program, 1)) << "the hot key made no note";
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                                   QStringLiteral("typed before the kill")}));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
    // The user's pause before the program is killed.
    QThread::sleep(3);
    ASSERT_TRUE(program.Process().Signal(SIGKILL));
    ASSERT_TRUE(program.Process().WaitForExit(10000));

    StickerProgram &again = Start(QStringLiteral("sticker-again.log"));
    EXPECT_TRUE(WaitForNotes(again, 1)) << "the note did not come back";
    EXPECT_TRUE(StoreHolds(QStringLiteral("Note0=typed before the kill")));
    EXPECT_TRUE(again.EndWith(SIGTERM));
}

INSTANTIATE_TEST_SUITE_P(Desktops, NeverLost,
                         ::testing::Values(DesktopKind::X11WithTray, DesktopKind::MutterWayland),
                         [](const ::testing::TestParamInfo<DesktopKind> &info) {
                             return info.param == DesktopKind::X11WithTray ? std::string("OpenboxWithTray")
                                                                           : std::string("MutterWayland");
                         });
INSTANTIATE_TEST_SUITE_P(Desktops, NeverLostOnOpenbox, ::testing::Values(DesktopKind::X11WithTray),
                         [](const ::testing::TestParamInfo<DesktopKind> &) { return std::string("OpenboxWithTray"); });

} // namespace
