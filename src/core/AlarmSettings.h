#pragma once
// The arithmetic behind the alarm settings window (TfrmAlarm): the
// "Expired after:" list and how a choice becomes the end condition, the checks
// made on OK, the picker values, the window's place beside its sticker and the
// enabling of its controls. None of it needs a window, so the window stays a
// thin layer that reads its controls, calls these and writes the results back.
#include "core/DateTime.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

namespace pv {

// ---------------------------------------------------------------------------
// "Expired after:"

// Items of cbExpList, in index order; the index is the sticker's ExpIndex.
inline constexpr int ExpiryItemCount = 7;
QStringList ExpiryItems();

// The list index that shows a stored ExpIndex: the value itself for 0..6,
// otherwise -1 (nothing selected).
int ExpiryListIndex(int expIndex);

// Minutes that items 3..5 ("5 minutes", "10 minutes", "One hour") add to the
// due time; 0 for every other index.
int ExpiryMinutes(int itemIndex);

// The part of a sticker's alarm that decides when it switches itself off.
struct AlarmEndCondition
{
    quint16 NoticeCount = 0;   // 0 = no notice limit
    TDateTime ExpiredTime = 0; // 0 = no time limit
    quint16 NoticesShown = 0;  // notices given so far (not stored)

    friend bool operator==(const AlarmEndCondition &, const AlarmEndCondition &) = default;
};

// The end condition after OK with list item `itemIndex` and due time
// `alarmTime`; `current` supplies what the choice leaves alone. Notice items
// start counting again from zero; time items add their interval on the wall
// clock (carrying into the next hour, day, month and year, keeping seconds and
// milliseconds). No selection (-1, or anything outside 0..6) clears the time
// limit and the count but keeps NoticeCount.
AlarmEndCondition ApplyExpiryChoice(int itemIndex, TDateTime alarmTime, AlarmEndCondition current);

// ---------------------------------------------------------------------------
// Opening the window

// Value both pickers start with: the alarm's own time when it has one;
// otherwise today at the current hour and minute (seconds and milliseconds 0).
TDateTime InitialPickerTime(TDateTime alarmTime, TDateTime now);
// Whether the date picker gets today as its earliest selectable date (only
// for a sticker without an alarm time).
bool PickerLimitedToToday(TDateTime alarmTime);

// Text the sound file box starts with: the sticker's file, or the configured
// default sound when the sticker has none.
QString InitialSoundFileText(const QString &soundFile, const QString &defaultWav);

// Left edge of the alarm window hanging at the sticker's left side: its
// caption bar lines up with the sticker's, which sits 13 pixels further right
// in a rolled-up sticker. The window follows a moving sticker with this value.
int AlarmWindowLeft(int stickerLeft, int alarmWindowWidth, bool stickerRolledUp);
// Place of a newly opened alarm window: as above but never left of the
// screen's edge, at the sticker's top.
QPoint AlarmWindowOpenPos(QPoint stickerPos, int alarmWindowWidth, bool stickerRolledUp);

// The time picker's date follows the date picker: the result is the date of
// `datePicker` with the time of day of `timePicker`.
TDateTime CombinePickers(TDateTime datePicker, TDateTime timePicker);

// Whether the test button plays anything: only a non-empty name of a file that exists.
bool CanTestSound(const QString &soundFileText);

// The sound an alarm plays when it names none: the settings' "Default WAV
// file" when that file exists, else the notification sound the program ships.
QString DefaultSoundFile(const QString &configuredWav, const QString &shippedWav);
// The sound a ringing alarm plays: its own file when it exists; otherwise
// (no file, or one that went away) `defaultSound` when there is one; failing
// both, its own name (the player then gives the system's sound).
QString AlarmSoundToPlay(const QString &soundFile, const QString &defaultSound);

// The message of an OK refused for a time that has passed, and the test
// button's message for a sound file that is not there.
QString AlarmTimePassedMessage();
QString SoundFileMissingMessage(const QString &soundFile);

// ---------------------------------------------------------------------------
// OK

// What the window holds when OK is pressed.
struct AlarmWindowValues
{
    bool Enabled = false;      // cbAlarmEnabled
    TDateTime Time = 0;        // the time picker's date-time (dtp2)
    bool PlaySound = false;    // cbSound
    QString SoundFile;         // edSoundFile
    bool ScreenCenter = false; // cbScreenCenter
    bool BlinkIcon = false;    // cbBlink
    int ExpIndex = -1;         // cbExpList's item index
};

enum class AlarmOkFocus {
    None,       // nothing to focus: the values are saved
    TimePicker, // dtp2
    SoundFile,  // edSoundFile (no refusal names it at present)
};

// What OK must do. When Save is false the window says why (Message),
// focuses the named control and stays open; the sticker is left as it was.
struct AlarmOkVerdict
{
    bool Save = true;
    AlarmOkFocus Focus = AlarmOkFocus::None;
    QString Message;

    friend bool operator==(const AlarmOkVerdict &, const AlarmOkVerdict &) = default;
};

// Only an armed alarm is checked: its due time must not have passed (equal
// to now is accepted). A sound asked for without a file is the default sound
// (DefaultSoundFile); a named file is not looked at here: one that is missing
// when the alarm rings gives the default sound too (AlarmSoundToPlay).
AlarmOkVerdict CheckAlarmOk(const AlarmWindowValues &values, TDateTime now);

// Every alarm field of a sticker, as OK writes them.
struct AlarmFields
{
    bool AlarmEnabled = false;
    TDateTime AlarmTime = 0;
    bool PlaySound = false;
    QString SoundFile;
    bool ScreenCenter = false;
    bool BlinkIcon = false;
    int ExpIndex = 1;
    AlarmEndCondition End;

    friend bool operator==(const AlarmFields &, const AlarmFields &) = default;
};

// The sticker's alarm fields after a successful OK: everything the window
// shows is taken over, also when the alarm is left disarmed; the end
// condition follows from the list choice and the new due time.
AlarmFields ApplyAlarmOk(const AlarmWindowValues &values, const AlarmFields &current);

// ---------------------------------------------------------------------------
// Enabling of the controls

// The check boxes, whether the sound box is empty, and the enabled flag of
// every control whose enabling changes. Default values are the design state:
// everything listed after dtp2 starts disabled. cbAlarmEnabled, btnOk and
// bntCancel are always enabled and not listed.
struct AlarmControlsState
{
    // What the user set.
    bool Enabled = false;      // cbAlarmEnabled checked
    bool Sound = false;        // cbSound checked
    bool ScreenCenter = false; // cbScreenCenter checked
    bool Blink = false;        // cbBlink checked
    bool SoundFileEmpty = true;

    // Enabled flags, named after the controls.
    bool dtp1 = true;
    bool Label1 = true;
    bool dtp2 = true;
    bool cbSound = false;
    bool edSoundFile = false;
    bool btnSelectSound = false;
    bool btnTest = false;
    bool Label2 = false;
    bool cbExpList = false;
    bool cbScreenCenter = false;
    bool cbBlink = false;

    friend bool operator==(const AlarmControlsState &, const AlarmControlsState &) = default;
};

// Click on "Enabled", "Place to screen center" or "Blink Tray Icon" (after
// the check box changed): the alarm's controls follow "Enabled".
void AlarmOptionClicked(AlarmControlsState &state);
// Click on "Play a sound:": the sound box, "..." and the test button follow it.
void AlarmSoundClicked(AlarmControlsState &state);
// The sound box's text changed (pass whether it is now empty).
void AlarmSoundFileChanged(AlarmControlsState &state, bool soundFileEmpty);
// The window is shown: the date, time and first options follow "Enabled";
// the other controls keep what the earlier handlers gave them.
void AlarmWindowShown(AlarmControlsState &state);

// The state after the window was opened for a sticker: the design state, then
// "Enabled", "Play a sound:", the sound box, "Place to screen center" and
// "Blink Tray Icon" set in that order, each running its handler when the value
// differs, then the show handler.
AlarmControlsState OpenAlarmControls(bool enabled, bool playSound, const QString &soundFileText,
                                     bool screenCenter, bool blink);

// Calls `apply` with each listed control's objectName and enabled flag, so a
// window can set them by name.
void ForEachAlarmControl(const AlarmControlsState &state,
                         const std::function<void(const char *objectName, bool enabled)> &apply);

} // namespace pv
