/*
 * Supplies the values and decisions of the alarm settings window as free functions that keep no
 * state between calls. OpenAlarmControls replays the click handlers on a plain struct to find
 * which controls start enabled, and ForEachAlarmControl hands the result out by name. On OK,
 * CheckAlarmOk has to come first, because ApplyAlarmOk checks nothing and turns the window's
 * values straight into sticker fields, with ApplyExpiryChoice working out the end condition. The
 * sound helpers look at the disk on each call, so their answers can change while the window is
 * open.
 */
#include "core/AlarmSettings.h"

#include <QFileInfo>

namespace pv {

QStringList ExpiryItems()
{
    // The order is tied to the case numbers in ExpiryMinutes and ApplyExpiryChoice, and the number
    // of items to ExpiryItemCount. Inserting an item in the middle would also change the meaning
    // of every stored ExpIndex after it.
    return {QStringLiteral("1 notice"),   QStringLiteral("5 notices"),  QStringLiteral("10 notices"),
            QStringLiteral("5 minutes"),  QStringLiteral("10 minutes"), QStringLiteral("One hour"),
            QStringLiteral("Never")};
}

int ExpiryListIndex(int expIndex)
{
    return expIndex >= 0 && expIndex < ExpiryItemCount ? expIndex : -1;
}

int ExpiryMinutes(int itemIndex)
{
    switch (itemIndex) {
    case 3: return 5;
    case 4: return 10;
    case 5: return 60;
    default: return 0;
    }
}

AlarmEndCondition ApplyExpiryChoice(int itemIndex, TDateTime alarmTime, AlarmEndCondition current)
{
    AlarmEndCondition end = current;
    switch (itemIndex) {
    case 0:
    case 1:
    case 2:
        end.NoticeCount = itemIndex == 0 ? 1 : itemIndex == 1 ? 5 : 10;
        // The time limit has to go, since it wins over a notice limit when a notice is counted.
        end.ExpiredTime = 0;
        end.NoticesShown = 0;
        break;
    case 3:
    case 4:
    case 5:
        // Counted from the due time, not from the moment of OK: due at 23:58 with item 4, the
        // alarm expires at 00:08 the next day.
        end.ExpiredTime = IncMinute(alarmTime, ExpiryMinutes(itemIndex));
        end.NoticeCount = 0;
        break;
    case 6:
        end.ExpiredTime = 0;
        end.NoticeCount = 0;
        break;
    default:
        // Nothing selected: no time limit and a fresh count; the limit stays.
        end.ExpiredTime = 0;
        end.NoticesShown = 0;
        break;
    }
    return end;
}

TDateTime InitialPickerTime(TDateTime alarmTime, TDateTime now)
{
    // Exactly 0 stands for "no alarm time"; PickerLimitedToToday uses the same test.
    if (alarmTime != 0)
        return alarmTime;
    QDate date;
    QTime time;
    if (!DecodeDateTime(now, &date, &time))
        return now;
    // The two-argument QTime drops the rest of the minute, so 14:37:52 becomes 14:37:00.
    return EncodeDateTime(date, QTime(time.hour(), time.minute()));
}

bool PickerLimitedToToday(TDateTime alarmTime)
{
    return alarmTime == 0;
}

QString InitialSoundFileText(const QString &soundFile, const QString &defaultWav)
{
    return soundFile.isEmpty() ? defaultWav : soundFile;
}

int AlarmWindowLeft(int stickerLeft, int alarmWindowWidth, bool stickerRolledUp)
{
    // With the sticker at 500 and a window 300 wide the result is 200, or 213 when rolled up. It
    // may be negative; only AlarmWindowOpenPos clamps it.
    return stickerLeft - alarmWindowWidth + (stickerRolledUp ? 13 : 0);
}

QPoint AlarmWindowOpenPos(QPoint stickerPos, int alarmWindowWidth, bool stickerRolledUp)
{
    const int left = AlarmWindowLeft(stickerPos.x(), alarmWindowWidth, stickerRolledUp);
    return {left < 0 ? 0 : left, stickerPos.y()};
}

TDateTime CombinePickers(TDateTime datePicker, TDateTime timePicker)
{
    QDate date, unusedDate;
    QTime unusedTime, time;
    // If either value can't be decoded, the time picker keeps its own date as well.
    if (!DecodeDateTime(datePicker, &date, &unusedTime) || !DecodeDateTime(timePicker, &unusedDate, &time))
        return timePicker;
    return EncodeDateTime(date, time);
}

bool CanTestSound(const QString &soundFileText)
{
    // isFile() also turns down the name of an existing folder.
    return !soundFileText.isEmpty() && QFileInfo(soundFileText).isFile();
}

QString DefaultSoundFile(const QString &configuredWav, const QString &shippedWav)
{
    if (!configuredWav.isEmpty() && QFileInfo(configuredWav).isFile())
        return configuredWav;
    return shippedWav;
}

QString AlarmSoundToPlay(const QString &soundFile, const QString &defaultSound)
{
    if (!soundFile.isEmpty() && QFileInfo(soundFile).isFile())
        return soundFile;
    // Not tested for existence here; DefaultSoundFile tests only the configured file, not the
    // shipped one.
    if (!defaultSound.isEmpty())
        return defaultSound;
    return soundFile;
}

QString AlarmTimePassedMessage()
{
    return QStringLiteral("The alarm time has already passed. Set a time that is still to come.");
}

QString SoundFileMissingMessage(const QString &soundFile)
{
    return QStringLiteral("The sound file \"%1\" was not found. Choose another file, or empty the box to play "
                          "the default sound.")
        .arg(soundFile);
}

AlarmOkVerdict CheckAlarmOk(const AlarmWindowValues &values, TDateTime now)
{
    if (!values.Enabled)
        return {};
    if (now > values.Time)
        return {false, AlarmOkFocus::TimePicker, AlarmTimePassedMessage()};
    return {};
}

AlarmFields ApplyAlarmOk(const AlarmWindowValues &values, const AlarmFields &current)
{
    AlarmFields fields = current;
    fields.AlarmEnabled = values.Enabled;
    fields.AlarmTime = values.Time;
    fields.PlaySound = values.PlaySound;
    fields.SoundFile = values.SoundFile;
    fields.ScreenCenter = values.ScreenCenter;
    fields.BlinkIcon = values.BlinkIcon;
    fields.ExpIndex = values.ExpIndex;
    // Uses the new due time, while current.End supplies the parts a choice leaves alone, such as
    // NoticeCount when nothing is selected.
    fields.End = ApplyExpiryChoice(values.ExpIndex, values.Time, current.End);
    return fields;
}

void AlarmOptionClicked(AlarmControlsState &s)
{
    const bool on = s.Enabled;
    s.dtp1 = s.dtp2 = s.Label1 = s.Label2 = on;
    s.cbSound = s.cbScreenCenter = s.cbBlink = s.cbExpList = on;
    s.edSoundFile = s.btnSelectSound = on && s.Sound;
    // Needs all three: with the alarm and sound on but the box empty, "..." is enabled so that a
    // file can be picked, and the test button is not.
    s.btnTest = on && s.Sound && !s.SoundFileEmpty;
}

void AlarmSoundClicked(AlarmControlsState &s)
{
    // Looks at Sound alone, not at Enabled, so the outcome depends on which handler ran last.
    s.edSoundFile = s.btnSelectSound = s.Sound;
    s.btnTest = s.Sound && !s.SoundFileEmpty;
}

void AlarmSoundFileChanged(AlarmControlsState &s, bool soundFileEmpty)
{
    s.SoundFileEmpty = soundFileEmpty;
    s.btnTest = s.Sound && !s.SoundFileEmpty;
}

void AlarmWindowShown(AlarmControlsState &s)
{
    const bool on = s.Enabled;
    s.dtp2 = s.Label1 = s.Label2 = s.dtp1 = s.cbSound = s.cbScreenCenter = on;
}

AlarmControlsState OpenAlarmControls(bool enabled, bool playSound, const QString &soundFileText,
                                     bool screenCenter, bool blink)
{
    // The order of the steps is part of the result. With only playSound true, edSoundFile ends up
    // enabled by AlarmSoundClicked; with screenCenter true as well, AlarmOptionClicked runs
    // afterwards and disables it again.
    AlarmControlsState s;
    // Each assignment runs its handler only when it changes the control, as a
    // check box or edit box does when the program sets it.
    if (s.Enabled != enabled) {
        s.Enabled = enabled;
        AlarmOptionClicked(s);
    }
    if (s.Sound != playSound) {
        s.Sound = playSound;
        AlarmSoundClicked(s);
    }
    // An empty text needs no handler, because SoundFileEmpty already starts out true.
    if (!soundFileText.isEmpty())
        AlarmSoundFileChanged(s, false);
    if (s.ScreenCenter != screenCenter) {
        s.ScreenCenter = screenCenter;
        AlarmOptionClicked(s);
    }
    if (s.Blink != blink) {
        s.Blink = blink;
        AlarmOptionClicked(s);
    }
    // Must run even when no handler did: dtp1, dtp2 and Label1 start enabled, and for a disarmed
    // sticker with no options set this is the step that disables them.
    AlarmWindowShown(s);
    return s;
}

void ForEachAlarmControl(const AlarmControlsState &s,
                         const std::function<void(const char *objectName, bool enabled)> &apply)
{
    // The strings are the keys by which a window finds its controls, so they must match the
    // objectNames. A flag added to AlarmControlsState takes effect only once it is passed on here.
    apply("dtp1", s.dtp1);
    apply("Label1", s.Label1);
    apply("dtp2", s.dtp2);
    apply("cbSound", s.cbSound);
    apply("edSoundFile", s.edSoundFile);
    apply("btnSelectSound", s.btnSelectSound);
    apply("btnTest", s.btnTest);
    apply("Label2", s.Label2);
    apply("cbExpList", s.cbExpList);
    apply("cbScreenCenter", s.cbScreenCenter);
    apply("cbBlink", s.cbBlink);
}

} // namespace pv
