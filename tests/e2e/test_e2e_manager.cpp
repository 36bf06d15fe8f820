// The manager window in the real program: the manager hot key opens it, a
// hidden note is found with its search box and shown from it, and closing it
// (by the window manager, or by the program's end) keeps its placement.
#include "DesktopTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>

using namespace pv::e2e;

namespace {

const QString kManagerCaption = QStringLiteral("Pinvale Manager");

class ManagerWindow : public DesktopTest
{
protected:
    // A store holding one shown and one hidden note, no exit question.
    void PrepareTwoNotes()
    {
        PrepareStore("[Configuration]\nExitProc=0\nwincount=2\n[Winlist]\n"
                     "Note0=Shopping list\nLeft0=40\nTop0=40\n"
                     "Note1=Dentist on Friday\nVisibleStatus1=1\nLeft1=500\nTop1=300\n");
    }

    // Presses the manager hot key and waits for the window.
    quint32 OpenManager(const StickerProgram &program)
    {
        EXPECT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+m")));
        quint32 manager = 0;
        EXPECT_TRUE(WaitUntil([&] { return (manager = VisibleWindowNamed(program, kManagerCaption)) != 0; }))
            << "Ctrl+Alt+M opened no \"Pinvale Manager\" window";
        return manager;
    }

    bool Activate(quint32 window)
    {
        return desktop().RunTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
    }
};

} // namespace

TEST_F(ManagerWindow, HotKeyOpensItAHiddenNoteIsShownFromItAndClosingKeepsItsPlacement)
{
    PrepareTwoNotes();
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitUntil([&] { return StickerWindows(program).size() == 1; })) << "the shown note is missing";

    const quint32 manager = OpenManager(program);
    ASSERT_NE(manager, 0u);
    const std::optional<QRect> bounds = desktop().WindowGeometry(manager);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_GE(bounds->width(), 484);
    EXPECT_GE(bounds->height(), 367);

    // An ordinary, resizable window that stays out of the taskbar like the
    // program's other windows.
    QString state;
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xprop"),
                                  {QStringLiteral("-id"), QString::number(manager), QStringLiteral("_NET_WM_STATE"),
                                   QStringLiteral("_NET_WM_WINDOW_TYPE")},
                                  &state));
    EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_TASKBAR")) << state.toStdString();
    EXPECT_TRUE(state.contains("_NET_WM_WINDOW_TYPE_NORMAL")) << state.toStdString();

    // Pressing the hot key again brings the same window, not a second one.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+m")));
    QThread::msleep(400);
    int managers = 0;
    for (quint32 window : desktop().WindowsOfPid(program.Pid(), true))
        managers += desktop().WindowName(window) == kManagerCaption ? 1 : 0;
    EXPECT_EQ(managers, 1);

    // The hidden note is listed: the search box finds it, and Return shows it.
    ASSERT_TRUE(Activate(manager));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+f")));
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                                   QStringLiteral("dentist")}));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
    EXPECT_TRUE(WaitUntil([&] { return StickerWindows(program).size() == 2; }))
        << "the hidden note did not show from the manager";
    bool atItsPlace = false;
    for (quint32 window : StickerWindows(program))
        atItsPlace = atItsPlace || desktop().WindowGeometry(window)->topLeft() == QPoint(500, 300);
    EXPECT_TRUE(atItsPlace) << "the shown note is not where it was stored";

    // The window manager's close (Alt+F4) closes it and writes [frmManager].
    ASSERT_TRUE(Activate(manager));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("alt+F4")));
    EXPECT_TRUE(WaitUntil([&] { return VisibleWindowNamed(program, kManagerCaption) == 0; }))
        << "the manager did not close";
    EXPECT_TRUE(WaitUntil([&] { return desktop().ReadStickerIni().value_or(QString()).contains("[frmManager]"); }))
        << "closing the manager wrote no placement";
    const QString ini = desktop().ReadStickerIni().value_or(QString());
    EXPECT_TRUE(ini.contains("State=0")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("ToolBar=1")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("StatusBar=1")) << ini.toStdString();

    // Open again and end the program: the placement survives the note store's
    // rewrite, and the note shown from the manager is stored as shown.
    ASSERT_NE(OpenManager(program), 0u);
    EXPECT_TRUE(program.EndWith(SIGTERM));
    const QString after = desktop().ReadStickerIni().value_or(QString());
    EXPECT_TRUE(after.contains("[frmManager]")) << after.toStdString();
    EXPECT_TRUE(after.contains("Note1=Dentist on Friday")) << after.toStdString();
    EXPECT_FALSE(after.contains("VisibleStatus1=1")) << after.toStdString();
}

TEST_F(ManagerWindow, TrayMenuItemOpensIt)
{
    PrepareTwoNotes();
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    const QList<quint32> icons = desktop().TrayIconsOf(program.Pid());
    ASSERT_EQ(icons.size(), 1);
    const std::optional<QRect> icon = desktop().WindowGeometry(icons[0]);
    ASSERT_TRUE(icon.has_value());
    const QList<quint32> before = desktop().WindowsOfPid(program.Pid(), true);

    ASSERT_TRUE(desktop().MouseClick(icon->center(), 3));
    quint32 menu = 0;
    ASSERT_TRUE(WaitUntil([&] {
        for (quint32 window : desktop().WindowsOfPid(program.Pid(), true)) {
            if (!before.contains(window))
                menu = window;
        }
        return menu != 0;
    })) << "no menu opened on a right click on the tray icon";
    // "About...", "New Note...", then "Manager..." (separators are skipped).
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"),
                                   QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                                   QStringLiteral("Return")}));
    EXPECT_TRUE(WaitUntil([&] { return VisibleWindowNamed(program, kManagerCaption) != 0; }))
        << "\"Manager...\" opened no manager window";
    EXPECT_TRUE(program.EndWith(SIGTERM));
    EXPECT_TRUE(desktop().ReadStickerIni().value_or(QString()).contains("[frmManager]"))
        << "the program's end did not close the manager";
}

// The notes stay on top; the manager still opens above the one it covers,
// and closing and opening it again leaves it where it was, time after time.
TEST_F(ManagerWindow, OpensAboveAStayOnTopNoteAndReopensWhereItWasClosed)
{
    PrepareStore("[Configuration]\nExitProc=0\nwincount=1\n[Winlist]\n"
                 "Note0=Under the manager\nLeft0=300\nTop0=250\n"
                 "[frmManager]\nState=0\nLeft=200\nTop=150\nWidth=484\nHeight=367\nToolBar=1\nStatusBar=1\n");
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitUntil([&] { return StickerWindows(program).size() == 1; })) << "the note is missing";
    const quint32 note = StickerWindows(program).first();

    std::optional<QRect> first;
    for (int opening = 0; opening < 3; ++opening) {
        const quint32 manager = OpenManager(program);
        ASSERT_NE(manager, 0u);
        EXPECT_TRUE(WaitUntil([&] {
            const QList<quint32> stack = desktop().StackingOrder();
            return stack.contains(note) && stack.indexOf(manager) > stack.indexOf(note);
        })) << "opening " << opening << ": the manager is beneath the note";
        const std::optional<QRect> bounds = desktop().WindowGeometry(manager);
        ASSERT_TRUE(bounds.has_value());
        EXPECT_EQ(bounds->size(), QSize(484, 367)) << "opening " << opening;
        // Where the stored corner puts it (the window manager decorates it), and there again each time.
        EXPECT_LE((bounds->topLeft() - QPoint(200, 150)).manhattanLength(), 40) << "opening " << opening;
        if (!first)
            first = bounds;
        EXPECT_EQ(bounds->topLeft(), first->topLeft()) << "opening " << opening << ": the manager moved";

        ASSERT_TRUE(Activate(manager));
        ASSERT_TRUE(desktop().SendKeys(QStringLiteral("alt+F4")));
        ASSERT_TRUE(WaitUntil([&] { return VisibleWindowNamed(program, kManagerCaption) == 0; }));
        EXPECT_TRUE(WaitUntil([&] {
            return StoreValue(QStringLiteral("Left")) == QStringLiteral("200")
                   && StoreValue(QStringLiteral("Top")) == QStringLiteral("150");
        })) << "opening " << opening << ": stored at " << StoreValue(QStringLiteral("Left")).value_or("-").toStdString()
            << ", " << StoreValue(QStringLiteral("Top")).value_or("-").toStdString();
    }
    EXPECT_TRUE(program.EndWith(SIGTERM));
}

// A note closed by a slip of the keyboard comes back from the manager with
// Ctrl+Shift+T, and the program stores it again.
TEST_F(ManagerWindow, AClosedNoteComesBackWithCtrlShiftT)
{
    PrepareStore("[Configuration]\nExitProc=0\nwincount=1\n[Winlist]\n"
                 "Note0=Call the plumber\nLeft0=300\nTop0=250\n");
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitUntil([&] { return StickerWindows(program).size() == 1; })) << "the note is missing";
    ASSERT_TRUE(Activate(StickerWindows(program).first()));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+Delete")));
    ASSERT_TRUE(WaitUntil([&] { return StickerWindows(program).isEmpty(); })) << "Ctrl+Del did not close the note";

    const quint32 manager = OpenManager(program);
    ASSERT_NE(manager, 0u);
    ASSERT_TRUE(Activate(manager));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+shift+t")));
    ASSERT_TRUE(WaitUntil([&] { return StickerWindows(program).size() == 1; }))
        << "Ctrl+Shift+T brought no note back";
    const std::optional<QRect> bounds = desktop().WindowGeometry(StickerWindows(program).first());
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(bounds->topLeft(), QPoint(300, 250)) << "not at its place";

    EXPECT_TRUE(program.EndWith(SIGTERM));
    const QString after = desktop().ReadStickerIni().value_or(QString());
    EXPECT_TRUE(after.contains("Note0=Call the plumber")) << after.toStdString();
    EXPECT_TRUE(after.contains("wincount=1")) << after.toStdString();
}
