// The alarm tick over real sticker windows: the host's guarded snapshot, the
// sticker adapter, the pulse arithmetic and the tray icon's blinking.
#include "app/AlarmWiring.h"

#include "ShellTestSupport.h"
#include "app/MainForm.h"

#include "alarm/AlarmWindow.h"
#include "core/DateTime.h"
#include "core/Globals.h"
#include "core/StickerLayout.h"
#include "sticker/StickForm.h"
#include "sticker/StickerHost.h"
#include "sticker/StickerPictures.h"
#include "sticker/WindowEffects.h"
#include "support/FakeStickerContext.h"
#include "support/ProgramStateGuard.h"

#include <QApplication>
#include <QFile>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A fixed "now": 10:00 on 15 June 2026.
const TDateTime kNow = EncodeDateTime(QDate(2026, 6, 15), QTime(10, 0));
// A TDateTime counts days, so one minute is 1/1440 of a day.
const TDateTime kMinute = 1.0 / (24 * 60);

// Runs the scheduler over real sticker windows without a main form. The alarm host reads the
// stand-alone host's sticker list, takes its time from kNow, and records sounds and blink orders
// instead of playing or showing them.
class AlarmWiringTest : public ::testing::Test
{
protected:
    // Every program-wide value the test changes comes back when it ends.
    pv::test::ProgramStateGuard m_state;

    void SetUp() override
    {
        host().Settings = TSettingsRec();
        host().Stickers.clear();
        host().Closing = false;
        pv::SetAnimationsEnabled(false);
        // The host keeps a pointer to the live list, so stickers a test restores or removes later
        // are seen by the next tick without further wiring.
        m_host.Stickers = &host().Stickers;
        m_host.Clock = [] { return kNow; };
        m_host.PlaySound = [this](const QString &f) { m_sounds.append(f); };
        m_host.Blink = [this](bool b) { m_blinks.push_back(b); };
    }

    void TearDown() override
    {
        // Walks a copy, so that the loop stays valid if a sticker's destruction changes the live
        // list.
        const QList<TfrmStick *> left = host().Stickers;
        for (TfrmStick *s : left)
            delete s;
        // Objects handed to deleteLater go now; otherwise they would wait for an event loop and
        // could reach into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    pv::test::StandaloneStickerHost &host() { return m_stickers.Host; }
    // Declared before m_host, so it is destroyed after it and the list pointer in m_host never
    // outlives the list.
    pv::test::FakeStickerContext m_stickers;

    // A sticker from the store with the given states and alarm.
    TfrmStick *Restore(int form, int pos, int visible, int left, int top, const TAlarmRecord &alarm)
    {
        // The ID ends in the left position padded to four digits: left 300 gives 85010224100300.
        // Stickers alive at the same time therefore need different left values to have different
        // IDs.
        return RestoreSticker(m_stickers, {.Note = QStringLiteral("note"), .FormStatus = form, .PosStatus = pos,
                               .VisibleStatus = visible, .Left = left, .Top = top,
                               .Created = QStringLiteral("1/2/2024 10:00"), .ColorIndex = 85,
                               .ID = QStringLiteral("8501022410%1").arg(left, 4, 10, QLatin1Char('0')), .Alarm = alarm,
                               .ExpIndex = 1});
    }

    // An armed alarm set for 9:55, five minutes before kNow. A notice count of 0 means no limit,
    // so the alarm stays armed after it was shown; 1 ends it with the first notice.
    static TAlarmRecord Due(quint16 noticeCount = 0, bool blink = false)
    {
        TAlarmRecord a;
        a.AlarmEnabled = true;
        a.AlarmTime = kNow - 5 * kMinute;
        a.NoticeCount = noticeCount;
        a.BlinkIcon = blink;
        return a;
    }

    pv::StickerListAlarmHost m_host;
    pv::AlarmScheduler m_scheduler;
    QStringList m_sounds;
    // One entry for each tick over the list, false included, so a test can compare the whole
    // vector and also catch a surplus call.
    std::vector<bool> m_blinks;
};

// A host whose sticker list was not set makes Tick return at once with Ran false, which differs
// from a tick that ran and found nothing due.
TEST_F(AlarmWiringTest, NoListNoTick)
{
    pv::StickerListAlarmHost none;
    const pv::AlarmTickResult r = m_scheduler.Tick(none, kNow);
    EXPECT_FALSE(r.Ran);
}

// Each state a due sticker can be in ends shown, in place, full and on top
// after one tick, at the place it had before sliding.
TEST_F(AlarmWiringTest, DueStickerIsBroughtIntoView)
{
    // The numbers are the stored ones: form 1 is full and 2 rolled, pos 1 is in place and 2 slid,
    // visible 0 is shown and 1 hidden.
    struct Case
    {
        const char *name;
        int form, pos, visible;
        bool normalStyle;
    } cases[] = {
        {"hidden and slid", 1, 2, 1, false},
        {"hidden in place", 1, 1, 1, false},
        {"slid", 1, 2, 0, false},
        {"rolled", 2, 1, 0, false},
        {"rolled, slid and hidden", 2, 2, 1, false},
        {"normal style", 1, 1, 0, true},
    };
    const int fullWidth = pv::StickerPictures::instance().original(pv::StickerPicture::FullBody).width();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmStick *s = Restore(c.form, c.pos, c.visible, 300, 120, Due());
        // Takes the on-top state away first, so that the StayOnTop check below can only pass if
        // the tick set it again.
        if (c.normalStyle)
            s->SetStayOnTop(false);
        // Checks the starting state, so a sticker that was restored visible by mistake cannot pass
        // as one the tick brought up.
        ASSERT_EQ(s->isVisible(), c.visible == 0);
        const pv::AlarmTickResult r = m_scheduler.Tick(m_host, kNow);
        EXPECT_TRUE(r.Ran);
        EXPECT_EQ(r.Notified.size(), 1u);
        EXPECT_TRUE(s->isVisible());
        EXPECT_EQ(s->PosStatus, 1);
        EXPECT_EQ(s->FormStatus, 1);
        EXPECT_TRUE(s->StayOnTop());
        // A rolled sticker's stored left is its caption bar's; rolling down
        // moves the body out by the roll shift.
        EXPECT_EQ(s->x(), 300 + (c.form == 2 ? pv::RollShiftPixels : 0));
        EXPECT_EQ(s->width(), fullWidth);
        // No end condition: still armed, due again at the next tick.
        EXPECT_TRUE(s->AlarmEnabled);
        // Still armed, this sticker would be notified again in the next case and make the count 2
        // instead of 1.
        delete s;
    }
}

TEST_F(AlarmWiringTest, OneNoticeSwitchesTheAlarmOff)
{
    TfrmStick *s = Restore(1, 2, 1, 260, 90, Due(1, true));
    // The sticker itself is hidden, so isVisible would be false for its image whatever the alarm
    // says; isVisibleTo asks only whether the image would show along with the sticker.
    ASSERT_TRUE(s->AlarmImage->isVisibleTo(s));
    const pv::AlarmTickResult r = m_scheduler.Tick(m_host, kNow);
    ASSERT_EQ(r.Notified.size(), 1u);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->x(), 260);
    EXPECT_FALSE(s->AlarmEnabled);
    EXPECT_EQ(s->NoticesShown, 1);
    EXPECT_FALSE(s->AlarmImage->isVisibleTo(s));
    // The alarm this notice ended no longer blinks.
    EXPECT_EQ(m_blinks, std::vector<bool>{false});

    // The next tick leaves it alone.
    const pv::AlarmTickResult again = m_scheduler.Tick(m_host, kNow + kMinute);
    // The alarm time is still in the past at 10:01; it is the switched-off alarm that keeps the
    // sticker out.
    EXPECT_TRUE(again.Notified.empty());
}

TEST_F(AlarmWiringTest, NotDueAndDisarmedAreLeftAlone)
{
    // The two stickers fail for different reasons: one is armed but set for 10:01, the other is
    // overdue since 9:55 but disarmed.
    TAlarmRecord later = Due();
    later.AlarmTime = kNow + kMinute;
    TAlarmRecord off = Due();
    off.AlarmEnabled = false;
    TfrmStick *a = Restore(1, 2, 1, 200, 50, later);
    TfrmStick *b = Restore(1, 2, 1, 400, 50, off);
    const pv::AlarmTickResult r = m_scheduler.Tick(m_host, kNow);
    EXPECT_TRUE(r.Ran);
    EXPECT_TRUE(r.Notified.empty());
    for (TfrmStick *s : {a, b}) {
        EXPECT_FALSE(s->isVisible());
        EXPECT_EQ(s->PosStatus, 2);
    }
    // The host is told to stop blinking even when no sticker was notified; that is how an earlier
    // blink ends.
    EXPECT_EQ(m_blinks, std::vector<bool>{false});
}

TEST_F(AlarmWiringTest, SoundAndBlinkReachTheHost)
{
    // With no notice limit the alarm survives its notice, so the blink order is true here, unlike
    // in OneNoticeSwitchesTheAlarmOff.
    TAlarmRecord a = Due(0, true);
    a.PlaySound = true;
    a.SoundFile = QStringLiteral("bell.wav");
    Restore(1, 1, 0, 200, 50, a);
    m_scheduler.Tick(m_host, kNow);
    // No DefaultSound is set in this test, and the name then reaches the host unchanged, although
    // no such file was made.
    EXPECT_EQ(m_sounds, QStringList{QStringLiteral("bell.wav")});
    EXPECT_EQ(m_blinks, std::vector<bool>{true});
}

TEST_F(AlarmWiringTest, AnAlarmWithoutItsFileRingsWithTheDefaultSound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = dir.filePath(QStringLiteral("own.wav"));
    {
        // The file stays empty: it only has to exist for the alarm to keep its own sound. The
        // scope closes it before the ticks.
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString fallback = QStringLiteral("/program/notify.wav");
    m_host.DefaultSound = [&] { return fallback; };
    const struct {
        const char *name;
        QString file;
        QString played;
    } cases[] = {
        {"no file", QString(), fallback},
        {"file gone", dir.filePath(QStringLiteral("gone.wav")), fallback},
        {"own file", own, own},
    };
    for (const auto &c : cases) {
        // Sounds pile up over the cases, and each comparison expects exactly one.
        m_sounds.clear();
        TAlarmRecord a = Due();
        a.PlaySound = true;
        a.SoundFile = c.file;
        TfrmStick *s = Restore(1, 1, 0, 200, 50, a);
        m_scheduler.Tick(m_host, kNow);
        EXPECT_EQ(m_sounds, QStringList{c.played}) << c.name;
        // The alarm has no notice limit, so a sticker left in the list would ring again in the
        // next case.
        host().Stickers.removeAll(s);
        delete s;
    }
}

// A sticker closed (or taken out of the list) while the walk yields is
// skipped; the walk goes on with the rest.
TEST_F(AlarmWiringTest, StickerClosedMidWalkIsSkipped)
{
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "left the list");
        // All three are hidden, slid and due, so visibility afterwards tells which of them the
        // walk reached.
        TfrmStick *first = Restore(1, 2, 1, 100, 50, Due());
        TfrmStick *second = Restore(1, 2, 1, 300, 50, Due());
        TfrmStick *third = Restore(1, 2, 1, 500, 50, Due());
        // Runs in the yield after the first notice.
        QTimer::singleShot(0, [&] {
            // The captures are references to this round's locals; that holds because the timer
            // fires inside Tick, while it processes events between two notices.
            if (destroy)
                delete second;
            else
                host().Stickers.removeAll(second);
        });
        const pv::AlarmTickResult r = m_scheduler.Tick(m_host, kNow);
        // Keys are positions in the list as it was when the walk began. The third sticker keeps
        // key 2 although it has moved up to position 1 in the live list.
        EXPECT_EQ(r.Notified, (std::vector<pv::AlarmStickerKey>{0, 2}));
        EXPECT_TRUE(first->isVisible());
        EXPECT_TRUE(third->isVisible());
        EXPECT_EQ(third->x(), 500);
        if (!destroy) {
            EXPECT_FALSE(second->isVisible());
            // Out of the list, this sticker would be missed by TearDown, so it is deleted here.
            delete second;
        }
        // Emptying the list makes the next round's keys start at 0 again.
        delete first;
        delete third;
    }
}

TEST_F(AlarmWiringTest, PulseCollapsesAroundTheCentre)
{
    const QRect full(100, 50, 225, 200);
    EXPECT_EQ(pv::CollapseStep(full, 0, 5), full);
    // The last step is an empty rectangle at the centre, here (212, 149): the edges 100 and 324
    // give 212, and 50 and 249 give 149, rounded down.
    EXPECT_EQ(pv::CollapseStep(full, 5, 5), QRect(full.center(), QSize(0, 0)));
    for (int i = 1; i < 5; ++i) {
        const QRect r = pv::CollapseStep(full, i, 5);
        EXPECT_LT(r.width(), pv::CollapseStep(full, i - 1, 5).width());
        // Whole-pixel rectangles cannot keep the exact centre when their size changes between odd
        // and even, hence the tolerance of one pixel.
        EXPECT_LE(std::abs(r.center().x() - full.center().x()), 1);
        EXPECT_LE(std::abs(r.center().y() - full.center().y()), 1);
    }

    // With animations on, the pulse ends where it started.
    pv::SetAnimationsEnabled(true);
    TfrmStick *s = Restore(1, 1, 0, 200, 60, Due());
    // The geometry is read only once the window is really on screen, so that a late placement is
    // not taken for an effect of the pulse.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
    const QRect before = s->geometry();
    pv::AlarmPulse(s);
    // Compared straight after the call, so AlarmPulse has to finish the whole animation before it
    // returns.
    EXPECT_EQ(s->geometry(), before);
    EXPECT_TRUE(s->isVisible());
}

TEST_F(AlarmWiringTest, TrayIconBlinksAndReturnsToTheNormalIcon)
{
    // Declared before the blinker, which holds its address, and so destroyed after it.
    QSystemTrayIcon tray(pv::TrayIcon(0));
    pv::TrayIconBlinker blinker(&tray);
    blinker.SetAnimate(true);
    EXPECT_TRUE(blinker.Animate());
    // The icon changes on a timer, so events must run; index 1 is the other picture, 0 the normal
    // one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return blinker.IconIndex() == 1; }, 2000));
    // Asking again while blinking keeps it going.
    blinker.SetAnimate(true);
    EXPECT_TRUE(blinker.Animate());
    blinker.SetAnimate(false);
    EXPECT_FALSE(blinker.Animate());
    // Checked without running events: stopping has to restore the normal icon at once, not at the
    // next blink.
    EXPECT_EQ(blinker.IconIndex(), 0);
}

// ---- The main form's wiring ------------------------------------------------------------

class MainFormAlarms : public pv::test::ShellTest
{
};

TEST_F(MainFormAlarms, Timer1TicksOverTheStickerListAndTheTrayBlinks)
{
    // Has to exist before Restore is called, because the ShellTest version finds its sticker
    // context through the open main form.
    auto form = std::make_unique<TfrmStickerMain>();
    ASSERT_NE(form->Timer1, nullptr);
    EXPECT_EQ(form->Timer1->objectName(), QStringLiteral("Timer1"));
    EXPECT_EQ(form->Timer1->interval(), 10000);
    EXPECT_TRUE(form->Timer1->isActive());

    // The alarm windows' default sound is the one in force.
    form->Settings.DefaultWAV = QStringLiteral("/sounds/ring.wav");
    {
        TfrmStick *quiet = Restore(QStringLiteral("no sound of its own"), 500, 100);
        quiet->OpenAlarmWindow();
        auto *alarm = qobject_cast<TfrmAlarm *>(quiet->AlarmWindow.data());
        ASSERT_NE(alarm, nullptr);
        EXPECT_EQ(alarm->edSoundFile->text(), QStringLiteral("/sounds/ring.wav"));
        delete quiet;
    }

    TAlarmRecord blinking;
    blinking.AlarmEnabled = true;
    // The form's tick goes by the real clock, so kNow is of no use here; one minute ago is already
    // due.
    blinking.AlarmTime = Now() - kMinute;
    blinking.BlinkIcon = true;
    // Hidden, full and slid: the arguments after the position are visible 1, form 1 and pos 2, in
    // another order than in the fixture above.
    TfrmStick *due = Restore(QStringLiteral("due"), 300, 100, 1, 1, 2, blinking);
    ASSERT_FALSE(due->isVisible());
    const quint8 ticks = form->TickCount;
    // Called directly, as waiting for the timer would take ten seconds.
    form->Timer1Timer();
    EXPECT_TRUE(due->isVisible());
    EXPECT_EQ(due->PosStatus, 1);
    EXPECT_EQ(due->x(), 300);
    // The counter is a single byte; the cast makes the expected value wrap with it, so 255 is
    // followed by 0 and not by 256.
    EXPECT_EQ(form->TickCount, quint8(ticks + 1));
    EXPECT_TRUE(form->Tray().Blinker()->Animate());

    // Disarmed: the next tick stops the blinking on the normal icon.
    due->SetAlarmEnabled(false);
    form->Timer1Timer();
    EXPECT_FALSE(form->Tray().Blinker()->Animate());
    EXPECT_EQ(form->Tray().Blinker()->IconIndex(), 0);

    form.reset();
}

} // namespace
