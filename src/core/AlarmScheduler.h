#pragma once
// The alarm scheduler: once per tick of the main form's 10-second timer it
// gives every due sticker one notice (show, slide back, roll down, put on
// top, pulse or glide to the screen centre, sound) and counts it against the
// alarm's end condition, then decides whether the tray icon blinks.
//
// The walk sees the stickers only through the two small interfaces below, so
// it can be driven with any "now" and with fake stickers. The main form
// implements AlarmHost, each sticker (or an adapter) AlarmSticker.
#include "core/DateTime.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace pv {

// What a notice reads of a sticker, read again before every step because the
// steps change it (rolling down closes the alarm window, for instance).
struct AlarmStickerState
{
    bool AlarmEnabled = false;
    TDateTime AlarmTime = 0;
    TDateTime ExpiredTime = 0; // 0 = none
    quint16 NoticeCount = 0;   // 0 = none
    quint16 NoticesShown = 0;
    bool PlaySound = false;
    QString SoundFile;
    bool ScreenCenter = false;
    bool BlinkIcon = false;

    bool Visible = true;         // the native window is shown
    int FormStatus = 1;          // 0 new, 1 full, 2 rolled up
    int PosStatus = 1;           // 1 in place, 2 slid
    bool StayOnTop = true;       // the window's form style
    bool HasAlarmWindow = false; // AlarmWindow is open
    int Width = 0;               // current window width (20 for a slid strip)
};

// One sticker as the scheduler drives it. The operations are the sticker's
// own; they run synchronously, like every animation of the program.
class AlarmSticker
{
public:
    virtual ~AlarmSticker() = default;

    virtual AlarmStickerState AlarmState() const = 0;

    virtual void SetVisibleStatus(int state) = 0;
    virtual void SetPosStatus(int state) = 0;
    virtual void SetFormStatus(int state) = 0;
    virtual void SetAlarmEnabled(bool flag) = 0;
    virtual void SetSavedLeft(int left) = 0;
    virtual void SetNoticesShown(quint16 count) = 0;
    // Collapse to the centre over 50 ms, become topmost without activation,
    // grow back over 50 ms.
    virtual void AlarmPulse() = 0;
    // Glide to the screen centre: MoveToScreenCenter with the width and height
    // of BodyBitmap and steps of 10 and 10.
    virtual void GlideToScreenCenter() = 0;
    // Form style := stay-on-top.
    virtual void SetStayOnTop() = 0;
    // Raise the window above the others.
    virtual void BringWindowToTop() = 0;
};

// Names one sticker for the length of one tick. The host chooses the values
// (an index into its own snapshot of guarded pointers, a serial number...).
using AlarmStickerKey = std::uint64_t;

// The main form's side of a tick.
class AlarmHost
{
public:
    virtual ~AlarmHost() = default;

    // False while the sticker list does not exist yet: the tick does nothing.
    virtual bool HasStickerList() const = 0;
    // The stickers of the list, first to last.
    virtual std::vector<AlarmStickerKey> StickerKeys() = 0;
    // The sticker a key names, or null once it has been closed. Called again
    // after every yield; the pointer is used only until the next StickerFor or
    // ProcessEvents, so one reused adapter object may serve every key.
    virtual AlarmSticker *StickerFor(AlarmStickerKey key) = 0;

    // The current date-time, read when a notice is counted.
    virtual TDateTime CurrentTime() = 0;
    // Width of the primary screen in pixels.
    virtual int ScreenWidth() const = 0;
    // Plays a WAV file asynchronously (PlaySoundFile).
    virtual void PlaySoundFile(const QString &fileName) = 0;
    // Refreshes the manager window if one exists.
    virtual void RefreshManager() = 0;
    // Lets the program answer the user between notices; stickers may close here.
    virtual void ProcessEvents() = 0;
    // Tray icon: Animate := blink; when it is not animating afterwards,
    // IconIndex := 0.
    virtual void SetTrayBlinking(bool blink) = 0;
};

// A sticker's alarm is due when it is armed and its time has come.
bool IsAlarmDue(bool alarmEnabled, TDateTime alarmTime, TDateTime now);
bool IsAlarmDue(const AlarmStickerState &state, TDateTime now);
// Whether a due alarm of this sticker asks for the blinking tray icon.
bool AsksForBlink(const AlarmStickerState &state, TDateTime now);

// Where a slid sticker that glides to the centre comes back to: the left edge
// that centres its current width on the screen.
int CentredSavedLeft(int screenWidth, int windowWidth);

// The pulse is given only to a sticker that is in place and full and that
// neither glides to the centre nor blinks the tray icon.
bool GetsAlarmPulse(const AlarmStickerState &state);

// Counting one notice against the end condition. A time limit wins over a
// notice limit: with ExpiredTime set the alarm stays armed exactly while the
// current time is before it and NoticesShown is left alone. Otherwise with a
// notice limit NoticesShown grows by one (16-bit, wrapping) and the alarm stays
// armed while it is below NoticeCount. With neither the alarm stays as it is.
struct NoticeOutcome
{
    bool SetEnabled = false;  // SetAlarmEnabled is called...
    bool AlarmEnabled = true; // ...with this value
    quint16 NoticesShown = 0;

    friend bool operator==(const NoticeOutcome &, const NoticeOutcome &) = default;
};
NoticeOutcome CountNotice(const AlarmStickerState &state, TDateTime currentTime);

// CountAlarmNotice of a sticker: applies CountNotice with the host's current
// time, and refreshes the manager window when the alarm switched on or off.
void CountAlarmNotice(AlarmSticker &sticker, AlarmHost &host);

// One notice to a due sticker, the steps in their order (yield excluded).
void GiveAlarmNotice(AlarmSticker &sticker, AlarmHost &host);

struct AlarmTickResult
{
    bool Ran = false;                      // false: no sticker list yet, or a tick already running
    std::vector<AlarmStickerKey> Notified; // stickers that received a notice, in order
    bool Blink = false;                    // the tray icon's decision
};

// One tick of the scheduler with the given "now" (read once by the caller).
// Walks the stickers listed at the start, yields after each notice, skips a
// sticker closed meanwhile and goes on with the rest; stickers that appear
// during the walk wait for the next tick. The blink decision is taken after
// the walk, over the stickers listed then, with the same "now".
AlarmTickResult AlarmTick(AlarmHost &host, TDateTime now);

// The scheduler state the main form owns: the tick counter (a byte, 0 at
// start, counting every tick and wrapping) and a guard so that a tick started
// from inside another tick's yield does nothing.
class AlarmScheduler
{
public:
    AlarmTickResult Tick(AlarmHost &host, TDateTime now);

    quint8 TickCount() const { return m_tickCount; }
    void ResetTickCount() { m_tickCount = 0; }
    bool InTick() const { return m_inTick; }

private:
    quint8 m_tickCount = 0;
    bool m_inTick = false;
};

} // namespace pv
