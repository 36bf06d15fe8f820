#include "core/AlarmScheduler.h"

#include "core/Logging.h"

namespace pv {

bool IsAlarmDue(bool alarmEnabled, TDateTime alarmTime, TDateTime now)
{
    return alarmEnabled && alarmTime <= now;
}

bool IsAlarmDue(const AlarmStickerState &state, TDateTime now)
{
    return IsAlarmDue(state.AlarmEnabled, state.AlarmTime, now);
}

bool AsksForBlink(const AlarmStickerState &state, TDateTime now)
{
    return IsAlarmDue(state, now) && state.BlinkIcon;
}

int CentredSavedLeft(int screenWidth, int windowWidth)
{
    return screenWidth / 2 - windowWidth / 2;
}

bool GetsAlarmPulse(const AlarmStickerState &state)
{
    return state.PosStatus == 1 && state.FormStatus == 1 && !state.ScreenCenter && !state.BlinkIcon;
}

NoticeOutcome CountNotice(const AlarmStickerState &state, TDateTime currentTime)
{
    NoticeOutcome out;
    out.AlarmEnabled = state.AlarmEnabled;
    out.NoticesShown = state.NoticesShown;
    if (state.ExpiredTime != 0) {
        out.SetEnabled = true;
        out.AlarmEnabled = currentTime < state.ExpiredTime;
    } else if (state.NoticeCount > 0) {
        out.NoticesShown = quint16(state.NoticesShown + 1);
        out.SetEnabled = true;
        out.AlarmEnabled = out.NoticesShown < state.NoticeCount;
    }
    return out;
}

void CountAlarmNotice(AlarmSticker &sticker, AlarmHost &host)
{
    const AlarmStickerState state = sticker.AlarmState();
    const NoticeOutcome out = CountNotice(state, host.CurrentTime());
    if (out.NoticesShown != state.NoticesShown)
        sticker.SetNoticesShown(out.NoticesShown);
    if (out.SetEnabled)
        sticker.SetAlarmEnabled(out.AlarmEnabled);
    if (sticker.AlarmState().AlarmEnabled != state.AlarmEnabled)
        host.RefreshManager();
}

void GiveAlarmNotice(AlarmSticker &sticker, AlarmHost &host)
{
    // Each step looks at the sticker afresh: the earlier steps change it.
    if (!sticker.AlarmState().Visible)
        sticker.SetVisibleStatus(0);

    if (GetsAlarmPulse(sticker.AlarmState()))
        sticker.AlarmPulse();

    {
        const AlarmStickerState s = sticker.AlarmState();
        if (s.PosStatus != 1) {
            // A slid sticker bound for the centre slides back towards it.
            if (s.ScreenCenter)
                sticker.SetSavedLeft(CentredSavedLeft(host.ScreenWidth(), s.Width));
            sticker.SetPosStatus(1);
        }
    }

    if (sticker.AlarmState().ScreenCenter)
        sticker.GlideToScreenCenter();

    {
        const AlarmStickerState s = sticker.AlarmState();
        if (s.PlaySound)
            host.PlaySoundFile(s.SoundFile);
    }

    if (sticker.AlarmState().FormStatus != 1)
        sticker.SetFormStatus(1);

    {
        // An open alarm window stays usable: its sticker is not put above it.
        const AlarmStickerState s = sticker.AlarmState();
        if (!s.StayOnTop && !s.HasAlarmWindow)
            sticker.SetStayOnTop();
    }

    sticker.BringWindowToTop();
    CountAlarmNotice(sticker, host);
}

AlarmTickResult AlarmTick(AlarmHost &host, TDateTime now)
{
    AlarmTickResult result;
    if (!host.HasStickerList())
        return result;
    result.Ran = true;

    // Keys, not pointers, survive the yields: a sticker closed while the
    // program answers the user is simply not found again.
    const std::vector<AlarmStickerKey> keys = host.StickerKeys();
    for (const AlarmStickerKey key : keys) {
        AlarmSticker *sticker = host.StickerFor(key);
        if (!sticker || !IsAlarmDue(sticker->AlarmState(), now))
            continue;
        qCDebug(lcAlarm) << "alarm of note" << key << "rings";
        GiveAlarmNotice(*sticker, host);
        result.Notified.push_back(key);
        host.ProcessEvents(); // `sticker` may be gone from here on
    }

    // After the walk, so that an alarm switched off by this tick no longer blinks.
    bool blink = false;
    for (const AlarmStickerKey key : host.StickerKeys()) {
        const AlarmSticker *sticker = host.StickerFor(key);
        if (sticker && AsksForBlink(sticker->AlarmState(), now)) {
            blink = true;
            break;
        }
    }
    result.Blink = blink;
    host.SetTrayBlinking(blink);
    return result;
}

AlarmTickResult AlarmScheduler::Tick(AlarmHost &host, TDateTime now)
{
    if (m_inTick)
        return {};
    ++m_tickCount;
    m_inTick = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_inTick};
    return AlarmTick(host, now);
}

} // namespace pv
