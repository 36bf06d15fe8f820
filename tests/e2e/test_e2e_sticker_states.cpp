// Sticker states and commands on a real X desktop: sliding into the strip at
// the right screen edge and back, rolling up and down, lifting to the top
// edge, and closing a sticker that has an attachment folder.
#include "DesktopTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

using namespace pv::e2e;

namespace {

constexpr int kScreenWidth = 1024;

class StickerStates : public DesktopTest
{
protected:
    // Starts the program (first run: three welcome notes) and makes a new
    // note with the hot key; returns its window, focused and editing.
    quint32 StartWithNewSticker(StickerProgram &program)
    {
        EXPECT_TRUE(program.WaitUntilReady());
        EXPECT_TRUE(WaitUntil([&] { return StickerWindows(program).size() == 3; }))
            << "no welcome notes";
        const QList<quint32> before = StickerWindows(program);
        EXPECT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+n")));
        quint32 fresh = 0;
        EXPECT_TRUE(WaitUntil([&] {
            for (quint32 w : StickerWindows(program))
                if (!before.contains(w))
                    fresh = w;
            return fresh != 0;
        })) << "no new sticker after the hot key";
        return fresh;
    }

    // Waits until the window has this geometry; the last one seen goes into `seen`.
    bool WaitForGeometry(quint32 window, const QRect &expected, QRect *seen)
    {
        return WaitUntil([&] {
            const std::optional<QRect> g = desktop().WindowGeometry(window);
            *seen = g.value_or(QRect());
            return g && *g == expected;
        }, 20000, 100);
    }

    static std::string Text(const QRect &r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    }

    QString AttachmentsRoot() { return desktop().HomePath() + QStringLiteral("/Documents/Pinvale Files"); }

    // Sticker folders (sub-folders) in the documents data folder.
    QStringList AttachmentFolders()
    {
        return QDir(AttachmentsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

} // namespace

TEST_F(StickerStates, CtrlSSlidesIntoTheStripAndBackCtrlRRollsCtrlTLifts)
{
    StickerProgram &program = StartSticker();
    const quint32 sticker = StartWithNewSticker(program);
    ASSERT_NE(sticker, 0u);
    // Commit a text so the note is a full one (a new note rolls up unshifted).
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                              QStringLiteral("60"), QStringLiteral("slide me")}));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
    const std::optional<QRect> start = desktop().WindowGeometry(sticker);
    ASSERT_TRUE(start.has_value());
    ASSERT_GT(start->top(), 0) << "a new sticker starts 1..100 pixels from the top";
    QRect seen;

    // Ctrl+S: a strip 20 pixels wide at the right screen edge.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+s")));
    EXPECT_TRUE(WaitForGeometry(sticker, QRect(kScreenWidth - 20, start->top(), 20, 160), &seen))
        << "slid sticker at " << Text(seen);
    // Ctrl+Shift+S does nothing.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+shift+s")));
    // Ctrl+S again: back where it was.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+s")));
    EXPECT_TRUE(WaitForGeometry(sticker, *start, &seen)) << "slid back to " << Text(seen);

    // Ctrl+R: rolled up to the 48-pixel caption bar picture, 13 pixels to the left.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+r")));
    EXPECT_TRUE(WaitForGeometry(sticker, QRect(start->left() - 13, start->top(), 238, 48), &seen))
        << "rolled up to " << Text(seen);
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+r")));
    EXPECT_TRUE(WaitForGeometry(sticker, *start, &seen)) << "rolled down to " << Text(seen);

    // Ctrl+T: lifted to the top edge.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+t")));
    EXPECT_TRUE(WaitForGeometry(sticker, QRect(start->left(), 0, 225, 160), &seen)) << "lifted to " << Text(seen);

    EXPECT_TRUE(program.EndWith(SIGTERM));
}

TEST_F(StickerStates, ClosingAStickerWithAnAttachmentAsksAndDeletesItsFolder)
{
    const QString file = desktop().HomePath() + QStringLiteral("/report.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("quarterly figures\n");
    }
    StickerProgram &program = StartSticker();
    const quint32 sticker = StartWithNewSticker(program);
    ASSERT_NE(sticker, 0u);
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                              QStringLiteral("60"), QStringLiteral("files")}));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
    const std::optional<QRect> place = desktop().WindowGeometry(sticker);
    ASSERT_TRUE(place.has_value());

    // "Attach..." from the sticker menu: the right button opens it; the first
    // Down selects "Alarm...", the second skips the greyed "Send..." (the
    // network is off) and lands on "Attach...".
    ASSERT_TRUE(desktop().MouseClick(place->topLeft() + QPoint(100, 80), 3));
    WaitUntil([] { return false; }, 500);
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Down")));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Down")));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
    quint32 dialog = 0;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = VisibleWindowNamed(program, QStringLiteral("Add files"))) != 0; }))
        << "no \"Add files\" dialog";
    // The file name box has the focus: the full path picks the file.
    WaitUntil([] { return false; }, 500);
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), file}));
    for (int i = 0; i < 3 && VisibleWindowNamed(program, QStringLiteral("Add files")) != 0; ++i) {
        // A second Return when the first only took the completion.
        ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
        WaitUntil([&] { return VisibleWindowNamed(program, QStringLiteral("Add files")) == 0; }, 3000);
    }
    ASSERT_EQ(VisibleWindowNamed(program, QStringLiteral("Add files")), 0u) << "the dialog stayed open";
    QString folder;
    ASSERT_TRUE(WaitUntil([&] {
        const QStringList folders = AttachmentFolders();
        if (folders.size() != 1)
            return false;
        folder = AttachmentsRoot() + QLatin1Char('/') + folders.first();
        return QFileInfo::exists(folder + QStringLiteral("/report.txt"));
    })) << "the file was not stored in a sticker folder under " << AttachmentsRoot().toStdString();

    // The close button asks first ...
    ASSERT_TRUE(desktop().MouseClick(place->topLeft() + QPoint(206 + 8, 2 + 8), 1));
    quint32 question = 0;
    ASSERT_TRUE(WaitUntil([&] { return (question = VisibleWindowNamed(program, QStringLiteral("Confirm"))) != 0; }))
        << "no question before deleting the attachments";
    EXPECT_TRUE(QFileInfo::exists(folder)) << "deleted before the answer";
    EXPECT_TRUE(desktop().IsViewable(sticker));
    // ... and Yes (the default button) closes the sticker and deletes the folder.
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                              QString::number(question)}));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(folder); })) << "the attachment folder is still there";
    EXPECT_TRUE(WaitUntil([&] { return !desktop().WindowsOfPid(program.Pid(), true).contains(sticker); }))
        << "the sticker stayed open";
    EXPECT_TRUE(QFileInfo::exists(file)) << "the original file must stay";
    EXPECT_TRUE(program.EndWith(SIGTERM));
}
