// Arithmetic of the sticker window: texts, identifiers, placement, caption
// buttons and the steps of its movements.
#include "core/StickerLayout.h"

#include "core/IniFile.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Builds a moment from plain numbers in the order year, month, day, hour, minute, second, with
// months counted from 1.
TDateTime Moment(int y, int mo, int d, int h, int mi, int s)
{
    return EncodeDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// One row: the text as stored with "^^" for a line break, and the note it must become.
struct BreakCase
{
    const char *stored;
    const char *note;
};

TEST(StickerTexts, StoredLineBreaksBecomeLineFeeds)
{
    // Pairs of carets are taken from the left, and a caret left over stays a caret. "^^^^^" is
    // therefore two line feeds followed by "^", not a caret followed by two line feeds.
    const BreakCase cases[] = {
        {"a^^b^^^^c", "a\nb\n\nc"}, // four lines: a, b, an empty line, c
        {"^^^", "\n^"},
        {"^^^^^", "\n\n^"},
        {"^", "^"},
        {"", ""},
        {"plain", "plain"},
        {"end^^", "end\n"},
    };
    for (const BreakCase &c : cases)
        EXPECT_EQ(pv::ExpandLineBreaks(QString::fromUtf8(c.stored)), QString::fromUtf8(c.note)) << c.stored;
}

// The line form writes each line break as "^^", so it is ambiguous where the note itself has
// carets in the wrong place. "a^\nb" would become "a^^^b", which reads back as "a\n^b"; it needs
// an exact form. "a\n^b" also becomes "a^^^b" but reads back correctly, so it needs none.
TEST(StickerTexts, ExactFormOnlyWhereTheLineFormLosesTheText)
{
    struct Case
    {
        const char *name;
        QString text;
        QString store; // exact form in the store (blanks at the ends are lost there)
        QString wire;  // exact form on the wire
    };
    // An exact form writes a line break as %0A and a percent sign as %25. The store also needs one
    // for blanks at either end, and only those outer blanks are escaped: in "\t a \t" both tabs
    // become %09 while the spaces inside stay. "x\n" needs none, since its line form ends in
    // carets and not in a blank.
    const Case cases[] = {
        {"plain text", "plain", "", ""},
        {"line breaks only", "a\nb\n\nc", "", ""},
        {"CR LF is a line break", "a\r\nb", "", ""},
        {"empty", "", "", ""},
        {"typed smiley", "C^^D", "C^^D", "C^^D"},
        {"smiley before a line break", "^^\nx", "^^%0Ax", "^^%0Ax"},
        {"caret before a line break", "a^\nb", "a^%0Ab", "a^%0Ab"},
        {"caret after a line break", "a\n^b", "", ""},
        {"trailing caret", "end^", "", ""},
        {"single carets", "2^3 = 8", "", ""},
        {"percent signs are escaped only in an exact form", "100% ^^", "100%25 ^^", "100%25 ^^"},
        {"leading tab", "\tx", "%09x", ""},
        {"trailing space", "x ", "x%20", ""},
        {"inner blanks stay", "\t a \t", "%09 a %09", ""},
        {"vertical tab and form feed", "\vx\f", "%0Bx%0C", ""},
        {"a line break at the end is no blank", "x\n", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The flag selects the rules: true for the store, where outer blanks count, false for the
        // wire, where they do not.
        EXPECT_EQ(pv::NoteExactForm(c.text, true), c.store);
        EXPECT_EQ(pv::NoteExactForm(c.text, false), c.wire);
        // CR LF counts as one line break, so the text to compare with is taken without its CR.
        QString plain = c.text;
        plain.remove(u'\r');
        // The way back is tried on the expected string, not on the one just produced, so encoder
        // and decoder are each held to the written format and cannot agree on a wrong one. An
        // empty expectation means that no exact form is needed, and there is nothing to decode.
        if (!c.store.isEmpty())
            EXPECT_EQ(pv::NoteFromExactForm(c.store), plain);
        if (!c.wire.isEmpty())
            EXPECT_EQ(pv::NoteFromExactForm(c.wire), plain);
    }
    // A damaged or hand-made exact form: only "%" and two hex digits are escapes.
    EXPECT_EQ(pv::NoteFromExactForm("%41%0a%zz%4%"), "A\n%zz%4%");
    // The first percent sign is not followed by two hex digits, so it stays and reading goes on
    // with the very next character, where %41 gives "A". Skipping further ahead would lose that
    // escape.
    EXPECT_EQ(pv::NoteFromExactForm("%%41"), "%A");
}

// The hue is written without padding, the other parts with two digits each, the year by its last
// two. 35 and 14/12/2024 17:14:05 give 35 14 12 24 17 14 05. The length thus varies from 13 digits
// for hue 0 to 15 for hue 255.
TEST(StickerTexts, IdentifierIsHueThenDayMonthYearHourMinuteSecond)
{
    EXPECT_EQ(pv::MakeStickerID(35, Moment(2024, 12, 14, 17, 14, 5)), "35141224171405");
    EXPECT_EQ(pv::MakeStickerID(0, Moment(2025, 1, 2, 3, 4, 5)), "0020125030405");
    EXPECT_EQ(pv::MakeStickerID(255, Moment(2031, 10, 31, 23, 59, 59)), "255311031235959");
}

// The bare identifier counts as the first, so suffixes begin at _2 and go up to the first one not
// taken.
TEST(StickerTexts, FirstFreeIdentifierAddsTheFirstUnusedSuffix)
{
    struct Case {
        const char *name;
        QStringList taken;
        const char *expected;
    };
    const Case cases[] = {
        {"free as it is", {}, "35141224171405"},
        {"taken once", {"35141224171405"}, "35141224171405_2"},
        {"taken with its first variant", {"35141224171405", "35141224171405_2"}, "35141224171405_3"},
        {"a gap is used first", {"35141224171405", "35141224171405_3"}, "35141224171405_2"},
        {"other IDs do not count", {"3514122417140", "35141224171405_2"}, "35141224171405"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The function knows nothing of where identifiers are kept; it asks the callback about
        // each candidate. The match is on the whole string, so neither a shorter identifier nor a
        // suffixed one makes the bare one taken.
        EXPECT_EQ(pv::FirstFreeStickerID("35141224171405", [&](const QString &id) { return c.taken.contains(id); }),
                  c.expected);
    }
}

TEST(StickerTexts, NoteFitsStoreCountsTheStoredLineInBytes)
{
    // The bound applies to the whole line, so ten bytes are set aside for the key and its equals
    // sign.
    const qsizetype room = IniFile::MaxLineBytes - 10; // "NoteNNNNN="
    struct Case {
        const char *name;
        QString text;
        bool fits;
    };
    // Sizes are bytes of UTF-8, not characters. A line break costs two, so room - 1 letters and a
    // line feed come to room + 1 and do not fit, while room - 2 letters with CR LF just do. In an
    // exact form each percent sign costs three bytes as %25. The caret rows show that such a form
    // has four bytes less room: room - 4 fits and room - 3 does not.
    const Case cases[] = {
        {"short", "abc", true},
        {"ASCII at the bound", QString(room, u'a'), true},
        {"ASCII one past", QString(room + 1, u'a'), false},
        {"a line break is two bytes", QString(room - 1, u'a') + "\n", false},
        {"CR is not stored", QString(room - 2, u'a') + "\r\n", true},
        {"two-byte letters", QString(room / 2, QChar(0xE9)), true},
        {"two-byte letters one past", QString(room / 2 + 1, QChar(0xE9)), false},
        {"three-byte letters", QString(room / 3 + 1, QChar(0x2713)), false},
        // Also the exact form must fit: "^^" typed and "%" take more room there.
        {"carets at the bound", QString(room - 4, u'^'), true},
        {"carets in an exact form one past", QString(room - 3, u'^'), false},
        {"percent signs in an exact form", "^^" + QString((room - 4) / 3, u'%'), true},
        {"percent signs in an exact form one past", "^^" + QString((room - 4) / 3 + 1, u'%'), false},
        {"percent signs without an exact form", QString(room, u'%'), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pv::NoteFitsStore(c.text), c.fits);
    }
}

TEST(StickerTexts, CreationAndAlarmCaptions)
{
    // The locales are named explicitly so that the result does not depend on the machine that runs
    // the test.
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const TDateTime t = Moment(2024, 12, 14, 17, 4, 5);
    // The moment has five seconds, which the caption leaves out.
    EXPECT_EQ(pv::CreationCaption(t, british), "14/12/2024 (17:04)");
    EXPECT_EQ(pv::AlarmTimeCaption(t, british), "14/12/2024 (17:04)");
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    // The time follows the locale: 12-hour where it is written so.
    EXPECT_EQ(pv::CreationCaption(Moment(2024, 3, 9, 8, 0, 0), american), "3/9/2024 (8:00 AM)");
    EXPECT_EQ(pv::AlarmTimeCaption(Moment(2024, 3, 9, 20, 15, 0), american), "3/9/2024 (8:15 PM)");
    EXPECT_EQ(pv::AlarmTimeCaption(Moment(2024, 3, 9, 20, 15, 0), QLocale(QLocale::German, QLocale::Germany)),
              "09.03.2024 (20:15)");
}

TEST(StickerRandom, DrawsStayInRangeAndAnEmptyRangeGivesZero)
{
    // A replacement source left in place would make the seed pointless, so it is removed first.
    // The fixed seed makes the draws repeatable.
    pv::SetRandomSource({});
    pv::SeedRandom(7);
    for (int i = 0; i < 200; ++i) {
        const int r = pv::Random(52);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 52);
    }
    // A range of zero or less has no valid draw and gives 0 instead of failing; a range of 1 can
    // give nothing but 0.
    EXPECT_EQ(pv::Random(0), 0);
    EXPECT_EQ(pv::Random(-5), 0);
    EXPECT_EQ(pv::Random(1), 0);
}

TEST(StickerRandom, ReplacementSourceIsUsedAndKeptInRange)
{
    // There is one draw for each of the three calls below. Taking the front of an empty deque is
    // undefined, so another call needs another number here.
    std::deque<int> draws{3, 99, 1000};
    pv::SetRandomSource([&](int) {
        const int v = draws.front();
        draws.pop_front();
        return v;
    });
    EXPECT_EQ(pv::Random(10), 3);
    EXPECT_EQ(pv::Random(100), 99);
    // The third draw is 1000, which comes back as 99, the highest value allowed for a range of
    // 100.
    EXPECT_EQ(pv::Random(100), 99); // out of range comes back clamped
    // The source refers to the local deque, so it must be removed before the test returns.
    pv::SetRandomSource({});
}

// The last two arguments move the note left and down from its base place. With both at 0 the left
// edge is 1024 - 225 - 5 = 794 and the top is 1; with 40 and 7 the place is 794 - 40 = 754 and 1 +
// 7 = 8.
TEST(StickerPlacement, NewStickerStartsNearTheTopRightCorner)
{
    const QSize screen(1024, 768);
    const QSize window(225, 160);
    EXPECT_EQ(pv::InitialStickerPosition(screen, window, 0, 0), QPoint(794, 1));
    EXPECT_EQ(pv::InitialStickerPosition(screen, window, 99, 99), QPoint(695, 100));
    EXPECT_EQ(pv::InitialStickerPosition(screen, window, 40, 7), QPoint(754, 8));
}

// A new note does not cover one already standing at its place: it steps
// down and left until no shown note's corner is within a step of its own.
TEST(StickerPlacement, NewStickerStepsAsideFromANoteAtItsPlace)
{
    const QSize screen(1024, 768);
    const QSize window(225, 160);
    // A place is taken when a shown corner is less than 20 pixels away on both axes: (813, 20) is
    // 19 away on each and blocks (794, 1), while (814, 1) does not. Each step goes 20 left and 20
    // down and is checked against all notes again, whatever their order. The lowest top for this
    // window is 768 - 160 = 608, so 568 may step to 588 but 600 may not step to 620. If no free
    // place is found, the wanted one is returned, not the last one tried.
    const struct
    {
        const char *name;
        QPoint wanted;
        QList<QPoint> shown;
        QPoint expected;
    } cases[] = {
        {"no other note", {794, 1}, {}, {794, 1}},
        {"notes elsewhere", {794, 1}, {{100, 100}, {1004, 1}, {700, 1}}, {794, 1}},
        {"exactly covered", {794, 1}, {{794, 1}}, {774, 21}},
        {"within a step on both axes", {794, 1}, {{813, 20}}, {774, 21}},
        {"a step away on one axis is free", {794, 1}, {{814, 1}, {794, 21}}, {794, 1}},
        {"a step left", {794, 1}, {{774, 1}}, {794, 1}},
        {"the stepped place taken too", {794, 1}, {{794, 1}, {774, 21}}, {754, 41}},
        {"a pile of three", {794, 1}, {{774, 21}, {794, 1}, {754, 41}}, {734, 61}},
        {"a taken place further on does not matter", {794, 1}, {{794, 1}, {754, 41}}, {774, 21}},
        {"rolled note 13 pixels left of the place", {794, 1}, {{781, 1}}, {774, 21}},
        // Down the screen: stepping stops where the window would leave it.
        {"last step that fits", {794, 568}, {{794, 568}}, {774, 588}},
        {"no step fits", {794, 600}, {{794, 600}}, {794, 600}},
        {"a full column keeps the place", {40, 1}, {{40, 1}, {20, 21}, {0, 41}}, {40, 1}},
        {"window larger than the screen", {-10, 1}, {{-10, 1}}, {-10, 1}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pv::NewStickerPlace(c.wanted, window, screen, c.shown), c.expected) << c.name;
    }
    // A rolled window (48 high) has more room below.
    EXPECT_EQ(pv::NewStickerPlace({794, 700}, {238, 48}, screen, {{794, 700}}), QPoint(774, 720));
}

// One stored edge to restore along one axis; the same arithmetic serves left with width and top
// with height.
struct EdgeCase
{
    int stored;
    int screen;
    int window;
    int randomDraw; // what Random returns when asked
    int expected;
    int expectedRange; // the n Random must be asked for; 0 when it must not be asked
};

TEST(StickerPlacement, RestoredEdgeTable)
{
    // -1 stands for "choose at random", so it cannot also mean one pixel off the screen. Other
    // values are capped at screen - window, 768 - 160 = 608. A window larger than the screen makes
    // that cap negative: 50 on 100 for 160 becomes -60, which lines up the far edges. An edge at
    // or beyond -window would leave nothing visible and becomes 0, while -159 still shows one row
    // and is kept.
    const EdgeCase cases[] = {
        {-1, 768, 160, 123, 123, 608},  // random, wholly on the screen
        {-1, 1024, 225, 0, 0, 799},
        {5000, 768, 160, 0, 608, 0},    // pulled back to screen - window
        {609, 768, 160, 0, 608, 0},
        {608, 768, 160, 0, 608, 0},     // just fits: kept
        {300, 1024, 225, 0, 300, 0},
        {0, 768, 160, 0, 0, 0},
        {-30, 768, 160, 0, -30, 0},     // a little off the top stays
        {-159, 768, 160, 0, -159, 0},   // one row still on the screen
        {-160, 768, 160, 0, 0, 0},      // wholly above the screen: back to 0
        {-5000, 1024, 225, 0, 0, 0},
        {-1, 100, 160, 0, 0, 0},        // screen smaller than the window
        {50, 100, 160, 0, -60, 0},
        {5000, 768, 48, 0, 720, 0},     // a rolled sticker uses its rolled height
    };
    for (const EdgeCase &c : cases) {
        // Starting each row at 0 lets an expected range of 0 mean that the source was not called.
        int asked = 0;
        pv::SetRandomSource([&](int n) {
            asked = n;
            return c.randomDraw;
        });
        EXPECT_EQ(pv::RestoredEdge(c.stored, c.screen, c.window), c.expected)
            << c.stored << " on " << c.screen << " for " << c.window;
        EXPECT_EQ(asked, c.expectedRange) << c.stored;
    }
    // The last source set in the loop refers to locals that no longer exist, so it has to go
    // before anything else draws.
    pv::SetRandomSource({});
}

// The buttons are laid out from the right, with three pixels left free at the edge: close is at
// 225 - 3 - 16 = 206, and each further button starts its own width to the left of the one before.
// The mixed row uses four different widths to show their order as close, slide, top, roll: 87,
// then 87 - 11 = 76, 76 - 12 = 64 and 64 - 13 = 51.
TEST(StickerLayout, CaptionButtonsAreRightAligned)
{
    const pv::CaptionButtonLefts full = pv::ArrangeCaptionButtonLefts(225, 16, 16, 16, 16);
    EXPECT_EQ(full.close, 206);
    EXPECT_EQ(full.slide, 190);
    EXPECT_EQ(full.top, 174);
    EXPECT_EQ(full.roll, 158);
    const pv::CaptionButtonLefts rolled = pv::ArrangeCaptionButtonLefts(238, 16, 16, 16, 16);
    EXPECT_EQ(rolled.close, 219);
    EXPECT_EQ(rolled.slide, 203);
    EXPECT_EQ(rolled.top, 187);
    EXPECT_EQ(rolled.roll, 171);
    const pv::CaptionButtonLefts mixed = pv::ArrangeCaptionButtonLefts(100, 10, 11, 12, 13);
    EXPECT_EQ(mixed.close, 87);
    EXPECT_EQ(mixed.slide, 76);
    EXPECT_EQ(mixed.top, 64);
    EXPECT_EQ(mixed.roll, 51);
}

TEST(StickerMovement, SlideOutNarrowsTenAtATimeThenCreepsToTheEdge)
{
    const std::vector<QRect> steps = pv::SlideOutSteps(QRect(100, 50, 225, 160), 1024);
    ASSERT_FALSE(steps.empty());
    // Left grows by ten as width shrinks by ten, so the right edge stays at 325 while the sticker
    // narrows.
    EXPECT_EQ(steps.front(), QRect(110, 50, 215, 160));
    // Width 225 narrows by ten: ..., 35, 25, then 15 once before settling on 20.
    std::vector<int> widths;
    for (const QRect &r : steps)
        widths.push_back(r.width());
    const auto fifteen = std::find(widths.begin(), widths.end(), 15);
    // The neighbours are read through this iterator, so the test must stop if no step is 15 wide.
    ASSERT_NE(fifteen, widths.end());
    EXPECT_EQ(*(fifteen - 1), 25);
    EXPECT_EQ(*(fifteen + 1), 20);
    EXPECT_EQ(std::count(widths.begin(), widths.end(), 15), 1);
    // The last step is the first one past screen - 20.
    EXPECT_GT(steps.back().left(), 1004);
    // Together with the check above, this shows that the movement stops at the first step beyond
    // 1004 and does not run on.
    EXPECT_LE(steps[steps.size() - 2].left(), 1004);
    for (const QRect &r : steps) {
        EXPECT_EQ(r.top(), 50);
        EXPECT_EQ(r.height(), 160);
    }
    // Already at the edge: nothing to animate.
    EXPECT_TRUE(pv::SlideOutSteps(QRect(1010, 0, 20, 160), 1024).empty());
}

TEST(StickerMovement, SlideBackTravelsTwentyAtATimeAndWidensPastTheRightEdge)
{
    const std::vector<QRect> steps = pv::SlideBackSteps(QRect(1004, 50, 20, 160), 100, 225);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), QRect(984, 50, 20, 160)); // far right: still a strip
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].left(), steps[i - 1].left() - 20);
    // The strip starts to widen once it passes the future right edge (325).
    for (const QRect &r : steps) {
        // While the strip is still to the right of 325 it keeps its width of 20. From there on the
        // right edge is pinned and the width is whatever is left. The sum uses left and width
        // because QRect::right() is one less than that.
        if (r.left() + 20 <= 325)
            EXPECT_EQ(r.left() + r.width(), 325) << r.left();
        else
            EXPECT_EQ(r.width(), 20) << r.left();
    }
    // The steps end before one would pass the target of 100, so the last left edge is within 20 of
    // it. The exact place is left to SlidBackGeometry.
    EXPECT_LT(steps.back().left(), 120);
    EXPECT_GE(steps.back().left(), 100);
    // From 110 a step of 20 would land at 90, left of the target, so there is none.
    EXPECT_TRUE(pv::SlideBackSteps(QRect(110, 0, 20, 160), 100, 225).empty());
}

// Follows one sticker through both movements. The steps need not end on the resting place: the way
// out stops at 1005 and the way back at 104, and the two geometry functions give the exact ends of
// 1004 and 100.
TEST(StickerMovement, FullStickerAtLeft100On1024SlidesTo1004AndBack)
{
    const QRect sticker(100, 50, 225, 160);
    const std::vector<QRect> out = pv::SlideOutSteps(sticker, 1024);
    // 20 steps of ten narrow it to 25 at left 300, one step to 15, then
    // 20 wide in steps of five until the left edge passes 1,004.
    ASSERT_EQ(out.size(), 20u + 1u + 139u);
    // Index 19 is the twentieth step: left 100 + 200 = 300 and width 225 - 200 = 25.
    EXPECT_EQ(out[19], QRect(300, 50, 25, 160));
    EXPECT_EQ(out[20], QRect(310, 50, 15, 160));
    // The first step at the fixed width of 20. From here left grows by five, and 315 to 1005 takes
    // 690 / 5 + 1 = 139 steps.
    EXPECT_EQ(out[21], QRect(315, 50, 20, 160));
    EXPECT_EQ(out.back(), QRect(1005, 50, 20, 160));
    const QRect strip = pv::SlidOutGeometry(50, 1024, 160);
    EXPECT_EQ(strip, QRect(1004, 50, 20, 160));

    const std::vector<QRect> back = pv::SlideBackSteps(strip, 100, 225);
    // 20 pixels per step from 1,004: 984, 964, ..., 104.
    ASSERT_EQ(back.size(), 45u);
    EXPECT_EQ(back.front(), QRect(984, 50, 20, 160));
    // The right edge is held at 100 + 225 = 325, so at left 104 the width is 221, four short of
    // the full sticker.
    EXPECT_EQ(back.back(), QRect(104, 50, 221, 160));
    EXPECT_EQ(pv::SlidBackGeometry(50, 100, 225, 160), sticker);

    // A rolled sticker: a 20x48 strip that comes back 238 wide.
    EXPECT_EQ(pv::SlidOutGeometry(50, 1024, 48), QRect(1004, 50, 20, 48));
    EXPECT_EQ(pv::SlidBackGeometry(50, 87, 238, 48), QRect(87, 50, 238, 48));
}

// The steps are multiples of 20, starting one below the number of whole twenties in the top: 65
// holds three, so the first stop is 40 and not 45. Less than 40 goes straight to 0, and so does a
// top above the screen. A top of 0 needs no movement.
TEST(StickerMovement, LiftUpSteps)
{
    EXPECT_EQ(pv::LiftUpSteps(65), (std::vector<int>{40, 20, 0}));
    EXPECT_EQ(pv::LiftUpSteps(60), (std::vector<int>{40, 20, 0}));
    EXPECT_EQ(pv::LiftUpSteps(40), (std::vector<int>{20, 0}));
    EXPECT_EQ(pv::LiftUpSteps(20), (std::vector<int>{0}));
    EXPECT_EQ(pv::LiftUpSteps(19), (std::vector<int>{0}));
    EXPECT_EQ(pv::LiftUpSteps(10), (std::vector<int>{0}));
    EXPECT_EQ(pv::LiftUpSteps(-30), (std::vector<int>{0}));
    EXPECT_TRUE(pv::LiftUpSteps(0).empty());
}

// The first two arguments are multiplied and compared with the third: 15 * 8 = 120 fits into 121,
// 15 * 9 = 135 does not. Only a strictly larger product wants the bar.
TEST(StickerLayout, MemoScrollBarWhenTheLinesAreHigherThanTheMemo)
{
    EXPECT_FALSE(pv::MemoWantsScrollBar(15, 8, 121));
    EXPECT_TRUE(pv::MemoWantsScrollBar(15, 9, 121));
    EXPECT_FALSE(pv::MemoWantsScrollBar(15, 0, 121));
    EXPECT_FALSE(pv::MemoWantsScrollBar(11, 11, 121)); // exactly full: no bar
}

} // namespace

TEST(StickerTexts, ColourWordsAndWindowNamesForScreenReaders)
{
    // The last purple is much darker than the first, so a dark colour keeps its hue's word. Grey,
    // white and black have three equal channels and so no hue; only their lightness can tell them
    // apart.
    const struct
    {
        QColor colour;
        const char *word;
    } colours[] = {
        {QColor(255, 255, 128), "yellow"}, {QColor(255, 160, 64), "orange"}, {QColor(230, 40, 40), "red"},
        {QColor(255, 150, 200), "pink"},   {QColor(150, 80, 220), "purple"}, {QColor(90, 140, 255), "blue"},
        {QColor(80, 220, 220), "turquoise"}, {QColor(120, 230, 120), "green"}, {QColor(128, 128, 128), "grey"},
        {QColor(250, 250, 250), "white"},  {QColor(10, 10, 10), "black"},   {QColor(73, 0, 130), "purple"},
    };
    for (const auto &c : colours)
        EXPECT_EQ(pv::ColourWord(c.colour), c.word) << c.colour.name().toStdString();

    const QColor yellow(255, 255, 128);
    // The name is made of the note's first line with something in it, the colour and the creation
    // text, joined by commas. Runs of blanks within that line shrink to one space, and a missing
    // creation text leaves out its comma too. A long line is cut to 60 characters: 59 letters and
    // the ellipsis.
    const struct
    {
        QString note;
        QString created;
        QString name;
    } names[] = {
        {"Buy milk\nand bread", "16.12.2026 (19:02)", "Buy milk, yellow note, 16.12.2026 (19:02)"},
        {"\r\n   \n  spaced   out \r\nrest", "x", "spaced out, yellow note, x"}, // first line with something in it
        {"", "16.12.2026 (19:02)", "Empty note, yellow note, 16.12.2026 (19:02)"},
        {" \n\t", "", "Empty note, yellow note"},
        {QString(100, u'a'), "t", QString(59, u'a') + QChar(0x2026) + ", yellow note, t"},
    };
    for (const auto &n : names)
        EXPECT_EQ(pv::NoteWindowName(n.note, yellow, n.created), n.name) << n.note.toStdString();
}
