// Sticker windows on a real X desktop: the welcome notes of the first start,
// a new note from the hot key, typing into it, and Esc on an empty new note.
#include "DesktopTest.h"

#include <QColor>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

#include <csignal>

using namespace pv::e2e;

namespace {

const QRect kScreen(0, 0, 1024, 768);

class StickerWindows : public DesktopTest
{
protected:
    bool WaitForStickerCount(const StickerProgram &program, int count, int timeoutMs = 20000)
    {
        return WaitUntil([&] { return Stickers(program).size() == count; }, timeoutMs, 100);
    }

    // Dark pixels of the note text (the configured colour is a dark purple on
    // the light paper) inside `area` of the screen.
    static QList<QPoint> Ink(const QImage &screen, const QRect &area)
    {
        QList<QPoint> ink;
        const QRect inside = area.intersected(screen.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor c = screen.pixelColor(x, y);
                if (c.lightness() < 110 && c.blue() > c.green())
                    ink.append(QPoint(x, y));
            }
        }
        return ink;
    }

    static int LeftmostInk(const QImage &screen, const QRect &sticker)
    {
        // The text rows below the caption bar, left part of the note.
        const QList<QPoint> ink = Ink(screen, QRect(sticker.left() + 1, sticker.top() + 21, 60, 24));
        int left = INT_MAX;
        for (const QPoint &p : ink)
            left = qMin(left, p.x() - sticker.left());
        return ink.isEmpty() ? -1 : left;
    }
};

} // namespace

TEST_F(StickerWindows, FirstStartShowsTheThreeWelcomeStickersInTheirColours)
{
    ASSERT_FALSE(desktop().ReadStickerIni().has_value()) << "the first start needs no sticker.ini";
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitForStickerCount(program, 3)) << "found " << Stickers(program).size() << " stickers";

    const auto stickers = Stickers(program);
    for (const auto &[window, geometry] : stickers)
        EXPECT_TRUE(kScreen.contains(geometry)) << "sticker outside the screen at " << geometry.x() << ","
                                               << geometry.y();

    // Each sticker's hue, read off a patch of empty paper below the text that
    // no other sticker covers (they lie at random places and may overlap).
    auto huesOnScreen = [&](const QImage &screen) {
        QList<int> hues;
        for (const auto &[window, geometry] : stickers) {
            for (int y = 100; y <= 135; y += 5) {
                std::optional<QPoint> free;
                for (int x = 20; x <= 150 && !free; x += 10) {
                    const QPoint p = geometry.topLeft() + QPoint(x, y);
                    bool covered = false;
                    for (const auto &[w, g] : stickers)
                        covered = covered || (w != window && g.contains(p));
                    if (!covered)
                        free = p;
                }
                if (free) {
                    hues.append(screen.pixelColor(*free).hslHue());
                    break;
                }
            }
        }
        std::sort(hues.begin(), hues.end());
        return hues;
    };
    // Hues 5, 85 and 180 of the 254-step wheel, in degrees.
    const QList<int> expected{5 * 360 / 254, 85 * 360 / 254, 180 * 360 / 254};
    // Every sticker that shows shows one of the three hues, each its own.
    auto matches = [&](const QList<int> &hues) {
        if (hues.size() < 2) // at most one can hide wholly under the others
            return false;
        QSet<int> seen;
        for (int hue : hues) {
            int which = -1;
            for (int i = 0; i < expected.size(); ++i)
                if (std::abs(hue - expected[i]) <= 6)
                    which = i;
            if (which < 0 || seen.contains(which))
                return false;
            seen.insert(which);
        }
        return true;
    };
    QList<int> hues;
    EXPECT_TRUE(WaitUntil([&] {
        hues = huesOnScreen(desktop().Grab());
        return matches(hues);
    }, 20000, 200)) << "hues seen: " << QStringList([&] {
        QStringList t;
        for (int h : hues)
            t << QString::number(h);
        return t;
    }()).join(QLatin1Char(' ')).toStdString();
    if (hues.size() == 3) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(hues[i], expected[i], 6);
    }
    EXPECT_TRUE(program.EndWith(SIGTERM));
}

TEST_F(StickerWindows, HotKeyMakesANewStickerNearTheTopRightReadyForTyping)
{
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitForStickerCount(program, 3));
    const auto before = Stickers(program);

    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+n")));
    ASSERT_TRUE(WaitForStickerCount(program, 4)) << "no fourth sticker after the hot key";
    QRect fresh;
    for (const auto &[window, geometry] : Stickers(program)) {
        bool old = false;
        for (const auto &[w, g] : before)
            old = old || w == window;
        if (!old)
            fresh = geometry;
    }
    ASSERT_FALSE(fresh.isNull());
    // Near the top right corner: left = 1024 - 225 - (0..99) - 5, top = 1..100,
    // or stepped aside from a note standing there, 20 down and left a step.
    bool nearCorner = false;
    for (int step = 0; step <= int(before.size()); ++step) {
        const QPoint place = fresh.topLeft() + QPoint(20, -20) * step;
        nearCorner = nearCorner || (place.x() >= 1024 - 225 - 99 - 5 && place.x() <= 1024 - 225 - 5
                                    && place.y() >= 1 && place.y() <= 100);
    }
    EXPECT_TRUE(nearCorner) << fresh.left() << "," << fresh.top();

    // The caret waits in the editor: typed text shows at the editor's left
    // margin; Enter commits it into the note, which starts further right.
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                              QStringLiteral("60"), QStringLiteral("abc")}));
    int editing = -1;
    EXPECT_TRUE(WaitUntil([&] {
        editing = LeftmostInk(desktop().Grab(), fresh);
        return editing >= 0 && editing < 11;
    }, 20000, 200)) << "typed text did not show in the editor (leftmost ink " << editing << ")";

    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
    int committed = -1;
    EXPECT_TRUE(WaitUntil([&] {
        committed = LeftmostInk(desktop().Grab(), fresh);
        return committed >= 11;
    }, 20000, 200)) << "the note did not take the text (leftmost ink " << committed << ")";
    EXPECT_GE(Ink(desktop().Grab(), fresh.adjusted(12, 24, -10, -30)).size(), 20) << "abc is not on the note";
    EXPECT_EQ(Stickers(program).size(), 4);
    EXPECT_TRUE(program.EndWith(SIGTERM));
}

// A note made and typed into in this run takes the menu's keys once its edit
// has ended, as a restored note does: Ctrl+A opens its alarm window, Ctrl+Del
// closes it (its hidden editor used to take both, as select all and delete a
// word).
TEST_F(StickerWindows, ANoteJustMadeAndEditedTakesTheMenusKeys)
{
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitForStickerCount(program, 3));
    const auto makeAndEdit = [&] {
        return desktop().SendKeys(QStringLiteral("ctrl+alt+n")) && WaitForStickerCount(program, 4)
               && desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                                QStringLiteral("60"), QStringLiteral("fresh")})
               && desktop().SendKeys(QStringLiteral("Return"));
    };
    ASSERT_TRUE(makeAndEdit());
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+Delete")));
    EXPECT_TRUE(WaitForStickerCount(program, 3)) << "Ctrl+Del left the note open";

    ASSERT_TRUE(makeAndEdit());
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+a")));
    EXPECT_TRUE(WaitUntil([&] { return VisibleWindowNamed(program, QStringLiteral("Alarm Settings")) != 0; }))
        << "Ctrl+A opened no alarm window";
    EXPECT_EQ(Stickers(program).size(), 4);
    EXPECT_TRUE(program.EndWith(SIGTERM));
}

TEST_F(StickerWindows, EscOnAnEmptyNewStickerClosesIt)
{
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitForStickerCount(program, 3));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+n")));
    ASSERT_TRUE(WaitForStickerCount(program, 4));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Escape")));
    EXPECT_TRUE(WaitForStickerCount(program, 3)) << "the empty new sticker stayed";
    EXPECT_TRUE(program.StillRunning());
    EXPECT_TRUE(program.EndWith(SIGTERM));
}

TEST_F(StickerWindows, TrayDoubleClickMakesANewSticker)
{
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitForStickerCount(program, 3));
    const QList<quint32> icons = desktop().TrayIconsOf(program.Pid());
    ASSERT_EQ(icons.size(), 1);
    const std::optional<QRect> icon = desktop().WindowGeometry(icons[0]);
    ASSERT_TRUE(icon.has_value());
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), QString::number(icon->center().x()),
                                   QString::number(icon->center().y()), QStringLiteral("click"),
                                   QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                                   QStringLiteral("80"), QStringLiteral("1")}));
    EXPECT_TRUE(WaitForStickerCount(program, 4)) << "no new sticker after a double click on the tray icon";
    EXPECT_TRUE(program.EndWith(SIGTERM));
}

// While a note is edited, Ctrl+A selects its text (the sticker's own Ctrl+A,
// the alarm window, waits until the edit ends).
TEST_F(StickerWindows, CtrlAWhileEditingSelectsTheTextAndOpensNoAlarmWindow)
{
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    ASSERT_TRUE(WaitForStickerCount(program, 3));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+n")));
    ASSERT_TRUE(WaitForStickerCount(program, 4));
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                              QStringLiteral("60"), QStringLiteral("old text")}));
    const int windows = int(desktop().WindowsOfPid(program.Pid(), true).size());
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+a")));
    // Typing over the selection replaces all of it.
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                              QStringLiteral("60"), QStringLiteral("new")}));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
    QThread::msleep(300);
    EXPECT_EQ(int(desktop().WindowsOfPid(program.Pid(), true).size()), windows) << "a window opened on Ctrl+A";
    EXPECT_TRUE(program.EndWith(SIGTERM));
    EXPECT_EQ(StoreValue(QStringLiteral("Note3")).value_or(QString()), QStringLiteral("new"));
}
