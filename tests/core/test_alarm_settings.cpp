// The alarm window's arithmetic: expiry choices, opening values, OK checks
// and the enabling of the controls.
#include "core/AlarmSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace pv;

namespace {

// Builds a day count from calendar parts. The default arguments let a table row give only a date,
// which then means midnight, or stop at the minute, which leaves seconds and milliseconds at zero.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return EncodeDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Day counts are compared as wall-clock moments to the millisecond.
QString Text(TDateTime value)
{
    // Zero stands for "no time set" in these tests, so it gets its own text. A result that is
    // unset can then never match a real moment.
    if (value == 0)
        return QStringLiteral("0");
    // Comparing the formatted text rather than the day counts keeps a computed limit, such as
    // 10:00 plus five minutes, from failing on a difference too small to show in milliseconds.
    return DateTimeToQDateTime(value).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

TEST(AlarmExpiryList, ItemsAreTheProgramsTexts)
{
    // The order matters as much as the wording, because the position in this list is the index
    // ApplyExpiryChoice receives: 0 to 2 limit the notices, 3 to 5 limit the time, 6 sets no
    // limit.
    EXPECT_EQ(ExpiryItems(), QStringList({"1 notice", "5 notices", "10 notices", "5 minutes", "10 minutes",
                                          "One hour", "Never"}));
    // Ties the separate constant to the real length of the list, so an item added or removed
    // without changing both is caught here.
    EXPECT_EQ(ExpiryItems().size(), ExpiryItemCount);
}

TEST(AlarmExpiryList, StoredIndexOutsideTheListSelectsNothing)
{
    // Both edges are covered: 0 and 6 are the first and last valid positions, while -1 and 7 lie
    // just outside. Every value out of range collapses to -1, so -7 does not survive as -7.
    const struct { int stored, shown; } cases[] = {
        {-7, -1}, {-1, -1}, {0, 0}, {1, 1}, {5, 5}, {6, 6}, {7, -1}, {255, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpiryListIndex(c.stored), c.shown) << c.stored;
}

// ---------------------------------------------------------------------------
// Expiry arithmetic

struct ExpiryCase
{
    const char *name;
    int index;
    // The moment from which a time limit is counted; the tests pass it in rather than reading the
    // clock.
    TDateTime alarmTime;
    // The braces fill an end condition in the order notice limit, expiry time, notices already
    // shown. In the tables {3, 9:00, 4} therefore means a limit of three, an expiry at 9:00 and
    // four notices given.
    AlarmEndCondition before;
    AlarmEndCondition after;
};

// The fixture is empty because its only job is to carry the row type that GetParam returns.
class AlarmExpiryChoice : public ::testing::TestWithParam<ExpiryCase>
{
};

// Runs once per table row. The three fields are checked one by one, so a failure tells which part
// of the end condition went wrong.
TEST_P(AlarmExpiryChoice, GivesTheEndCondition)
{
    const ExpiryCase &c = GetParam();
    const AlarmEndCondition end = ApplyExpiryChoice(c.index, c.alarmTime, c.before);
    EXPECT_EQ(Text(end.ExpiredTime), Text(c.after.ExpiredTime));
    EXPECT_EQ(end.NoticeCount, c.after.NoticeCount);
    EXPECT_EQ(end.NoticesShown, c.after.NoticesShown);
}

// An earlier alarm that already gave notices and had a time limit.
const AlarmEndCondition Used{3, At(2024, 1, 1, 9, 0), 4};

// Rows starting from Used show what is replaced and what survives: "5 minutes" turns {3, 9:00, 4}
// into {0, 10:05, 4}. Rows starting from {} test only the calendar carry, for example 2100, which
// is no leap year, so 23:30 on 28 February plus an hour gives 00:30 on 1 March. The lambda turns
// each row's name into part of the test name, so names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmExpiryChoice,
    ::testing::Values(
        // Notice items start the count again.
        ExpiryCase{"OneNotice", 0, At(2024, 5, 1, 10, 0), Used, {1, 0, 0}},
        ExpiryCase{"FiveNotices", 1, At(2024, 5, 1, 10, 0), Used, {5, 0, 0}},
        ExpiryCase{"TenNotices", 2, At(2024, 5, 1, 10, 0), Used, {10, 0, 0}},
        // Time items: the notice limit goes, the count is left alone.
        ExpiryCase{"FiveMinutes", 3, At(2024, 5, 1, 10, 0), Used, {0, At(2024, 5, 1, 10, 5), 4}},
        ExpiryCase{"TenMinutes", 4, At(2024, 5, 1, 10, 0), Used, {0, At(2024, 5, 1, 10, 10), 4}},
        ExpiryCase{"OneHour", 5, At(2024, 5, 1, 10, 0), Used, {0, At(2024, 5, 1, 11, 0), 4}},
        ExpiryCase{"Never", 6, At(2024, 5, 1, 10, 0), Used, {0, 0, 4}},
        // No selection keeps the notice limit but clears time limit and count.
        ExpiryCase{"NothingSelected", -1, At(2024, 5, 1, 10, 0), Used, {3, 0, 0}},
        ExpiryCase{"OutOfRange", 9, At(2024, 5, 1, 10, 0), Used, {3, 0, 0}},
        // Carrying across boundaries.
        ExpiryCase{"HourBoundary", 3, At(2024, 5, 1, 10, 58), {}, {0, At(2024, 5, 1, 11, 3), 0}},
        ExpiryCase{"DayBoundary", 3, At(2024, 5, 1, 23, 55), {}, {0, At(2024, 5, 2, 0, 0), 0}},
        ExpiryCase{"MonthEnd30", 4, At(2024, 4, 30, 23, 55), {}, {0, At(2024, 5, 1, 0, 5), 0}},
        ExpiryCase{"MonthEnd31", 5, At(2024, 1, 31, 23, 30), {}, {0, At(2024, 2, 1, 0, 30), 0}},
        ExpiryCase{"YearEnd", 5, At(2023, 12, 31, 23, 30), {}, {0, At(2024, 1, 1, 0, 30), 0}},
        ExpiryCase{"IntoLeapDay", 4, At(2024, 2, 28, 23, 55), {}, {0, At(2024, 2, 29, 0, 5), 0}},
        ExpiryCase{"OutOfLeapDay", 5, At(2024, 2, 29, 23, 30), {}, {0, At(2024, 3, 1, 0, 30), 0}},
        ExpiryCase{"NoLeapDay", 4, At(2023, 2, 28, 23, 55), {}, {0, At(2023, 3, 1, 0, 5), 0}},
        ExpiryCase{"CenturyNoLeap", 5, At(2100, 2, 28, 23, 30), {}, {0, At(2100, 3, 1, 0, 30), 0}},
        ExpiryCase{"KeepsSecondsAndMs", 3, At(2024, 12, 31, 23, 59, 30, 250), {},
                   {0, At(2025, 1, 1, 0, 4, 30, 250), 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Opening values

TEST(AlarmWindowOpening, PickersShowTheAlarmOrTheCurrentMinute)
{
    // Seconds and milliseconds are set on purpose. 14:27:41.512 must open as 14:27:00.000, which
    // shows that the minute is cut off and not rounded up to 14:28.
    const TDateTime now = At(2024, 3, 5, 14, 27, 41, 512);
    // A sticker without an alarm time: today at this minute, limited to today onwards.
    EXPECT_EQ(Text(InitialPickerTime(0, now)), Text(At(2024, 3, 5, 14, 27)));
    EXPECT_TRUE(PickerLimitedToToday(0));
    // With an alarm time, also one in the past, the pickers show it unchanged.
    const TDateTime past = At(2020, 1, 2, 8, 15, 30);
    // Compared directly and not through Text, because a stored time is handed back untouched. Its
    // 30 seconds must survive, unlike the current time above.
    EXPECT_EQ(InitialPickerTime(past, now), past);
    EXPECT_FALSE(PickerLimitedToToday(past));
}

// Only an empty stored name gives way to the default. The paths are handled as plain text: the own
// file is kept although this test never creates it, and two empty names give an empty box.
TEST(AlarmWindowOpening, SoundBoxFallsBackToTheDefaultSound)
{
    EXPECT_EQ(InitialSoundFileText("", "/snd/default.wav"), "/snd/default.wav");
    EXPECT_EQ(InitialSoundFileText("/snd/own.wav", "/snd/default.wav"), "/snd/own.wav");
    EXPECT_EQ(InitialSoundFileText("", ""), "");
}

TEST(AlarmWindowOpening, HangsAtTheStickersLeftSide)
{
    // The left edge is the sticker's x minus the 219 passed in, plus 13 when rolled: 400 - 219 =
    // 181, or 194 rolled. For opening, a negative result becomes 0, so -119 opens at 0. The
    // vertical position is passed through as it is, even when negative, as the -20 in the last row
    // shows.
    const struct { QPoint sticker; bool rolled; int moveLeft; QPoint open; } cases[] = {
        {{400, 50}, false, 181, {181, 50}},
        {{400, 50}, true, 194, {194, 50}}, // rolled: 13 pixels further right
        {{219, 0}, false, 0, {0, 0}},
        {{100, 70}, false, -119, {0, 70}}, // opening never leaves the screen...
        {{100, 70}, true, -106, {0, 70}},  // ...following a dragged sticker may
        {{-300, -20}, false, -519, {0, -20}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AlarmWindowLeft(c.sticker.x(), 219, c.rolled), c.moveLeft) << c.sticker.x() << c.rolled;
        EXPECT_EQ(AlarmWindowOpenPos(c.sticker, 219, c.rolled), c.open) << c.sticker.x() << c.rolled;
    }
}

TEST(AlarmWindowPickers, TimePickerTakesTheDatePickersDate)
{
    // The first argument supplies the date and the second the time of day, so the year 2020 held
    // by the time picker is dropped and 14:35 lands on 5 March 2024.
    EXPECT_EQ(Text(CombinePickers(At(2024, 3, 5), At(2020, 1, 1, 14, 35))), Text(At(2024, 3, 5, 14, 35)));
    // The date picker's own time of day plays no part.
    EXPECT_EQ(Text(CombinePickers(At(2024, 12, 31, 23, 59), At(2024, 1, 1, 0, 1))),
              Text(At(2024, 12, 31, 0, 1)));
}

TEST(AlarmWindowTestButton, PlaysOnlyAnExistingFile)
{
    // The folder and its contents are removed when this object goes out of scope, so it has to
    // outlive the checks below.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Opening for writing and closing at once leaves an empty file. The button is thus enabled by
    // the file's existence and does not depend on its content.
    QFile file(dir.filePath("ring.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_TRUE(CanTestSound(dir.filePath("ring.wav")));
    EXPECT_FALSE(CanTestSound(""));
    EXPECT_FALSE(CanTestSound(dir.filePath("missing.wav")));
    EXPECT_FALSE(CanTestSound(dir.path())); // a folder is no sound
}

TEST(AlarmSound, NoFileOrAMissingOnePlaysTheDefaultTheSettingsOrTheShippedOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = dir.filePath("own.wav");
    const QString configured = dir.filePath("configured.wav");
    const QString shipped = dir.filePath("notify.wav");
    // Creates three of the four paths. The fourth, "gone.wav", is deliberately never created, so
    // it can serve as the missing file in both tables.
    for (const QString &file : {own, configured, shipped}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString missing = dir.filePath("gone.wav");

    // First step, choosing the default: the configured sound is used only if its file exists. An
    // empty name and a missing file both lead to the shipped sound.
    const struct {
        const char *name;
        QString configured;
        QString expected;
    } defaults[] = {
        {"configured", configured, configured},
        {"none configured", "", shipped},
        {"configured file gone", missing, shipped},
    };
    for (const auto &c : defaults)
        EXPECT_EQ(DefaultSoundFile(c.configured, shipped), c.expected) << c.name;

    // Second step, choosing what rings. The default is given directly here, so this table does not
    // depend on the first one. With no default known, a missing own file is returned unchanged,
    // which means the result can name a file that does not exist.
    const struct {
        const char *name;
        QString soundFile;
        QString defaultSound;
        QString expected;
    } rings[] = {
        {"own file", own, shipped, own},
        {"no file", "", shipped, shipped},
        {"own file gone", missing, configured, configured},
        {"no default known", missing, "", missing},
        {"nothing at all", "", "", ""},
    };
    for (const auto &c : rings)
        EXPECT_EQ(AlarmSoundToPlay(c.soundFile, c.defaultSound), c.expected) << c.name;
}

// ---------------------------------------------------------------------------
// OK

struct OkCase
{
    const char *name;
    // The braces hold, in order, whether the alarm is armed, its time, whether a sound plays, the
    // sound file, two option flags and the expiry index.
    AlarmWindowValues values;
    AlarmOkVerdict verdict;
};

class AlarmOkCheck : public ::testing::TestWithParam<OkCase>
{
};

// The 30 seconds are what separate the cases "ExactlyNow" and "CurrentMinute": 10:00:30 is
// accepted, while 10:00:00 is already past.
const TDateTime OkNow = At(2024, 6, 10, 10, 0, 30);

TEST_P(AlarmOkCheck, DecidesWhatTheWindowDoes)
{
    const OkCase &c = GetParam();
    const AlarmOkVerdict v = CheckAlarmOk(c.values, OkNow);
    EXPECT_EQ(v.Save, c.verdict.Save);
    // The cast makes a failure print the two focus values as plain numbers.
    EXPECT_EQ(int(v.Focus), int(c.verdict.Focus));
    EXPECT_EQ(v.Message, c.verdict.Message);
}

// An accepted alarm moves no focus and carries an empty message.
const AlarmOkVerdict Saves{true, AlarmOkFocus::None, {}};
// The message is compared in full, so any change to its wording has to be made here as well.
const AlarmOkVerdict TimeRefused{false, AlarmOkFocus::TimePicker,
                                 QStringLiteral("The alarm time has already passed. Set a time that is still to come.")};

// Only a time strictly before OkNow is refused, and only while the alarm is armed. The sound
// columns vary to show that they never change the verdict: "PastAndNoFile" is refused for its time
// alone.
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmOkCheck,
    ::testing::Values(
        OkCase{"FutureArmed", {true, At(2024, 6, 10, 10, 5), false, "", false, false, 1}, Saves},
        OkCase{"ExactlyNow", {true, OkNow, false, "", false, false, 1}, Saves},
        OkCase{"PastArmed", {true, At(2024, 6, 10, 9, 59), false, "", false, false, 1}, TimeRefused},
        // The time picker shows minutes only: the current minute has already begun.
        OkCase{"CurrentMinute", {true, At(2024, 6, 10, 10, 0), false, "", false, false, 1}, TimeRefused},
        // No file: the default sound plays.
        OkCase{"SoundWithoutFile", {true, At(2024, 6, 11), true, "", false, false, 1}, Saves},
        OkCase{"PastAndNoFile", {true, At(2024, 6, 9), true, "", false, false, 1}, TimeRefused},
        OkCase{"NoSoundNoFile", {true, At(2024, 6, 11), false, "", false, false, 1}, Saves},
        // The file is not looked at here; a missing one rings with the default sound.
        OkCase{"MissingFileIsFine", {true, At(2024, 6, 11), true, "/no/such.wav", false, false, 1}, Saves},
        // A disarmed alarm is saved without any check.
        OkCase{"DisarmedPast", {false, At(2000, 1, 1), true, "", false, false, 1}, Saves}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AlarmOkSave, DisarmedAlarmStillTakesTimeSoundAndExpiry)
{
    // The old state differs from the new values in arming, time and end condition, so a field that
    // was not taken over would show.
    AlarmFields current;
    current.AlarmEnabled = true;
    current.AlarmTime = At(2024, 1, 1, 8, 0);
    current.End = {5, 0, 2};

    // The last value, 5, is "One hour". Counted from the new 23:30 it ends at 00:30 the next day;
    // counted from the old 8:00 it would end at 9:00, so the expected time proves which one is the
    // base.
    const AlarmWindowValues values{false, At(2023, 12, 31, 23, 30), true, "/snd/a.wav", true, true, 5};
    const AlarmFields f = ApplyAlarmOk(values, current);
    EXPECT_FALSE(f.AlarmEnabled);
    EXPECT_EQ(f.AlarmTime, values.Time);
    EXPECT_TRUE(f.PlaySound);
    EXPECT_EQ(f.SoundFile, "/snd/a.wav");
    EXPECT_TRUE(f.ScreenCenter);
    EXPECT_TRUE(f.BlinkIcon);
    EXPECT_EQ(f.ExpIndex, 5);
    // The expiry counts from the new due time.
    EXPECT_EQ(Text(f.End.ExpiredTime), Text(At(2024, 1, 1, 0, 30)));
    // The old limit of five notices is gone, because a time choice replaces a notice limit.
    EXPECT_EQ(f.End.NoticeCount, 0);
}

TEST(AlarmOkSave, NoticeChoiceRestartsTheCount)
{
    AlarmFields current;
    current.End = {5, 0, 3}; // three of five notices given
    // Index 1 is "5 notices", the limit already in force. Saving the same choice again still sets
    // the shown count from 3 back to 0, so the alarm gets five fresh notices.
    const AlarmFields f = ApplyAlarmOk({true, At(2030, 1, 1), false, "", false, false, 1}, current);
    EXPECT_EQ(f.End, (AlarmEndCondition{5, 0, 0}));
}

TEST(AlarmOkSave, NoSelectionKeepsTheNoticeLimit)
{
    AlarmFields current;
    // All three parts are set so that each outcome is visible: the limit of 10 stays, while the
    // expiry time and the 7 notices shown are cleared.
    current.End = {10, At(2030, 1, 1), 7};
    const AlarmFields f = ApplyAlarmOk({true, At(2030, 1, 1), false, "", false, false, -1}, current);
    // The missing selection is itself stored as -1, not replaced by a valid list position.
    EXPECT_EQ(f.ExpIndex, -1);
    EXPECT_EQ(f.End, (AlarmEndCondition{10, 0, 0}));
}

// ---------------------------------------------------------------------------
// Enabling

namespace {

// Turns the state into a map keyed by control name, so that a whole window can be compared with
// one expected map and a failure prints every control.
std::map<std::string, bool> Flags(const AlarmControlsState &s)
{
    std::map<std::string, bool> flags;
    ForEachAlarmControl(s, [&](const char *name, bool on) { flags[name] = on; });
    return flags;
}

// The controls named in `on` enabled, every other listed one disabled.
std::map<std::string, bool> Only(std::initializer_list<const char *> on)
{
    // Every known control is entered as disabled first. The comparison therefore also fails when a
    // control that should be off is on, not just when an expected one is missing.
    std::map<std::string, bool> flags;
    for (const char *name : {"dtp1", "Label1", "dtp2", "cbSound", "edSoundFile", "btnSelectSound", "btnTest",
                             "Label2", "cbExpList", "cbScreenCenter", "cbBlink"})
        flags[name] = false;
    // A misspelled name would add a twelfth key instead of changing an existing one, and the
    // comparison with Flags would then fail.
    for (const char *name : on)
        flags[name] = true;
    return flags;
}

// What an armed alarm without sound enables: all controls but the file box, its select button and
// the test button. Passing the list to Only copies no elements; the array behind it lives as long
// as this constant.
const std::initializer_list<const char *> AlarmOptions = {
    "dtp1", "Label1", "dtp2", "cbSound", "Label2", "cbExpList", "cbScreenCenter", "cbBlink"};

} // namespace

TEST(AlarmControlsEnabling, ListsElevenControlsByObjectName)
{
    // Flags would silently merge two controls reported under one name, so the count catches a
    // duplicate as well as a missing entry.
    EXPECT_EQ(Flags(AlarmControlsState{}).size(), 11u);
    // Design state: date and time usable, everything after the time picker off.
    EXPECT_EQ(Flags(AlarmControlsState{}), Only({"dtp1", "Label1", "dtp2"}));
}

struct OpenCase
{
    const char *name;
    bool enabled, sound;
    const char *soundText;
    bool centre, blink;
    std::map<std::string, bool> expected;
};

TEST(AlarmControlsEnabling, AfterOpeningForASticker)
{
    // The rows depend on the order in which the handlers run. With {disarmed, sound, "/a.wav"} the
    // sound handler enables its three controls and nothing later undoes it. Adding blink or centre
    // runs the option rule afterwards, which sees a disarmed alarm and disables everything. The
    // test button also needs a file name, hence the difference between "ArmedWithSound" and
    // "ArmedSoundNoFile".
    const OpenCase cases[] = {
        {"NoAlarm", false, false, "", false, false, Only({})},
        {"NoAlarmDefaultSound", false, false, "/d.wav", false, false, Only({})},
        {"Armed", true, false, "", false, false, Only(AlarmOptions)},
        {"ArmedWithSound", true, true, "/a.wav", false, false,
         Only({"dtp1", "Label1", "dtp2", "cbSound", "edSoundFile", "btnSelectSound", "btnTest", "Label2",
               "cbExpList", "cbScreenCenter", "cbBlink"})},
        {"ArmedSoundNoFile", true, true, "", false, false,
         Only({"dtp1", "Label1", "dtp2", "cbSound", "edSoundFile", "btnSelectSound", "Label2", "cbExpList",
               "cbScreenCenter", "cbBlink"})},
        // Setting "Play a sound:" on a disarmed alarm runs its own handler,
        // which follows that box alone; the show handler leaves the sound box be.
        {"DisarmedWithSound", false, true, "/a.wav", false, false,
         Only({"edSoundFile", "btnSelectSound", "btnTest"})},
        // A later option box reruns the "Enabled" rule, which switches it off again.
        {"DisarmedSoundAndBlink", false, true, "/a.wav", false, true, Only({})},
        {"DisarmedSoundAndCentre", false, true, "/a.wav", true, false, Only({})},
        {"ArmedAllOptions", true, true, "/a.wav", true, true,
         Only({"dtp1", "Label1", "dtp2", "cbSound", "edSoundFile", "btnSelectSound", "btnTest", "Label2",
               "cbExpList", "cbScreenCenter", "cbBlink"})},
    };
    for (const OpenCase &c : cases) {
        const AlarmControlsState s = OpenAlarmControls(c.enabled, c.sound, c.soundText, c.centre, c.blink);
        EXPECT_EQ(Flags(s), c.expected) << c.name;
        EXPECT_EQ(s.Enabled, c.enabled) << c.name;
        EXPECT_EQ(s.Sound, c.sound) << c.name;
        // This flag follows the text alone, whether or not a sound is to play:
        // "NoAlarmDefaultSound" has the sound off and still counts as not empty.
        EXPECT_EQ(s.SoundFileEmpty, QString(c.soundText).isEmpty()) << c.name;
    }
}

TEST(AlarmControlsEnabling, FollowsTheUsersClicks)
{
    AlarmControlsState s = OpenAlarmControls(false, false, "", false, false);

    // Each click is played in two steps: the box's new value is stored first, then its handler
    // runs, since the handler works out the controls from the stored values.
    s.Enabled = true;
    AlarmOptionClicked(s);
    EXPECT_EQ(Flags(s), Only(AlarmOptions));

    s.Sound = true;
    // The file box and select button come on, but the test button stays off because the window was
    // opened with an empty file name.
    AlarmSoundClicked(s);
    EXPECT_EQ(Flags(s), Only({"dtp1", "Label1", "dtp2", "cbSound", "edSoundFile", "btnSelectSound", "Label2",
                              "cbExpList", "cbScreenCenter", "cbBlink"}));

    // The second argument says whether the text is empty, so false means that a name is present.
    AlarmSoundFileChanged(s, false); // typed a name
    EXPECT_TRUE(s.btnTest);
    AlarmSoundFileChanged(s, true); // and cleared it
    EXPECT_FALSE(s.btnTest);
    // Puts a name back, so the test button is on in the full set expected next.
    AlarmSoundFileChanged(s, false);

    s.Blink = true;
    AlarmOptionClicked(s); // the same rule again: nothing changes
    EXPECT_EQ(Flags(s), Only({"dtp1", "Label1", "dtp2", "cbSound", "edSoundFile", "btnSelectSound", "btnTest",
                              "Label2", "cbExpList", "cbScreenCenter", "cbBlink"}));

    // Turning the sound off disables the three file controls even though a name is still entered.
    s.Sound = false;
    AlarmSoundClicked(s);
    EXPECT_EQ(Flags(s), Only(AlarmOptions));

    s.Sound = true;
    AlarmSoundClicked(s);
    // Sound stays set and the file name is present, so only the disarming can explain that nothing
    // remains enabled.
    s.Enabled = false;
    AlarmOptionClicked(s); // disarming switches every alarm control off, sound box included
    EXPECT_EQ(Flags(s), Only({}));
}

TEST(AlarmControlsEnabling, ShowHandlerTouchesOnlyItsControls)
{
    AlarmControlsState s;
    s.Enabled = true;
    // These are set against their design state, so a handler that reset them would be noticed.
    s.edSoundFile = s.btnTest = s.cbBlink = true; // as earlier handlers left them
    // With the alarm armed, the option rule would enable this list. It must stay off here, which
    // shows that the show handler does not simply repeat that rule.
    s.cbExpList = false;
    AlarmWindowShown(s);
    EXPECT_EQ(Flags(s), Only({"dtp1", "Label1", "dtp2", "cbSound", "Label2", "cbScreenCenter", "edSoundFile",
                              "btnTest", "cbBlink"}));
}
