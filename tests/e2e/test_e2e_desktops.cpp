// The desktops people run: a Wayland session under GNOME's compositor
// (mutter, headless, with Xwayland), which shows no tray; an X11 desktop
// without a tray host; the command line; the portal's global shortcuts.
// The desktop services are stand-ins on the test desktop's private bus.
#include "DesktopTest.h"

#include <QElapsedTimer>

#include <algorithm>
#include <csignal>

using namespace pv::e2e;

namespace {

const QString kManagerCaption = QStringLiteral("Pinvale Manager");

// Shared by both kinds of desktop without a tray.
class TraylessDesktop : public DesktopTest
{
protected:
    // Two shown notes at known places, no exit question.
    void PrepareTwoNotes()
    {
        PrepareStore("[Configuration]\nExitProc=0\nwincount=2\n[Winlist]\n"
                     "Note0=Shopping list\nLeft0=40\nTop0=60\n"
                     "Note1=Dentist on Friday\nLeft1=500\nTop1=300\n");
    }

    // The environment a session gives, but for this program: a Wayland
    // session asks Qt for its Wayland plug-in, which the program must not take.
    QProcessEnvironment SessionEnvironment() const
    {
        QProcessEnvironment environment = const_cast<TraylessDesktop *>(this)->desktop().ProgramEnvironment();
        if (Kind() == DesktopKind::MutterWayland)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland;xcb"));
        return environment;
    }

    StickerProgram &StartInSession(const QStringList &arguments = {}, const QString &log = QStringLiteral("sticker.log"))
    {
        return StartSticker(log, SessionEnvironment(), arguments);
    }

    // Runs `sticker <arguments>` to its end; its exit status, or -1 when it
    // did not end in time. Its output goes into `output` when given.
    int RunCommand(const QStringList &arguments, QString *output = nullptr)
    {
        ChildProcess &command = NewChild();
        if (!command.Start(QStringLiteral(PV_STICKER_PATH), arguments, SessionEnvironment(),
                           m_artifacts + QStringLiteral("/command.log"), output != nullptr))
            return -1;
        if (!command.WaitForExit(20000))
            return -1;
        if (output)
            *output = QString::fromUtf8(command.Process().readAllStandardOutput());
        return command.ExitedNormally() ? command.ExitCode() : -1;
    }

    // A stand-in desktop service on the private bus, once it says it is ready.
    ChildProcess *StartStandIn(const QString &role)
    {
        ChildProcess &standIn = NewChild();
        if (!standIn.Start(QStringLiteral(PV_DBUS_STANDIN_PATH), {role}, desktop().ProgramEnvironment(),
                           m_artifacts + QStringLiteral("/standin.log"), true))
            return nullptr;
        const std::optional<QString> ready = standIn.ReadLine(20000);
        return ready == QStringLiteral("ready") ? &standIn : nullptr;
    }

    // The stand-in's next line that starts with `prefix`; empty when none comes.
    static QString NextLine(ChildProcess &standIn, const QString &prefix, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            const std::optional<QString> line = standIn.ReadLine(int(timeoutMs - timer.elapsed()));
            if (!line)
                break;
            if (line->startsWith(prefix))
                return *line;
        }
        return QString();
    }

    bool WaitForNotes(const StickerProgram &program, int count)
    {
        return WaitUntil([&] { return Stickers(program).size() == count; }, 30000);
    }

    bool ManagerShows(const StickerProgram &program)
    {
        return WaitUntil([&] { return VisibleWindowNamed(program, kManagerCaption) != 0; });
    }
};

class WaylandSession : public TraylessDesktop
{
protected:
    DesktopKind Kind() const override { return DesktopKind::MutterWayland; }
};

class DesktopWithoutTray : public TraylessDesktop
{
protected:
    DesktopKind Kind() const override { return DesktopKind::X11WithoutTray; }
};

} // namespace

TEST_F(WaylandSession, NotesAppearAtTheirStoredPlacesThroughXwayland)
{
    PrepareTwoNotes();
    StickerProgram &program = StartInSession();
    ASSERT_TRUE(WaitForNotes(program, 2)) << "the stored notes did not show";
    QList<QPoint> places;
    for (const auto &[window, geometry] : Stickers(program))
        places << geometry.topLeft();
    std::sort(places.begin(), places.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    EXPECT_EQ(places, (QList<QPoint>{QPoint(40, 60), QPoint(500, 300)}));
    EXPECT_TRUE(program.EndWith(SIGTERM));
}

TEST_F(WaylandSession, CommandLineMakesStoredNotesAndOpensTheManager)
{
    PrepareTwoNotes();
    // With no copy running the program starts and then makes the note.
    StickerProgram &program = StartInSession({QStringLiteral("--new-note"), QStringLiteral("First from the command")});
    ASSERT_TRUE(WaitForNotes(program, 3));
    EXPECT_TRUE(WaitUntil([&] {
        return desktop().ReadStickerIni().value_or(QString()).contains(QStringLiteral("First from the command"));
    })) << "the new note was not stored";

    // With a copy running the command hands the action over and ends at once.
    EXPECT_EQ(RunCommand({QStringLiteral("--new-note"), QStringLiteral("Buy"), QStringLiteral("milk")}), 0);
    ASSERT_TRUE(WaitForNotes(program, 4));
    EXPECT_TRUE(program.StillRunning()) << "after --new-note";
    EXPECT_TRUE(WaitUntil([&] { return desktop().ReadStickerIni().value_or(QString()).contains(QStringLiteral("Buy milk")); }))
        << "the handed-over note was not stored";

    EXPECT_EQ(RunCommand({QStringLiteral("--manager")}), 0);
    EXPECT_TRUE(ManagerShows(program)) << "--manager opened no manager";
    EXPECT_TRUE(program.StillRunning()) << "after --manager";

    // Usage errors and help need no running copy and leave this one alone.
    QString help;
    EXPECT_EQ(RunCommand({QStringLiteral("--help")}, &help), 0);
    EXPECT_TRUE(help.contains(QStringLiteral("--new-note"))) << help.toStdString();
    EXPECT_EQ(RunCommand({QStringLiteral("--no-such-option")}), 2);
    EXPECT_TRUE(program.StillRunning());
    EXPECT_TRUE(program.EndWith(SIGTERM));
}

TEST_F(WaylandSession, SecondStartWithoutATrayShowsTheManager)
{
    PrepareTwoNotes();
    StickerProgram &program = StartInSession();
    ASSERT_TRUE(WaitForNotes(program, 2));
    EXPECT_EQ(VisibleWindowNamed(program, kManagerCaption), 0u);
    EXPECT_EQ(RunCommand({}), 0);
    EXPECT_TRUE(ManagerShows(program)) << "a second start opened no manager";
    EXPECT_TRUE(program.StillRunning());
}

TEST_F(WaylandSession, PortalBindsBothShortcutsAndItsActivationMakesANote)
{
    ChildProcess *portal = StartStandIn(QStringLiteral("portal"));
    ASSERT_NE(portal, nullptr) << "the stand-in portal did not start (see standin.log)";
    PrepareTwoNotes();
    StickerProgram &program = StartInSession();
    ASSERT_TRUE(WaitForNotes(program, 2));

    EXPECT_EQ(NextLine(*portal, QStringLiteral("call ")), QStringLiteral("call Get"));
    EXPECT_EQ(NextLine(*portal, QStringLiteral("call ")), QStringLiteral("call CreateSession"));
    EXPECT_EQ(NextLine(*portal, QStringLiteral("bind ")), QStringLiteral("bind manager=CTRL+ALT+m new-note=CTRL+ALT+n"));

    ASSERT_TRUE(portal->Write("activate new-note\n"));
    EXPECT_TRUE(WaitForNotes(program, 3)) << "the portal's new-note shortcut made no note";
    ASSERT_TRUE(portal->Write("activate manager\n"));
    EXPECT_TRUE(ManagerShows(program)) << "the portal's manager shortcut opened no manager";
    EXPECT_TRUE(program.StillRunning()) << "after the portal's activations";
    EXPECT_TRUE(program.EndWith(SIGTERM));
}

TEST_F(WaylandSession, MissingOrFailingPortalLeavesTheProgramWorking)
{
    for (const bool portalAnswersAnError : {false, true}) {
        SCOPED_TRACE(portalAnswersAnError ? "portal answers an error" : "no portal");
        ChildProcess *portal = nullptr;
        if (portalAnswersAnError) {
            portal = StartStandIn(QStringLiteral("portal-error"));
            ASSERT_NE(portal, nullptr);
        }
        PrepareTwoNotes();
        StickerProgram &program =
            StartInSession({}, portalAnswersAnError ? QStringLiteral("sticker-error.log") : QStringLiteral("sticker.log"));
        ASSERT_TRUE(WaitForNotes(program, 2));
        if (portal)
            EXPECT_EQ(NextLine(*portal, QStringLiteral("call CreateSession")), QStringLiteral("call CreateSession"));
        EXPECT_EQ(RunCommand({QStringLiteral("--new-note"), QStringLiteral("Still here")}), 0);
        EXPECT_TRUE(WaitForNotes(program, 3));
        EXPECT_TRUE(program.StillRunning()) << "after --new-note";
        EXPECT_TRUE(program.EndWith(SIGTERM));
        if (portal)
            portal->Kill();
    }
}

TEST_F(DesktopWithoutTray, NotificationsReplaceBalloonsAndANewStartShowsTheManager)
{
    ChildProcess *notifications = StartStandIn(QStringLiteral("notifications"));
    ASSERT_NE(notifications, nullptr) << "the stand-in notification service did not start (see standin.log)";
    // No notes: the start-up hint is due.
    PrepareStore("[Configuration]\nExitProc=0\nwincount=0\n");
    StickerProgram &program = StartInSession();

    // After the time a late tray may take: the start-up hint, then once how to reach the program.
    const QString hint = NextLine(*notifications, QStringLiteral("notify "), 30000);
    EXPECT_TRUE(hint.contains(QStringLiteral("|")) && hint.contains(QStringLiteral("Ctrl+Alt+N")))
        << hint.toStdString();
    const QString reach = NextLine(*notifications, QStringLiteral("notify "), 10000);
    EXPECT_TRUE(reach.contains(QStringLiteral("without a tray icon"))) << reach.toStdString();
    EXPECT_TRUE(reach.contains(QStringLiteral("Ctrl+Alt+M"))) << reach.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return StoreValue(QStringLiteral("NoTrayHintShown")) == QStringLiteral("1"); }));

    EXPECT_EQ(RunCommand({}), 0);
    EXPECT_TRUE(ManagerShows(program)) << "a second start opened no manager";
    EXPECT_TRUE(program.StillRunning()) << "after a second start";
    EXPECT_TRUE(program.EndWith(SIGTERM));

    // Said once: the next start says nothing of it.
    StickerProgram &again = StartInSession({}, QStringLiteral("sticker-again.log"));
    const QString next = NextLine(*notifications, QStringLiteral("notify "), 15000);
    EXPECT_FALSE(next.contains(QStringLiteral("without a tray icon"))) << next.toStdString();
    EXPECT_TRUE(again.EndWith(SIGTERM));
}
