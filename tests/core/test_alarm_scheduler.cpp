// The scheduler's tick driven with a given "now" over fake stickers that
// model the state changes of the real operations and record what was done.
#include "core/AlarmScheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace pv;

namespace {

// Builds stickers in a chosen state, runs one notice, one count or whole ticks over them, and
// compares the log of actions and the final state with what is expected. The host owns the
// stickers and hands them out by key, and it holds the log, the clock, the tray and sound records
// and a hook that runs in the middle of a tick. Two times are in play: the now passed to a tick
// decides what is due, while the host's clock decides whether a time limit has passed, so a test
// that needs both to move must set both.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return EncodeDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

const TDateTime T0 = At(2024, 6, 10, 10, 0);

using Log = std::vector<std::string>;

// Keeps its state the way a real sticker would after each operation, because the notice code reads
// the state again between steps. Changes of window state and animations are logged under the
// sticker's name; switching the alarm and storing the count are not, so expected logs leave them
// out.
class FakeSticker : public AlarmSticker
{
public:
    FakeSticker(std::string name, AlarmStickerState state, Log &log)
        : Name(std::move(name)), State(std::move(state)), m_log(log)
    {
        // A width of 0 means the test did not choose one. A slid sticker then gets its 20-pixel
        // strip, any other the width of its form.
        if (State.Width == 0)
            State.Width = State.PosStatus == 2 ? 20 : fullWidth();
    }

    AlarmStickerState AlarmState() const override { return State; }

    void SetVisibleStatus(int state) override
    {
        record("show" + std::to_string(state));
        // Status 0 shows the sticker; hiding it with 1 also closes its alarm window.
        State.Visible = state == 0;
        if (state == 1)
            State.HasAlarmWindow = false;
    }
    void SetPosStatus(int state) override
    {
        record("pos" + std::to_string(state));
        if (state == 2)
            State.HasAlarmWindow = false;
        State.PosStatus = state;
        // Coming back from the edge changes the width from 20 to 225 or 238, so a centred left
        // position worked out after this call would differ from one worked out before it.
        State.Width = state == 2 ? 20 : fullWidth();
    }
    void SetFormStatus(int state) override
    {
        record("form" + std::to_string(state));
        State.HasAlarmWindow = false; // every change of form closes the alarm window
        State.FormStatus = state;
        // A slid sticker keeps its strip width whatever its form; the full width returns with
        // SetPosStatus.
        if (State.PosStatus != 2)
            State.Width = fullWidth();
    }
    void SetAlarmEnabled(bool flag) override { State.AlarmEnabled = flag; }
    void SetSavedLeft(int left) override
    {
        // Kept outside State, so a test can tell a stored position from one that was left at the
        // initial 100.
        SavedLeft = left;
        record("savedLeft" + std::to_string(left));
    }
    void SetNoticesShown(quint16 count) override { State.NoticesShown = count; }
    void AlarmPulse() override { record("pulse"); }
    void GlideToScreenCenter() override { record("glide"); }
    void SetStayOnTop() override
    {
        record("onTop");
        State.StayOnTop = true;
    }
    void BringWindowToTop() override { record("raise"); }

    std::string Name;
    AlarmStickerState State;
    int SavedLeft = 100;

private:
    // A rolled sticker (form 2) is 238 wide, any other form 225.
    int fullWidth() const { return State.FormStatus == 2 ? 238 : 225; }
    void record(const std::string &what) { m_log.push_back(Name + ":" + what); }
    // Refers to the host's log. The host declares its log before its stickers, so the log is
    // destroyed after them.
    Log &m_log;
};

// Stickers can be closed or added while a tick is running, so the tick gets keys and must look
// each one up again. A key is not used twice, which means that the key of a closed sticker cannot
// lead to a newer one.
class FakeHost : public AlarmHost
{
public:
    FakeSticker &Add(const std::string &name, AlarmStickerState state)
    {
        const AlarmStickerKey key = m_nextKey++;
        m_order.push_back(key);
        auto sticker = std::make_unique<FakeSticker>(name, std::move(state), log);
        // Taken before the pointer is moved into the map. The sticker itself stays where it is on
        // the heap, so the reference handed to the test holds until Close.
        FakeSticker &ref = *sticker;
        m_stickers[key] = std::move(sticker);
        return ref;
    }
    // Closing frees the sticker, as a closed window frees itself.
    void Close(const std::string &name)
    {
        for (auto it = m_order.begin(); it != m_order.end(); ++it) {
            if (m_stickers[*it]->Name == name) {
                // The map entry goes first, while the iterator still gives its key. Erasing from
                // the list invalidates the iterator, hence the return straight after.
                m_stickers.erase(*it);
                m_order.erase(it);
                return;
            }
        }
        // Closing a name that is not there fails the test, so hooks that may run more than once
        // must guard their call.
        FAIL() << "no sticker " << name;
    }
    FakeSticker *Find(const std::string &name)
    {
        for (auto &[key, s] : m_stickers)
            if (s->Name == name)
                return s.get();
        return nullptr;
    }
    // Works for closed stickers too, since names are kept after the sticker is gone. A key that
    // StickerKeys has not yet returned makes at() throw.
    std::string NameOf(AlarmStickerKey key) { return m_names.at(key); }

    bool HasStickerList() const override { return hasList; }
    std::vector<AlarmStickerKey> StickerKeys() override
    {
        // Names are noted at the moment the keys are given out, so a result can still be turned
        // into names after stickers have closed.
        for (AlarmStickerKey key : m_order)
            m_names[key] = m_stickers[key]->Name;
        return {m_order.begin(), m_order.end()};
    }
    AlarmSticker *StickerFor(AlarmStickerKey key) override
    {
        const auto it = m_stickers.find(key);
        // Null tells the tick that the sticker was closed after the keys were collected.
        return it == m_stickers.end() ? nullptr : it->second.get();
    }
    TDateTime CurrentTime() override { return clock; }
    int ScreenWidth() const override { return 1024; }
    void PlaySoundFile(const QString &fileName) override
    {
        log.push_back("sound " + fileName.toStdString());
        ++sounds;
    }
    void RefreshManager() override { ++managerRefreshes; }
    void ProcessEvents() override
    {
        // Logged before the hook runs, so whatever the hook causes comes after the yield in the
        // log.
        log.push_back("yield");
        if (onYield)
            onYield();
    }
    void SetTrayBlinking(bool blink) override { trayBlink.push_back(blink); }

    bool hasList = true;
    TDateTime clock = T0;
    Log log;
    int sounds = 0;
    int managerRefreshes = 0;
    // One element per call, not just the latest value, so tests see both what was decided and how
    // often.
    std::vector<bool> trayBlink;
    std::function<void()> onYield;

private:
    AlarmStickerKey m_nextKey = 1000;
    std::vector<AlarmStickerKey> m_order;
    std::map<AlarmStickerKey, std::unique_ptr<FakeSticker>> m_stickers;
    std::map<AlarmStickerKey, std::string> m_names;
};

// A full, shown, in-place, on-top sticker whose alarm is due at T0 with "Never".
AlarmStickerState Due(TDateTime alarmTime = T0)
{
    AlarmStickerState s;
    s.AlarmEnabled = true;
    s.AlarmTime = alarmTime;
    return s;
}

std::vector<std::string> Names(FakeHost &host, const AlarmTickResult &r)
{
    std::vector<std::string> names;
    // Goes through the host's name record and not the stickers, since a notified sticker may be
    // closed by now.
    for (AlarmStickerKey key : r.Notified)
        names.push_back(host.NameOf(key));
    return names;
}

} // namespace

// ---------------------------------------------------------------------------
// What one notice does, in order

struct NoticeCase
{
    const char *name;
    std::function<void(AlarmStickerState &)> setup;
    // Written without the sticker's name, which the test adds to each step except the sound, as
    // the host logs that one.
    Log steps;
};

TEST(AlarmNotice, StepsFollowTheStickersState)
{
    // The pulse is for stickers that draw attention in no other way: it is missing wherever the
    // sticker slides back, glides to the centre, changes form or has BlinkIcon set. Raising the
    // window is the last step in each row.
    const NoticeCase cases[] = {
        {"InPlaceFull", [](AlarmStickerState &) {}, {"pulse", "raise"}},
        {"Hidden", [](AlarmStickerState &s) { s.Visible = false; }, {"show0", "pulse", "raise"}},
        {"Slid", [](AlarmStickerState &s) { s.PosStatus = 2; }, {"pos1", "raise"}},
        {"SlidToCentre",
         [](AlarmStickerState &s) {
             s.PosStatus = 2;
             s.ScreenCenter = true;
         },
         {"savedLeft502", "pos1", "glide", "raise"}}, // 1024/2 - 20/2
        {"CentreInPlace", [](AlarmStickerState &s) { s.ScreenCenter = true; }, {"glide", "raise"}},
        {"Rolled", [](AlarmStickerState &s) { s.FormStatus = 2; }, {"form1", "raise"}},
        {"New", [](AlarmStickerState &s) { s.FormStatus = 0; }, {"form1", "raise"}},
        {"BlinkNoPulse", [](AlarmStickerState &s) { s.BlinkIcon = true; }, {"raise"}},
        {"Sound",
         [](AlarmStickerState &s) {
             s.PlaySound = true;
             s.SoundFile = "/snd/ring.wav";
         },
         {"pulse", "sound /snd/ring.wav", "raise"}},
        {"NormalStyle", [](AlarmStickerState &s) { s.StayOnTop = false; }, {"pulse", "onTop", "raise"}},
        // An open alarm window keeps its sticker from being put on top...
        {"NormalWithAlarmWindow",
         [](AlarmStickerState &s) {
             s.StayOnTop = false;
             s.HasAlarmWindow = true;
         },
         {"pulse", "raise"}},
        // ...unless rolling down closed that window first.
        {"RolledNormalWithAlarmWindow",
         [](AlarmStickerState &s) {
             s.StayOnTop = false;
             s.HasAlarmWindow = true;
             // The form change closes the alarm window, so HasAlarmWindow has to be read after
             // form1. A copy of the state taken at the start would still show the window and leave
             // out onTop.
             s.FormStatus = 2;
         },
         {"form1", "onTop", "raise"}},
        {"Everything",
         [](AlarmStickerState &s) {
             // Fixes the full order: show, store the centred position while the strip is still 20
             // wide, slide back, glide, sound, change form, put on top, raise.
             s.Visible = false;
             s.PosStatus = 2;
             s.FormStatus = 2;
             s.StayOnTop = false;
             s.ScreenCenter = true;
             s.BlinkIcon = true;
             s.PlaySound = true;
             s.SoundFile = "/x.wav";
         },
         {"show0", "savedLeft502", "pos1", "glide", "sound /x.wav", "form1", "onTop", "raise"}},
    };
    for (const NoticeCase &c : cases) {
        FakeHost host;
        AlarmStickerState state = Due();
        c.setup(state);
        FakeSticker &s = host.Add("s", state);
        GiveAlarmNotice(s, host);
        Log expected;
        // A search from the end limited to position 0 is a test for a prefix: it gives 0 only if
        // the step begins with "sound ".
        for (const std::string &step : c.steps)
            expected.push_back(step.rfind("sound ", 0) == 0 ? step : "s:" + step);
        EXPECT_EQ(host.log, expected) << c.name;
        // Whatever state it started in, a notified sticker ends up shown, in place and in full
        // form.
        EXPECT_TRUE(s.State.Visible) << c.name;
        EXPECT_EQ(s.State.PosStatus, 1) << c.name;
        EXPECT_EQ(s.State.FormStatus, 1) << c.name;
    }
}

TEST(AlarmNotice, SlidStickerBoundForTheCentreComesBackCentred)
{
    FakeHost host;
    AlarmStickerState state = Due();
    state.PosStatus = 2;
    state.Width = 20;
    state.ScreenCenter = true;
    FakeSticker &s = host.Add("s", state);
    GiveAlarmNotice(s, host);
    EXPECT_EQ(s.SavedLeft, 502);

    // Without "Place to screen center" it returns to where it was.
    FakeHost other;
    // The first notice changed the sticker's own copy, so state still describes a slid sticker and
    // only this setting differs.
    state.ScreenCenter = false;
    FakeSticker &t = other.Add("t", state);
    GiveAlarmNotice(t, other);
    EXPECT_EQ(t.SavedLeft, 100);
}

TEST(AlarmNotice, CentredSavedLeftUsesTheCurrentWidth)
{
    EXPECT_EQ(CentredSavedLeft(1024, 20), 502);
    // Both halves are cut to whole numbers before subtracting: 512 - 112 = 400, whereas half of
    // the difference, 799 / 2, would give 399.
    EXPECT_EQ(CentredSavedLeft(1024, 225), 400);
    EXPECT_EQ(CentredSavedLeft(1023, 225), 399); // whole-number halves
    EXPECT_EQ(CentredSavedLeft(1280, 238), 521);
}

// ---------------------------------------------------------------------------
// Counting notices

struct CountCase
{
    const char *name;
    // Zero means no limit by number, and a zero expiredTime means no limit by time. With both at
    // zero the alarm goes on until it is disarmed.
    quint16 noticeCount;
    TDateTime expiredTime;
    quint16 shown;
    TDateTime current;
    // In order: whether the alarm flag is to be written at all, the value to write, and the new
    // number of notices shown.
    NoticeOutcome outcome;
};

TEST(AlarmNoticeCount, EndConditions)
{
    const TDateTime later = At(2024, 6, 10, 10, 5);
    // The number is raised first and compared after: with a limit of 5, 2 shown becomes 3 and
    // stays on, 4 becomes 5 and goes off. From 65535 it wraps to 0, which is below 5, so the alarm
    // stays on. A time limit keeps the alarm on only while the current time is before it; reaching
    // it exactly switches off.
    const CountCase cases[] = {
        {"OneNotice", 1, 0, 0, T0, {true, false, 1}},
        {"FiveNoticesThird", 5, 0, 2, T0, {true, true, 3}},
        {"FiveNoticesFifth", 5, 0, 4, T0, {true, false, 5}},
        {"AlreadyBeyond", 5, 0, 9, T0, {true, false, 10}},
        {"SixteenBitWrap", 5, 0, 65535, T0, {true, true, 0}},
        {"NoLimit", 0, 0, 7, T0, {false, true, 7}},
        {"BeforeExpiry", 0, later, 0, T0, {true, true, 0}},
        {"AtExpiry", 0, later, 0, later, {true, false, 0}},
        {"AfterExpiry", 0, later, 0, At(2024, 6, 11), {true, false, 0}},
        // The time limit wins: no counting, and a reached count does not end it.
        {"TimeWinsWhileRunning", 1, later, 0, T0, {true, true, 0}},
        {"TimeWinsAtExpiry", 10, later, 3, later, {true, false, 3}},
    };
    for (const CountCase &c : cases) {
        AlarmStickerState s = Due();
        s.NoticeCount = c.noticeCount;
        s.ExpiredTime = c.expiredTime;
        s.NoticesShown = c.shown;
        const NoticeOutcome out = CountNotice(s, c.current);
        EXPECT_EQ(out.SetEnabled, c.outcome.SetEnabled) << c.name;
        EXPECT_EQ(out.AlarmEnabled, c.outcome.AlarmEnabled) << c.name;
        EXPECT_EQ(out.NoticesShown, c.outcome.NoticesShown) << c.name;
    }
}

TEST(AlarmNoticeCount, ExpiryIsReadWhenTheNoticeIsCounted)
{
    // The tick's "now" is before the expiry, but the animations took long
    // enough for the moment of counting to reach it.
    FakeHost host;
    AlarmStickerState state = Due();
    state.ExpiredTime = At(2024, 6, 10, 10, 5);
    FakeSticker &s = host.Add("s", state);
    // One second later than the now given to the tick below. Counting against that now would find
    // 10:04:59 before the limit and leave the alarm on.
    host.clock = state.ExpiredTime;
    const AlarmTickResult r = AlarmTick(host, At(2024, 6, 10, 10, 4, 59));
    EXPECT_EQ(r.Notified.size(), 1u);
    EXPECT_FALSE(s.State.AlarmEnabled);
}

TEST(AlarmNoticeCount, ManagerRefreshedOnlyWhenTheAlarmSwitches)
{
    FakeHost host;
    AlarmStickerState never = Due();
    host.Add("never", never);
    AlarmStickerState five = Due();
    five.NoticeCount = 5;
    host.Add("five", five);
    // Four notices of five write the alarm flag with the value it already has, which must not
    // refresh the manager. The fifth turns it off and gives the one refresh; the sixth tick
    // notifies only the sticker without a limit.
    for (int i = 0; i < 4; ++i)
        AlarmTick(host, T0);
    EXPECT_EQ(host.managerRefreshes, 0);
    AlarmTick(host, T0);
    EXPECT_EQ(host.managerRefreshes, 1);
    AlarmTick(host, T0);
    EXPECT_EQ(host.managerRefreshes, 1);
}

// ---------------------------------------------------------------------------
// Whole ticks

TEST(AlarmTick, DueOnlyWhenArmedAndTimeHasCome)
{
    // An armed alarm is due when its time is equal to or before now, with no limit on how late it
    // may be.
    const struct { const char *name; bool enabled; TDateTime alarmTime; bool due; } cases[] = {
        {"Future", true, At(2024, 6, 10, 10, 0, 1), false},
        {"Exactly", true, T0, true},
        {"NineSecondsLate", true, At(2024, 6, 10, 9, 59, 51), true},
        // Fell due while the program was not running.
        {"LastWeek", true, At(2024, 6, 3, 8, 0), true},
        {"Disarmed", false, At(2024, 6, 3, 8, 0), false},
    };
    for (const auto &c : cases) {
        FakeHost host;
        AlarmStickerState s = Due(c.alarmTime);
        s.AlarmEnabled = c.enabled;
        host.Add("s", s);
        const AlarmTickResult r = AlarmTick(host, T0);
        EXPECT_TRUE(r.Ran) << c.name;
        EXPECT_EQ(r.Notified.size(), c.due ? 1u : 0u) << c.name;
        // The log would also hold a yield, so this shows that a sticker which is not due does not
        // cause one.
        EXPECT_EQ(host.log.empty(), !c.due) << c.name;
    }
}

TEST(AlarmTick, OneNoticeThenOffAndBlinkStopsAtTheSameTick)
{
    FakeHost host;
    AlarmStickerState state = Due();
    state.NoticeCount = 1;
    state.BlinkIcon = true;
    FakeSticker &s = host.Add("s", state);

    const AlarmTickResult first = AlarmTick(host, T0);
    EXPECT_EQ(first.Notified.size(), 1u);
    EXPECT_FALSE(s.State.AlarmEnabled);
    EXPECT_EQ(s.State.NoticesShown, 1);
    // The only notice has already switched the alarm off when blinking is decided, so BlinkIcon no
    // longer counts, even in the tick that gave the notice.
    EXPECT_FALSE(first.Blink);

    const AlarmTickResult second = AlarmTick(host, IncSecond(T0, 10));
    EXPECT_TRUE(second.Notified.empty());
    // The tray is told on both ticks, although the answer did not change and the second had
    // nothing to notify.
    EXPECT_EQ(host.trayBlink, (std::vector<bool>{false, false}));
}

TEST(AlarmTick, FiveNoticesOnFiveTicks)
{
    FakeHost host;
    AlarmStickerState state = Due();
    state.NoticeCount = 5;
    state.BlinkIcon = true;
    FakeSticker &s = host.Add("s", state);

    std::vector<bool> notified;
    for (int tick = 0; tick < 7; ++tick)
        notified.push_back(!AlarmTick(host, IncSecond(T0, 10 * tick)).Notified.empty());
    EXPECT_EQ(notified, (std::vector<bool>{true, true, true, true, true, false, false}));
    // One true fewer than the notices above: the fifth notice turns the alarm off before its own
    // tick decides on blinking.
    EXPECT_EQ(host.trayBlink, (std::vector<bool>{true, true, true, true, false, false, false}));
    EXPECT_FALSE(s.State.AlarmEnabled);
}

TEST(AlarmTick, FiveMinutesWithSoundRingsEveryTickUntilExpiry)
{
    FakeHost host;
    AlarmStickerState state = Due();
    state.ExpiredTime = IncMinute(T0, 5);
    state.PlaySound = true;
    state.SoundFile = "/snd/ring.wav";
    FakeSticker &s = host.Add("s", state);

    // Ticks fall 4 seconds after each ten-second mark; the first one 4 s after the due time.
    for (int tick = 0; tick < 40; ++tick) {
        // The clock moves along with now because the time limit is checked against the clock. Left
        // at T0 it would not reach the limit, and the alarm would ring on all 40 ticks.
        host.clock = IncSecond(T0, 4 + 10 * tick);
        AlarmTick(host, host.clock);
    }
    // 4, 14, ... 294 keep it armed; the notice at 304 is the last one.
    EXPECT_EQ(host.sounds, 31);
    EXPECT_FALSE(s.State.AlarmEnabled);
    // A time limit takes the place of counting, so the number stays at 0 after 31 notices.
    EXPECT_EQ(s.State.NoticesShown, 0);
}

TEST(AlarmTick, NeverGoesOnUntilDisarmed)
{
    FakeHost host;
    FakeSticker &s = host.Add("s", Due());
    int notices = 0;
    for (int tick = 0; tick < 100; ++tick)
        notices += int(AlarmTick(host, IncSecond(T0, 10 * tick)).Notified.size());
    EXPECT_EQ(notices, 100);
    EXPECT_TRUE(s.State.AlarmEnabled);

    // The reference points to the sticker the host holds, so the next tick sees this change.
    s.State.AlarmEnabled = false; // the user disarms it in the alarm window
    EXPECT_TRUE(AlarmTick(host, IncSecond(T0, 1000)).Notified.empty());
}

TEST(AlarmTick, DueAndExpiredWhileNotRunningGivesExactlyOneNotice)
{
    FakeHost host;
    AlarmStickerState state = Due(At(2024, 6, 9, 18, 0));
    // Being past the limit does not keep a due alarm from its notice; the limit is looked at only
    // when that notice is counted. So the sticker is seen once and then switched off.
    state.ExpiredTime = At(2024, 6, 9, 18, 5);
    FakeSticker &s = host.Add("s", state);
    s.State.Visible = false; // restored hidden

    EXPECT_EQ(AlarmTick(host, T0).Notified.size(), 1u);
    EXPECT_TRUE(s.State.Visible);
    EXPECT_FALSE(s.State.AlarmEnabled);
    EXPECT_TRUE(AlarmTick(host, IncSecond(T0, 10)).Notified.empty());
}

TEST(AlarmTick, DueStickersInListOrderWithAYieldAfterEach)
{
    FakeHost host;
    host.Add("a", Due());
    host.Add("b", Due(At(2030, 1, 1))); // not yet due
    host.Add("c", Due());
    const AlarmTickResult r = AlarmTick(host, T0);
    EXPECT_EQ(Names(host, r), (std::vector<std::string>{"a", "c"}));
    // The sticker that is not due leaves neither an action nor a yield behind.
    EXPECT_EQ(host.log, (Log{"a:pulse", "a:raise", "yield", "c:pulse", "c:raise", "yield"}));
}

TEST(AlarmTick, NoStickerListYetDoesNothing)
{
    FakeHost host;
    host.hasList = false;
    // A due sticker is present, so the empty log comes from the missing list and not from a lack
    // of work.
    host.Add("a", Due());
    const AlarmTickResult r = AlarmTick(host, T0);
    EXPECT_FALSE(r.Ran);
    EXPECT_TRUE(host.log.empty());
    // The tray is left as it was; a tick that does not run must not even tell it to stop blinking.
    EXPECT_TRUE(host.trayBlink.empty());
}

// ---------------------------------------------------------------------------
// Stickers closed while the tick yields

TEST(AlarmTickYield, StickerClosedMidWalkIsSkipped)
{
    FakeHost host;
    host.Add("a", Due());
    host.Add("b", Due());
    host.Add("c", Due());
    bool closed = false;
    host.onYield = [&] {
        // The hook runs again after c, when b is already gone and a second Close would fail the
        // test.
        if (!closed) {
            closed = true;
            host.Close("b");
        }
    };
    const AlarmTickResult r = AlarmTick(host, T0);
    EXPECT_EQ(Names(host, r), (std::vector<std::string>{"a", "c"}));
}

TEST(AlarmTickYield, NotifiedStickerClosedInItsOwnYield)
{
    FakeHost host;
    host.Add("a", Due());
    host.Add("b", Due());
    int yields = 0;
    host.onYield = [&] {
        if (yields++ == 0)
            host.Close("a"); // freed right after its notice
    };
    const AlarmTickResult r = AlarmTick(host, T0);
    // The key stays in the result though its sticker is freed, so callers must not expect to find
    // a sticker for each notified key.
    EXPECT_EQ(Names(host, r), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(host.Find("a"), nullptr);
}

TEST(AlarmTickYield, EverythingClosedEndsTheWalkAndStopsBlinking)
{
    FakeHost host;
    for (const char *name : {"a", "b", "c"}) {
        AlarmStickerState s = Due();
        s.BlinkIcon = true;
        host.Add(name, s);
    }
    host.onYield = [&] {
        // Find comes first because the hook would close names that are already gone if it ran a
        // second time.
        for (const char *name : {"a", "b", "c"})
            if (host.Find(name))
                host.Close(name);
    };
    const AlarmTickResult r = AlarmTick(host, T0);
    EXPECT_EQ(Names(host, r), (std::vector<std::string>{"a"}));
    // The first sticker was still armed and due after its notice, with BlinkIcon set, so a
    // decision taken during the walk would give true. None is left when the walk ends.
    EXPECT_FALSE(r.Blink);
    EXPECT_EQ(host.trayBlink, (std::vector<bool>{false}));
}

TEST(AlarmTickYield, StickerMadeMidWalkWaitsForTheNextTick)
{
    FakeHost host;
    host.Add("a", Due());
    host.onYield = [&] {
        // Adds the sticker once only; the second tick yields twice, and without this test each
        // yield would add another.
        if (!host.Find("new")) {
            AlarmStickerState s = Due();
            s.BlinkIcon = true;
            host.Add("new", s);
        }
    };
    const AlarmTickResult first = AlarmTick(host, T0);
    EXPECT_EQ(Names(host, first), (std::vector<std::string>{"a"}));
    // It does count for the blink decision, which looks at the list after the walk.
    EXPECT_TRUE(first.Blink);
    // The second tick collects its keys anew, so the added sticker is now in the list, after the
    // older one.
    EXPECT_EQ(Names(host, AlarmTick(host, T0)), (std::vector<std::string>{"a", "new"}));
}

// ---------------------------------------------------------------------------
// Blink decision

TEST(AlarmBlink, DecidedAfterTheWalk)
{
    const TDateTime future = At(2030, 1, 1);
    const struct Case
    {
        const char *name;
        // One function per sticker, each applied to a fresh due sticker, so an empty function
        // stands for a plain due one and an empty list for no stickers.
        std::vector<std::function<void(AlarmStickerState &)>> stickers;
        bool blink;
    } cases[] = {
        {"NoStickers", {}, false},
        {"DueWithoutBlink", {[](AlarmStickerState &) {}}, false},
        {"DueWithBlink", {[](AlarmStickerState &s) { s.BlinkIcon = true; }}, true},
        {"BlinkNotYetDue",
         {[&](AlarmStickerState &s) {
             s.BlinkIcon = true;
             s.AlarmTime = future;
         }},
         false},
        {"BlinkDisarmed",
         {[](AlarmStickerState &s) {
             s.BlinkIcon = true;
             s.AlarmEnabled = false;
         }},
         false},
        {"SwitchedOffByThisNotice",
         {[](AlarmStickerState &s) {
             s.BlinkIcon = true;
             // One notice allowed and none shown yet: the walk raises the number to 1 and switches
             // the alarm off before blinking is decided.
             s.NoticeCount = 1;
         }},
         false},
        {"ExpiredByThisNotice",
         {[](AlarmStickerState &s) {
             s.BlinkIcon = true;
             // The host's clock also stands at T0, so the limit is reached exactly when the notice
             // is counted.
             s.ExpiredTime = T0;
         }},
         false},
        {"OneOfSeveral",
         {[](AlarmStickerState &) {}, [](AlarmStickerState &s) { s.BlinkIcon = true; },
          [&](AlarmStickerState &s) { s.AlarmTime = future; }},
         true},
        {"LastNoticeNextToAGoingOne",
         {[](AlarmStickerState &s) {
              s.BlinkIcon = true;
              s.NoticeCount = 1;
          },
          [](AlarmStickerState &s) {
              s.BlinkIcon = true;
              // Its first notice of two leaves it armed, and one armed, due sticker with BlinkIcon
              // is enough to blink, whatever the others do.
              s.NoticeCount = 2;
          }},
         true},
    };
    for (const Case &c : cases) {
        FakeHost host;
        int n = 0;
        for (const auto &setup : c.stickers) {
            AlarmStickerState s = Due();
            setup(s);
            host.Add("s" + std::to_string(n++), s);
        }
        const AlarmTickResult r = AlarmTick(host, T0);
        EXPECT_EQ(r.Blink, c.blink) << c.name;
        // Compares the whole list, so the tray must be told exactly once in the tick, also when
        // there are no stickers.
        EXPECT_EQ(host.trayBlink, (std::vector<bool>{c.blink})) << c.name;
    }
}

// ---------------------------------------------------------------------------
// The scheduler the main form owns

TEST(AlarmSchedulerState, TickCounterIsAByteThatWraps)
{
    FakeHost host;
    AlarmScheduler scheduler;
    EXPECT_EQ(scheduler.TickCount(), 0);
    for (int i = 0; i < 3; ++i)
        scheduler.Tick(host, T0);
    EXPECT_EQ(scheduler.TickCount(), 3);
    // 3 + 253 = 256, one more than a byte can hold, so the counter is back at 0.
    for (int i = 0; i < 253; ++i)
        scheduler.Tick(host, T0);
    EXPECT_EQ(scheduler.TickCount(), 0);
    scheduler.Tick(host, T0);
    EXPECT_EQ(scheduler.TickCount(), 1);
    scheduler.ResetTickCount();
    EXPECT_EQ(scheduler.TickCount(), 0);
}

TEST(AlarmSchedulerState, TickFromInsideAYieldDoesNothing)
{
    FakeHost host;
    FakeSticker &s = host.Add("a", Due());
    // A limit by number makes each notice raise NoticesShown, which would stay at 0 without a
    // limit.
    s.State.NoticeCount = 5;
    AlarmScheduler scheduler;
    AlarmTickResult nested;
    host.onYield = [&] {
        EXPECT_TRUE(scheduler.InTick());
        // Refused while the outer tick is running. If it ran, it would notify the same due
        // sticker, yield, and enter this hook again.
        nested = scheduler.Tick(host, T0);
    };
    const AlarmTickResult outer = scheduler.Tick(host, T0);
    EXPECT_TRUE(outer.Ran);
    EXPECT_FALSE(nested.Ran);
    EXPECT_FALSE(scheduler.InTick());
    // The refused tick is not counted either.
    EXPECT_EQ(scheduler.TickCount(), 1);
    EXPECT_EQ(s.State.NoticesShown, 1); // one notice, not two
}
