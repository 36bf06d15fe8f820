// The attachments window in the real program: files attached through the
// sticker's menu, the window opened from the attachment icon under the
// sticker, and one attachment extracted through the save dialog; a large
// file attached behind a progress window and cancelled; the window above a
// low note.
#include "DesktopTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

using namespace pv::e2e;

namespace {

// The caption of the program's message boxes and of its progress window.
const QString kTitle = QStringLiteral("Pinvale");

class AttachmentsWindow : public DesktopTest
{
protected:
    void Pause(int ms) { WaitUntil([] { return false; }, ms); }

    bool Type(const QString &text)
    {
        return desktop().RunTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }

    // Types a full path into the open file dialog named `title` and accepts it.
    bool AnswerFileDialog(const StickerProgram &program, const QString &title, const QString &path)
    {
        quint32 dialog = 0;
        if (!WaitUntil([&] { return (dialog = VisibleWindowNamed(program, title)) != 0; }))
            return false;
        // The file name box has the focus; the preset name is selected.
        Pause(500);
        desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                      QString::number(dialog)});
        desktop().SendKeys(QStringLiteral("ctrl+a"));
        if (!Type(path))
            return false;
        for (int i = 0; i < 3 && VisibleWindowNamed(program, title) != 0; ++i) {
            // A second Return when the first only took the completion.
            desktop().SendKeys(QStringLiteral("Return"));
            WaitUntil([&] { return VisibleWindowNamed(program, title) == 0; }, 3000);
        }
        return VisibleWindowNamed(program, title) == 0;
    }

    // "Attach..." from the sticker menu: the right button opens it; Down
    // selects "Alarm...", the second Down skips the greyed "Send..." (the
    // network is off) and lands on "Attach...".
    bool AttachThroughMenu(const StickerProgram &program, const QRect &sticker, const QString &file)
    {
        if (!desktop().MouseClick(sticker.topLeft() + QPoint(100, 80), 3))
            return false;
        Pause(500);
        desktop().SendKeys(QStringLiteral("Down"));
        desktop().SendKeys(QStringLiteral("Down"));
        desktop().SendKeys(QStringLiteral("Return"));
        return AnswerFileDialog(program, QStringLiteral("Add files"), file);
    }

    // A new sticker by the hot key, with a line of text; 0 when none came.
    quint32 NewSticker(StickerProgram &program)
    {
        const QList<quint32> before = StickerWindows(program);
        if (!desktop().SendKeys(QStringLiteral("ctrl+alt+n")))
            return 0;
        quint32 sticker = 0;
        WaitUntil([&] {
            for (quint32 w : StickerWindows(program))
                if (!before.contains(w))
                    sticker = w;
            return sticker != 0;
        });
        if (sticker != 0) {
            Type(QStringLiteral("files"));
            desktop().SendKeys(QStringLiteral("Return"));
        }
        return sticker;
    }

    // The program's visible windows of this name (its hidden main form may
    // count as one).
    QList<quint32> WindowsNamed(const StickerProgram &program, const QString &name)
    {
        QList<quint32> found;
        for (quint32 window : desktop().WindowsOfPid(program.Pid(), true))
            if (desktop().WindowName(window) == name)
                found.append(window);
        return found;
    }

    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = desktop().HomePath() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

} // namespace

TEST_F(AttachmentsWindow, AttachTwoFilesOpenFromTheIconAndExtractOne)
{
    QByteArray first;
    for (int i = 0; i < 40000; ++i)
        first.append(char((i * 31 + i / 7) & 0xff));
    const QString one = Write(QStringLiteral("alpha data.bin"), first);
    const QString two = Write(QStringLiteral("beta.txt"), "second file\n");
    const QString out = desktop().HomePath() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(out));

    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitUntil([&] { return StickerWindows(program).size() == 3; })) << "no welcome notes";
    const QList<quint32> before = StickerWindows(program);
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+n")));
    quint32 sticker = 0;
    ASSERT_TRUE(WaitUntil([&] {
        for (quint32 w : StickerWindows(program))
            if (!before.contains(w))
                sticker = w;
        return sticker != 0;
    })) << "no new sticker after the hot key";
    ASSERT_TRUE(Type(QStringLiteral("files")));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
    std::optional<QRect> place = desktop().WindowGeometry(sticker);
    ASSERT_TRUE(place.has_value());

    ASSERT_TRUE(AttachThroughMenu(program, *place, one)) << "the first file was not attached";
    ASSERT_TRUE(AttachThroughMenu(program, *place, two)) << "the second file was not attached";
    const QString root = desktop().HomePath() + QStringLiteral("/Documents/Pinvale Files");
    QString folder;
    ASSERT_TRUE(WaitUntil([&] {
        const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (folders.size() != 1)
            return false;
        folder = root + QLatin1Char('/') + folders.first();
        return QDir(folder).entryList(QDir::Files).size() == 2;
    })) << "two files should be stored in the sticker's folder";

    // The paper clip at the bottom left opens the window, docked under the sticker.
    ASSERT_TRUE(desktop().MouseClick(place->topLeft() + QPoint(19 + 7, 143 + 7), 1));
    quint32 window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = VisibleWindowNamed(program, QStringLiteral("Attachments"))) != 0; }))
        << "no attachments window";
    QRect seen;
    EXPECT_TRUE(WaitUntil([&] {
        seen = desktop().WindowGeometry(window).value_or(QRect());
        return seen == QRect(place->left(), place->top() + 160, 225, 174);
    })) << "window at " << seen.x() << "," << seen.y() << " " << seen.width() << "x" << seen.height();

    // Dragging the window by its title takes the sticker along.
    const QPoint grip(place->left() + 120, place->top() + 160 + 10);
    const QPoint moved = grip + QPoint(-300, 150);
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y()),
                                   QStringLiteral("mousedown"), QStringLiteral("1")}));
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = grip + (moved - grip) * step / 10;
        desktop().RunTool(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        Pause(50);
    }
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")}));
    const QRect dropped(place->left() - 300, place->top() + 160 + 150, 225, 174);
    QRect stickerSeen;
    EXPECT_TRUE(WaitUntil([&] {
        seen = desktop().WindowGeometry(window).value_or(QRect());
        stickerSeen = desktop().WindowGeometry(sticker).value_or(QRect());
        return seen == dropped && stickerSeen == QRect(dropped.left(), dropped.top() - 160, 225, 160);
    })) << "window at " << seen.x() << "," << seen.y() << ", sticker at " << stickerSeen.x() << ","
        << stickerSeen.y();
    place = QRect(dropped.left(), dropped.top() - 160, 225, 160);

    // The first row ("alpha data.bin", by name) is selected with a click; F12 extracts it.
    ASSERT_TRUE(desktop().MouseClick(QPoint(place->left() + 30, place->top() + 160 + 21 + 8), 1));
    Pause(300);
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("F12")));
    const QString target = out + QStringLiteral("/extracted.bin");
    ASSERT_TRUE(AnswerFileDialog(program, QStringLiteral("Save As"), target)) << "the save dialog stayed open";
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(target).size() == first.size(); })) << "nothing extracted";
    QFile extracted(target);
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_TRUE(extracted.readAll() == first) << "the extracted bytes differ from the attached file";
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("extracted.bin")});

    EXPECT_TRUE(program.EndWith(SIGTERM));
}

TEST_F(AttachmentsWindow, ALargeFileIsPackedBehindAProgressWindowWhoseCancelLeavesNothing)
{
    // 96 MB of letters: slow to pack at level 9, as a large document is.
    QByteArray big(96 << 20, Qt::Uninitialized);
    quint32 x = 7;
    for (char &c : big)
        c = char('a' + ((x = x * 1664525u + 1013904223u) >> 28));
    const QString file = Write(QStringLiteral("large archive.dat"), big);
    big.clear();

    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitUntil([&] { return StickerWindows(program).size() == 3; })) << "no welcome notes";
    const quint32 sticker = NewSticker(program);
    ASSERT_NE(sticker, 0u) << "no new sticker after the hot key";
    const std::optional<QRect> place = desktop().WindowGeometry(sticker);
    ASSERT_TRUE(place.has_value());

    const QList<quint32> known = WindowsNamed(program, kTitle);
    ASSERT_TRUE(AttachThroughMenu(program, *place, file)) << "the file dialog did not take the file";
    // The progress window comes; the notes stay on the screen meanwhile.
    quint32 progress = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (quint32 w : WindowsNamed(program, kTitle))
                if (!known.contains(w))
                    progress = w;
            return progress != 0;
        },
        5000))
        << "no progress window while the file was packed";
    EXPECT_EQ(StickerWindows(program).size(), 4);
    // Its only button is "Cancel": Escape presses it as well.
    Pause(300);
    desktop().RunTool(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(progress)});
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Escape")));
    EXPECT_TRUE(WaitUntil([&] { return !WindowsNamed(program, kTitle).contains(progress); }))
        << "the progress window stayed";

    // Nothing half-written is left in the sticker's folder, and no error was shown.
    Pause(500);
    const QString root = desktop().HomePath() + QStringLiteral("/Documents/Pinvale Files");
    for (const QString &folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_EQ(QDir(root + QLatin1Char('/') + folder).entryList(QDir::Files | QDir::Hidden), QStringList())
            << folder.toStdString();
    EXPECT_EQ(WindowsNamed(program, kTitle), known) << "no error box";

    EXPECT_TRUE(program.EndWith(SIGTERM));
}

TEST_F(AttachmentsWindow, UnderALowNoteTheWindowOpensAboveItOnTheScreen)
{
    const QString file = Write(QStringLiteral("low.txt"), "under a low note\n");
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitUntil([&] { return StickerWindows(program).size() == 3; })) << "no welcome notes";
    const quint32 sticker = NewSticker(program);
    ASSERT_NE(sticker, 0u) << "no new sticker after the hot key";
    // The note near the bottom of the 1024 x 768 screen.
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(sticker),
                                                              QStringLiteral("500"), QStringLiteral("560")}));
    std::optional<QRect> place;
    ASSERT_TRUE(WaitUntil([&] {
        place = desktop().WindowGeometry(sticker);
        return place && place->topLeft() == QPoint(500, 560);
    })) << "the note did not move";
    ASSERT_TRUE(AttachThroughMenu(program, *place, file)) << "the file was not attached";

    ASSERT_TRUE(desktop().MouseClick(place->topLeft() + QPoint(19 + 7, 143 + 7), 1));
    quint32 window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = VisibleWindowNamed(program, QStringLiteral("Attachments"))) != 0; }))
        << "no attachments window";
    QRect seen;
    EXPECT_TRUE(WaitUntil([&] {
        seen = desktop().WindowGeometry(window).value_or(QRect());
        return seen == QRect(500, 560 - 174, 225, 174);
    })) << "window at " << seen.x() << "," << seen.y() << " " << seen.width() << "x" << seen.height();
    EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(seen));
    EXPECT_EQ(desktop().WindowGeometry(sticker).value_or(QRect()).topLeft(), QPoint(500, 560))
        << "the note stays where it was put";

    EXPECT_TRUE(program.EndWith(SIGTERM));
}
