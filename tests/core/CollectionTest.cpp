#include "core/Collection.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Readable failure messages for placements.
void PrintTo(const QPoint &p, std::ostream *os)
{
    *os << "(" << p.x() << ", " << p.y() << ")";
}

using pv::Placements;
using pv::StickerView;

namespace {

const QSize Screen1024(1024, 768);

// "SHS": shown, hidden, shown full-size stickers (225 x 160, close button at 206).
QList<StickerView> views(const char *pattern)
{
    QList<StickerView> list;
    for (const char *p = pattern; *p; ++p) {
        StickerView v;
        v.shown = *p == 'S';
        list.append(v);
    }
    return list;
}

QList<StickerView> shownViews(int count)
{
    return QList<StickerView>(count, StickerView{});
}

std::optional<QPoint> at(int x, int y)
{
    return QPoint(x, y);
}

TEST(Collection, TrayPointIsAHundredPixelsLeftOfTheBottomRightCorner)
{
    EXPECT_EQ(pv::TrayPoint(Screen1024), QPoint(924, 768));
}

TEST(Collection, TrayHintCountsShownAndHiddenNotes)
{
    struct Case
    {
        int shown;
        int hidden;
        bool closing;
        QString hint;
    };
    const Case cases[] = {
        {0, 0, false, "Pinvale"},
        {2, 0, false, "Pinvale\n\rshown notes : 2"},
        {0, 2, false, "Pinvale\n\rhidden notes: 2"},
        {3, 1, false, "Pinvale\n\rshown notes : 3\n\rhidden notes: 1"},
        {3, 1, true, ""},
        {0, 0, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " shown, " << c.hidden << " hidden, closing " << c.closing);
        EXPECT_EQ(pv::BuildTrayHint("Pinvale", c.shown, c.hidden, c.closing), c.hint);
    }
}

TEST(Collection, TrayMenuItemsAreEnabledByWhatExists)
{
    struct Case
    {
        int shown;
        int hidden;
        pv::TrayMenuEnabling enabled; // close all, show hidden, hide all
    };
    const Case cases[] = {
        {0, 0, {false, false, false}},
        {2, 0, {true, false, true}},
        {0, 2, {true, true, false}},
        {1, 1, {true, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " shown, " << c.hidden << " hidden");
        const pv::TrayMenuEnabling e = pv::TrayMenuEnablingFor(c.shown, c.hidden);
        EXPECT_EQ(e.closeAll, c.enabled.closeAll);
        EXPECT_EQ(e.showHidden, c.enabled.showHidden);
        EXPECT_EQ(e.hideAll, c.enabled.hideAll);
    }
}

TEST(Collection, NextNoteIsTheFirstShownAfterTheCurrentWrappingToTheStart)
{
    struct Case
    {
        const char *stickers;
        int current;
        int next;
    };
    const Case cases[] = {
        {"", 0, -1},
        {"S", 0, -1},
        {"SH", 0, -1},   // only one shown
        {"SHH", 0, -1},
        {"SS", 0, 1},
        {"SS", 1, 0},    // from the last back to the first
        {"SHS", 0, 2},   // hidden ones are passed over
        {"SHS", 2, 0},
        {"HSS", 2, 1},
        {"SSHH", 1, 0},  // nothing shown after it: from the start
        {"HSHS", 3, 1},
        {"SHS", 1, 2},   // from a hidden sticker
        {"HSS", -1, 1},  // not in the list: from the start
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.stickers << " from " << c.current);
        EXPECT_EQ(pv::NextNoteIndex(views(c.stickers), c.current), c.next);
    }
}

TEST(Collection, CascadeStartsItsColumnByTheRightEdge)
{
    // 1,024 - 2 x 15 - 206 - 15 = 773.
    EXPECT_EQ(pv::CascadeNotes(Screen1024, views("SS")), Placements({at(773, 0), at(788, 20)}));
    // Hidden stickers move the column left but keep their place.
    EXPECT_EQ(pv::CascadeNotes(Screen1024, views("SHS")), Placements({at(758, 0), std::nullopt, at(773, 20)}));
    // The close button of the first sticker counts.
    QList<StickerView> list = views("SS");
    list[0].closeButtonLeft = 300;
    EXPECT_EQ(pv::CascadeNotes(Screen1024, list), Placements({at(679, 0), at(694, 20)}));
}

TEST(Collection, CascadeStartsANewColumnAtTheBottom)
{
    // 40 stickers: column at 1,024 - 600 - 221 = 203; the 31st step passes
    // 768 - 160, so the 32nd sticker opens a column 100 pixels further right.
    const Placements placed = pv::CascadeNotes(Screen1024, shownViews(40));
    ASSERT_EQ(placed.size(), 40);
    EXPECT_EQ(placed[0], at(203, 0));
    EXPECT_EQ(placed[30], at(203 + 15 * 30, 600));
    EXPECT_EQ(placed[31], at(303, 0));
    EXPECT_EQ(placed[39], at(303 + 15 * 8, 160));
}

TEST(Collection, TileTopAndBottomFillsColumns)
{
    const Placements placed = pv::TileTopAndBottom(Screen1024, shownViews(6));
    // 500 + 2 x 160 is not less than 768: the next column starts at y 20.
    EXPECT_EQ(placed, Placements({at(0, 20), at(0, 180), at(0, 340), at(0, 500), at(225, 20), at(225, 180)}));
    EXPECT_EQ(pv::TileTopAndBottom(Screen1024, views("HSHS")),
              Placements({std::nullopt, at(0, 20), std::nullopt, at(0, 180)}));
}

TEST(Collection, TileSideBySideFillsRows)
{
    const Placements placed = pv::TileSideBySide(Screen1024, shownViews(6));
    // 675 + 2 x 225 is not less than 1,024: the next row starts at x 0.
    EXPECT_EQ(placed, Placements({at(0, 20), at(225, 20), at(450, 20), at(675, 20), at(0, 180), at(225, 180)}));
    EXPECT_EQ(pv::TileSideBySide(Screen1024, views("SH")), Placements({at(0, 20), std::nullopt}));
}

TEST(Collection, ArrangementsNeedTwoStickers)
{
    for (auto arrange : {pv::CascadeNotes, pv::TileTopAndBottom, pv::TileSideBySide}) {
        EXPECT_EQ(arrange(Screen1024, {}), Placements());
        EXPECT_EQ(arrange(Screen1024, views("S")), Placements({std::nullopt}));
        EXPECT_EQ(arrange(Screen1024, views("HH")), Placements({std::nullopt, std::nullopt}));
    }
}

TEST(Collection, FullScreensOfStickersStartAgainAtTheFirstColumnOrRow)
{
    // Four columns (rows) of four fit on 1,024 x 768; the 17th sticker goes
    // back to the first place rather than past the edge.
    EXPECT_EQ(pv::TileTopAndBottom(Screen1024, shownViews(17))[16], at(0, 20));
    EXPECT_EQ(pv::TileSideBySide(Screen1024, shownViews(17))[16], at(0, 20));
    // A cascade column that would start beyond the screen starts at the left edge.
    QList<StickerView> list = views("SS");
    list[0].closeButtonLeft = 100; // column at 879: the next step passes 1,024 - 225
    EXPECT_EQ(pv::CascadeNotes(Screen1024, list), Placements({at(879, 0), at(0, 0)}));
}

TEST(Collection, EveryArrangedStickerIsWhollyOnTheScreen)
{
    using Arrange = Placements (*)(QSize, const QList<StickerView> &);
    const std::pair<const char *, Arrange> arrangements[] = {
        {"cascade", pv::CascadeNotes}, {"top and bottom", pv::TileTopAndBottom}, {"side by side", pv::TileSideBySide}};
    for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080), QSize(800, 600), QSize(3840, 2160)}) {
        for (const int count : {2, 17, 54, 120, 400}) {
            for (const auto &[name, arrange] : arrangements) {
                SCOPED_TRACE(testing::Message() << name << ", " << count << " stickers on " << screen.width() << "x"
                                                << screen.height());
                const Placements placed = arrange(screen, shownViews(count));
                ASSERT_EQ(placed.size(), count);
                for (int i = 0; i < count; ++i) {
                    ASSERT_TRUE(placed[i].has_value());
                    const QPoint p = *placed[i];
                    EXPECT_TRUE(p.x() >= 0 && p.y() >= 0 && p.x() + 225 <= screen.width()
                                && p.y() + 160 <= screen.height())
                        << "sticker " << i << " at " << p.x() << "," << p.y();
                }
            }
        }
    }
}

TEST(Collection, CloseAllAsksOnlyWhenSwitchedOnAndKeepsTheAnswer)
{
    using pv::ConfirmAnswer;
    struct Case
    {
        const char *name;
        bool confirmSetting;
        ConfirmAnswer answer;
        bool dontAskAgain;
        pv::CloseAllDecision decision;
    };
    const Case cases[] = {
        {"not asked", false, ConfirmAnswer::No, false, {true, std::nullopt}},
        {"yes", true, ConfirmAnswer::Yes, false, {true, true}},
        {"yes, don't ask again", true, ConfirmAnswer::Yes, true, {true, false}},
        {"no", true, ConfirmAnswer::No, true, {false, std::nullopt}},
        {"another question is open", true, ConfirmAnswer::NotShown, false, {false, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pv::DecideCloseAll(c.confirmSetting, c.answer, c.dontAskAgain), c.decision);
    }
    EXPECT_EQ(pv::CloseAllOrder(3), QList<int>({2, 1, 0}));
    EXPECT_EQ(pv::CloseAllOrder(0), QList<int>());
}

} // namespace
