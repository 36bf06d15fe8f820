// The manager's decisions without a window: row texts, the alarm column,
// the search filter and the counts, command enabling, what "Show" does, the
// corner "Alarm Settings..." glides to, and the placement in sticker.ini.
#include "core/ManagerModel.h"
#include "manager/ManagerWindow.h"

#include "core/IniFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

// Feeds hand-made notes, rows and captions to the manager's free functions and compares the
// results with fixed tables, opening no window. Notes go through BuildManagerListing, which yields
// the rows and the shown and hidden counts; rows built by hand go through SortManagerRows. The
// placement tests write and read sections of an IniFile in a temporary directory, so they touch no
// real settings. PrintTo makes GoogleTest print a QString as quoted text in failure messages; it
// stands outside the pv namespace because GoogleTest finds it by argument-dependent lookup in
// QString's own namespace.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pv;

namespace {

// Hour and minute default to 0, so At(2030, 6, 15) is midnight of that day, which the created-time
// table relies on.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0)
{
    return EncodeDateTime(QDate(y, mo, d), QTime(h, mi));
}

// The alarm fields keep their defaults; a test that needs an alarm sets AlarmEnabled and AlarmTime
// itself.
ManagerNote Note(const QString &text, bool visible = true)
{
    ManagerNote n;
    n.record.Note = text;
    n.visible = visible;
    n.record.Created = QStringLiteral("1.2.2024 (10:00)");
    return n;
}

} // namespace

TEST(ManagerModel, LineBreaksOfEitherFormBecomeOneSpace)
{
    // A CR LF pair counts as one break, so replacing character by character would fail the first
    // case with two spaces. Breaks are not merged with each other: "a\n\r\nb\n" holds three and
    // gives two spaces before b and one after it.
    const struct
    {
        const char *note;
        const char *row;
    } cases[] = {
        {"a\r\nb", "a b"},       // edited in this session
        {"a\nb", "a b"},         // restored from the store
        {"a\r\n\r\nb", "a  b"},  // an empty line keeps its own space
        {"a\n\r\nb\n", "a  b "}, // mixed forms, a trailing break
        {"no break", "no break"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ManagerNoteText(QString::fromLatin1(c.note)), QString::fromLatin1(c.row)) << c.note;
}

TEST(ManagerModel, AlarmTextOnlyWhenTheAlarmIsOnAndSet)
{
    // Locales are passed explicitly so the expected texts do not depend on the machine's settings.
    // The British one gives a 24-hour time, the American one below turns 21:05 into 9:05 PM.
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    const TDateTime t = At(2030, 6, 15, 9, 5);
    EXPECT_EQ(ManagerAlarmText(true, t, locale), DateToStr(t, locale) + QStringLiteral(" (09:05)"));
    EXPECT_EQ(ManagerAlarmText(false, t, locale), QString());
    // A time of 0 stands for "not set", so the result is empty even with the alarm switched on.
    EXPECT_EQ(ManagerAlarmText(true, 0, locale), QString());
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(ManagerAlarmText(true, At(2030, 6, 15, 21, 5), american), "6/15/2030 (9:05 PM)");
}

TEST(ManagerModel, CreatedReadsTheLocalesShortTime)
{
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const TDateTime t = At(2030, 6, 15, 21, 5);
    // A caption may hold a 24-hour time although the locale uses AM and PM. Both spellings must
    // read as the same moment and be shown in the locale's form.
    for (const char *created : {"6/15/2030 (9:05 PM)", "6/15/2030 (21:05)"}) {
        EXPECT_EQ(ManagerCreatedTime(QString::fromLatin1(created), american), t) << created;
        EXPECT_EQ(ManagerCreatedText(QString::fromLatin1(created), american), "6/15/2030 (9:05 PM)") << created;
    }
}

TEST(ManagerModel, CreatedReadsEitherFormAndShowsOne)
{
    // An empty value means the caption could not be read as a time, and then its text must come
    // back unchanged, as with the hour 25. Seconds survive in the value but not in the text:
    // 09:05:30 is still shown as 09:05.
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const TDateTime t = At(2030, 6, 15, 9, 5);
    const QString shown = DateToStr(t, uk) + QStringLiteral(" (09:05)");
    const struct
    {
        QString created;
        std::optional<TDateTime> value;
        QString text;
    } cases[] = {
        {DateToStr(t, uk) + QStringLiteral(" (09:05)"), t, shown}, // a new note's caption
        {DateTimeToStr(IncSecond(t, 30), uk), IncSecond(t, 30), shown}, // a welcome note's, with seconds
        {DateToStr(t, uk), At(2030, 6, 15), DateToStr(t, uk) + QStringLiteral(" (00:00)")}, // midnight
        {QStringLiteral("from an older copy"), std::nullopt, QStringLiteral("from an older copy")},
        {DateToStr(t, uk) + QStringLiteral(" (25:00)"), std::nullopt, DateToStr(t, uk) + QStringLiteral(" (25:00)")},
        {QString(), std::nullopt, QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ManagerCreatedTime(c.created, uk), c.value) << c.created.toStdString();
        EXPECT_EQ(ManagerCreatedText(c.created, uk), c.text) << c.created.toStdString();
    }
}

TEST(ManagerModel, HeaderClicksSortAscendingThenTurnTheOrderRound)
{
    // Clicking the sorted column flips its order, while another column starts ascending whatever
    // the old order was: from column 0 descending, a click on 2 gives 2 ascending. A default-made
    // sort must not count as column 0 ascending, or the first click would sort downwards.
    const struct
    {
        ManagerSort current;
        int clicked;
        ManagerSort next;
    } cases[] = {
        {{}, 0, {0, Qt::AscendingOrder}},
        {{0, Qt::AscendingOrder}, 0, {0, Qt::DescendingOrder}},
        {{0, Qt::DescendingOrder}, 0, {0, Qt::AscendingOrder}},
        {{0, Qt::DescendingOrder}, 2, {2, Qt::AscendingOrder}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NextManagerSort(c.current, c.clicked), c.next) << c.current.column << " " << c.clicked;
}

TEST(ManagerModel, RowsSortByEachColumnWithUndatedRowsLastAndTiesInListOrder)
{
    // The sticker number equals the row's place in the unsorted list, so the sorted numbers alone
    // show the resulting order. A time of 0 marks a row without a date.
    auto row = [](int sticker, const char *text, const char *status, TDateTime created, TDateTime alarm) {
        ManagerRow r;
        r.sticker = sticker;
        r.text = QString::fromLatin1(text);
        r.status = QString::fromLatin1(status);
        r.createdTime = created;
        r.alarmTime = alarm;
        return r;
    };
    const QList<ManagerRow> rows{
        row(0, "banana", "V", At(2024, 3, 1), 0),
        row(1, "Apple", "H", At(2024, 1, 5), At(2031, 3, 4)),
        row(2, "cherry 10", "V", 0, At(2030, 1, 1)),
        row(3, "cherry 9", "V", At(2023, 12, 31), 0),
    };
    // Columns 0 to 3 are text, status, created and alarm. Descending is not ascending read
    // backwards: created ascending gives 3, 1, 0, 2, and descending gives 0, 1, 3, 2, with undated
    // row 2 last both times. Likewise the three "V" rows stay 0, 2, 3 when status is turned round.
    const struct
    {
        ManagerSort sort;
        QList<int> order;
    } cases[] = {
        {{-1, Qt::AscendingOrder}, {0, 1, 2, 3}},  // list order until a header is clicked
        {{0, Qt::AscendingOrder}, {1, 0, 3, 2}},   // case does not count; 9 before 10
        {{0, Qt::DescendingOrder}, {2, 3, 0, 1}},
        {{1, Qt::AscendingOrder}, {1, 0, 2, 3}},   // equal letters keep list order
        {{1, Qt::DescendingOrder}, {0, 2, 3, 1}},
        {{2, Qt::AscendingOrder}, {3, 1, 0, 2}},   // by date; no date last
        {{2, Qt::DescendingOrder}, {0, 1, 3, 2}},  // no date still last
        {{3, Qt::AscendingOrder}, {2, 1, 0, 3}},
        {{3, Qt::DescendingOrder}, {1, 2, 0, 3}},
    };
    for (const auto &c : cases) {
        // Sorting works in place, so each case needs a new copy; ties and the unsorted case depend
        // on starting from list order.
        QList<ManagerRow> sorted = rows;
        SortManagerRows(sorted, c.sort);
        QList<int> order;
        for (const ManagerRow &r : sorted)
            order << r.sticker;
        EXPECT_EQ(order, c.order) << "column " << c.sort.column << " order " << int(c.sort.order);
    }
}

TEST(ManagerModel, ListingCountsEveryNoteAndMarksVisibleAndHidden)
{
    // This note has a time but its alarm stays off, the opposite number to alarmOn, which has
    // both. They land in rows 2 and 1 of the listing.
    ManagerNote alarmOff = Note(QStringLiteral("three"));
    alarmOff.record.Alarm.AlarmTime = At(2030, 1, 1, 12, 0);
    ManagerNote alarmOn = Note(QStringLiteral("two"));
    alarmOn.record.Alarm.AlarmEnabled = true;
    alarmOn.record.Alarm.AlarmTime = At(2030, 1, 1, 12, 0);
    const ManagerListing listing =
        BuildManagerListing({Note(QStringLiteral("one")), alarmOn, alarmOff, Note(QStringLiteral("four"), false)});
    EXPECT_EQ(listing.shown, 3);
    EXPECT_EQ(listing.hidden, 1);
    // An assertion that stops the test, because the checks below index rows up to 3.
    ASSERT_EQ(listing.rows.size(), 4);
    QStringList status;
    for (const ManagerRow &row : listing.rows)
        status << row.status;
    EXPECT_EQ(status, QStringList({"V", "V", "V", "H"}));
    EXPECT_TRUE(listing.rows[1].alarmSymbol);
    // No locale is passed to BuildManagerListing here, so only the presence of the text is
    // checked, not its wording.
    EXPECT_FALSE(listing.rows[1].alarmText.isEmpty());
    // Alarm time set but the alarm off: no text and no symbol.
    EXPECT_FALSE(listing.rows[2].alarmSymbol);
    EXPECT_TRUE(listing.rows[2].alarmText.isEmpty());
    EXPECT_EQ(listing.rows[3].created, "1.2.2024 (10:00)");
    EXPECT_EQ(ShownPaneText(listing.shown), "Shown:3");
    EXPECT_EQ(HiddenPaneText(listing.hidden), "Hidden:1");
}

TEST(ManagerModel, SearchNarrowsRowsCaseInsensitivelyAndKeepsTheCounts)
{
    // Three visible notes and one hidden, so the counts expected for every search are 3 and 1.
    const QList<ManagerNote> notes{Note(QStringLiteral("Buy MILK\r\ntoday")), Note(QStringLiteral("call Bob"), false),
                                   Note(QStringLiteral("milkshake recipe")), Note(QStringLiteral("dentist"))};
    const struct
    {
        const char *search;
        QList<int> stickers;
    } cases[] = {
        {"", {0, 1, 2, 3}},
        {"milk", {0, 2}},
        {"MiLk", {0, 2}},
        {"milk today", {0}}, // found across the line break, as the row shows it
        {"bob", {1}},        // hidden notes are found too
        {"nothing like it", {}},
    };
    for (const auto &c : cases) {
        const ManagerListing listing = BuildManagerListing(notes, QString::fromLatin1(c.search));
        QList<int> found;
        // The sticker number must stay the note's index in the full list, not the row's position
        // after filtering: "milk" gives 0 and 2, not 0 and 1.
        for (const ManagerRow &row : listing.rows)
            found << row.sticker;
        EXPECT_EQ(found, c.stickers) << c.search;
        // Counts cover all notes, not just the matches, so they stay the same even when a search
        // leaves no rows.
        EXPECT_EQ(listing.shown, 3) << c.search;
        EXPECT_EQ(listing.hidden, 1) << c.search;
    }
}

TEST(ManagerModel, EnablingFollowsSelectionNetworkAndCounts)
{
    // The cases fit these rules: show needs a selection, and send needs the network as well;
    // closeAll needs at least one note of either kind, showHidden a hidden one, hideAll a shown
    // one. Order needs two notes in total, hidden ones included, which is why 0 shown and 2 hidden
    // still enables it.
    const struct
    {
        bool selected, canSend;
        int shown, hidden;
        ManagerEnabling expected; // show, send, closeAll, showHidden, hideAll, order
    } cases[] = {
        {false, true, 0, 0, {false, false, false, false, false, false}},
        {true, false, 1, 0, {true, false, true, false, true, false}},
        {true, true, 1, 0, {true, true, true, false, true, false}},
        {false, true, 2, 0, {false, false, true, false, true, true}},
        {false, false, 0, 2, {false, false, true, true, false, true}}, // every sticker hidden
        {true, true, 3, 1, {true, true, true, true, true, true}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ManagerEnablingFor(c.selected, c.canSend, c.shown, c.hidden), c.expected)
            << c.selected << c.canSend << " " << c.shown << "/" << c.hidden;
    }
}

TEST(ManagerModel, ShowActionDependsOnVisibilityPlaceSizeAndCount)
{
    // The arguments are visibility, place, size and count, and they are decided in that order. A
    // hidden note gives ShowHidden whatever the rest says; a place or size other than 1 gives
    // Restore even with a count of 3; only then does the count choose between Raise and Pulse.
    EXPECT_EQ(ShowActionFor(true, 1, 1, 1), ShowAction::Raise);
    EXPECT_EQ(ShowActionFor(true, 1, 1, 2), ShowAction::Pulse);
    EXPECT_EQ(ShowActionFor(true, 2, 1, 1), ShowAction::Restore); // slid
    EXPECT_EQ(ShowActionFor(true, 1, 2, 3), ShowAction::Restore); // rolled up
    EXPECT_EQ(ShowActionFor(false, 1, 1, 1), ShowAction::ShowHidden);
    EXPECT_EQ(ShowActionFor(false, 2, 2, 5), ShowAction::ShowHidden);
}

TEST(ManagerModel, AlarmSettingsGlideEndsAtTheHalvedCentre)
{
    // The sticker's size is halved first, in whole numbers, so 225 becomes 112, and that smaller
    // box is centred: (1024 - 112) / 2 = 456 and (768 - 80) / 2 = 344. The literal check below
    // pins the result apart from the formula.
    EXPECT_EQ(AlarmSettingsCorner(QSize(1024, 768), QSize(225, 160)), QPoint((1024 - 112) / 2, (768 - 80) / 2));
    EXPECT_EQ(AlarmSettingsCorner(QSize(1024, 768), QSize(225, 160)), QPoint(456, 344));
}

TEST(ManagerModel, HintPanelShowsTheLongPartOrTheDefault)
{
    // The part after the bar wins, and a hint without a bar is used whole. An empty long part
    // falls back to the default text, not to the short part.
    EXPECT_EQ(HintPanelText(QStringLiteral("Settings|Allows you to configure settings")),
              "Allows you to configure settings");
    EXPECT_EQ(HintPanelText(QStringLiteral("Hide selected sticker")), "Hide selected sticker");
    EXPECT_EQ(HintPanelText(QString()), "Press F1 for help...");
    EXPECT_EQ(HintPanelText(QStringLiteral("Short|")), "Press F1 for help...");
}

class ManagerPlacementTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an empty directory, which
    // is removed afterwards.
    QTemporaryDir dir;
    QString Path() const { return dir.filePath(QStringLiteral("sticker.ini")); }
    // Supplies the values for missing keys. It is a 484 by 367 window centred on a 1024 by 768
    // screen: (1024 - 484) / 2 = 270 and (768 - 367) / 2 = 200, rounded down.
    const QRect current{270, 200, 484, 367};
};

TEST_F(ManagerPlacementTest, MissingSectionGivesTheCentredDefaultWithBothBars)
{
    // Nothing has been saved at this path, so the section is missing. The bounds must then be
    // absent rather than filled in from the current rectangle.
    const ManagerPlacement p = ReadManagerPlacement(IniFile(Path()), current);
    EXPECT_FALSE(p.maximised);
    EXPECT_FALSE(p.bounds.has_value());
    EXPECT_TRUE(p.toolBar);
    EXPECT_TRUE(p.statusBar);
}

TEST_F(ManagerPlacementTest, NormalBoundsRoundTripAndMissingKeysKeepTheCurrentValues)
{
    {
        // Saving here and reading through a second IniFile sends the values through the disk, not
        // just through memory.
        IniFile ini(Path());
        WriteManagerPlacement(ini, false, QRect(10, 20, 500, 400), false, true);
        ASSERT_TRUE(ini.Save());
    }
    ManagerPlacement p = ReadManagerPlacement(IniFile(Path()), current);
    EXPECT_EQ(p.bounds, QRect(10, 20, 500, 400));
    EXPECT_FALSE(p.toolBar);
    EXPECT_TRUE(p.statusBar);

    // The keys are deleted only in this object, which is then read directly. Left 10 and height
    // 400 come from the file, top 200 and width 484 from the current rectangle.
    IniFile partial(Path());
    partial.DeleteKey(ManagerSection, QStringLiteral("Width"));
    partial.DeleteKey(ManagerSection, QStringLiteral("Top"));
    p = ReadManagerPlacement(partial, current);
    EXPECT_EQ(p.bounds, QRect(10, current.y(), current.width(), 400));
}

TEST_F(ManagerPlacementTest, MaximisedWritesOnlyTheStateAndKeepsEarlierBounds)
{
    IniFile ini(Path());
    WriteManagerPlacement(ini, false, QRect(10, 20, 500, 400), true, true);
    // The second write goes over the first in the same object. Its full-screen rectangle must not
    // replace the normal bounds, yet the bars are still written.
    WriteManagerPlacement(ini, true, QRect(0, 0, 1024, 768), true, false);
    // The default of -1 tells a missing key from a stored value; for the same reason StatusBar is
    // read with a default of true, so false must have been written.
    EXPECT_EQ(ini.ReadInteger(ManagerSection, QStringLiteral("State"), -1), 2);
    EXPECT_EQ(ini.ReadInteger(ManagerSection, QStringLiteral("Left"), -1), 10);
    EXPECT_EQ(ini.ReadInteger(ManagerSection, QStringLiteral("Width"), -1), 500);
    EXPECT_FALSE(ini.ReadBool(ManagerSection, QStringLiteral("StatusBar"), true));
    const ManagerPlacement p = ReadManagerPlacement(ini, current);
    EXPECT_TRUE(p.maximised);
    EXPECT_FALSE(p.bounds.has_value()); // maximised: the window keeps its default normal bounds
}

TEST_F(ManagerPlacementTest, AnUnknownStateChangesNothingButTheBars)
{
    IniFile ini(Path());
    // State 1 is neither normal nor maximised to the reader, so the stored Left of 5 is ignored
    // and no bounds are returned. The tool bar setting is still read, with "0" meaning off.
    ini.WriteInteger(ManagerSection, QStringLiteral("State"), 1);
    ini.WriteInteger(ManagerSection, QStringLiteral("Left"), 5);
    ini.WriteString(ManagerSection, QStringLiteral("ToolBar"), QStringLiteral("0"));
    const ManagerPlacement p = ReadManagerPlacement(ini, current);
    EXPECT_FALSE(p.maximised);
    EXPECT_FALSE(p.bounds.has_value());
    EXPECT_FALSE(p.toolBar);
}
