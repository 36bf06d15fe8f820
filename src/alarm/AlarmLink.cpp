/*
 * Builds the set of callbacks through which the alarm window reads and changes one sticker, so
 * that window needs no knowledge of the sticker class. Reading turns the note's record into alarm
 * fields, and storing turns those fields back into a record for the sticker. The callbacks hold a
 * guarded pointer, so a call after the sticker is destroyed yields a default or does nothing.
 */
#include "alarm/AlarmLink.h"

#include "sticker/StickForm.h"

namespace {

// The alarm window's view of a note's alarm, and back.
pv::AlarmFields AlarmFieldsOf(const pv::NoteRecord &note, quint16 noticesShown)
{
    pv::AlarmFields f;
    f.AlarmEnabled = note.Alarm.AlarmEnabled;
    f.AlarmTime = note.Alarm.AlarmTime;
    f.PlaySound = note.Alarm.PlaySound;
    f.SoundFile = note.Alarm.SoundFile;
    f.ScreenCenter = note.Alarm.ScreenCenter;
    f.BlinkIcon = note.Alarm.BlinkIcon;
    f.ExpIndex = note.ExpIndex;
    f.End.NoticeCount = note.Alarm.NoticeCount;
    f.End.ExpiredTime = note.Alarm.ExpiredTime;
    f.End.NoticesShown = noticesShown;
    return f;
}

// ExpIndex and NoticesShown have no place in this record, so StoreAlarmFields hands them to the
// sticker separately.
TAlarmRecord AlarmRecordOf(const pv::AlarmFields &f)
{
    TAlarmRecord a;
    a.AlarmEnabled = f.AlarmEnabled;
    a.AlarmTime = f.AlarmTime;
    a.PlaySound = f.PlaySound;
    a.SoundFile = f.SoundFile;
    a.NoticeCount = f.End.NoticeCount;
    a.ExpiredTime = f.End.ExpiredTime;
    a.ScreenCenter = f.ScreenCenter;
    a.BlinkIcon = f.BlinkIcon;
    return a;
}

} // namespace

namespace pv {

AlarmStickerLink AlarmLinkFor(TfrmStick *sticker)
{
    // The alarm window reads and writes the sticker's fields through these;
    // it calls them only while the sticker exists.
    QPointer<TfrmStick> self(sticker);
    AlarmStickerLink link;
    link.Window = sticker;
    link.RolledUp = [self] { return self && self->FormStatus == 2; };
    // Scheme and hue are read here once, while the callbacks ask the sticker afresh at each call.
    link.Scheme = sticker->MC;
    link.ButtonHue = sticker->ButtonHue;
    link.ReadAlarm = [self] { return self ? AlarmFieldsOf(self->Record(), self->NoticesShown) : AlarmFields(); };
    link.SetAlarmEnabled = [self](bool on) {
        if (self)
            self->SetAlarmEnabled(on);
    };
    link.SetAlarmTime = [self](TDateTime t) {
        if (self)
            self->SetAlarmTime(t);
    };
    link.SetSoundFile = [self](const QString &file) {
        if (self)
            self->SetSoundFile(file);
    };
    link.StoreAlarmFields = [self](const AlarmFields &f) {
        if (!self)
            return;
        self->SetAlarm(AlarmRecordOf(f), f.ExpIndex);
        self->NoticesShown = f.End.NoticesShown;
    };
    // Clears the sticker's pointer to the window, which deletes itself after closing.
    link.Closed = [self] {
        if (self)
            self->AlarmWindow = nullptr;
    };
    link.StayOnTop = [self] { return self && self->StayOnTop(); };
    link.SetStayOnTop = [self](bool on) {
        if (self)
            self->SetStayOnTop(on);
    };
    return link;
}

void InstallAlarmWindow(StickerWindowOpeners &openers, AlarmWindowServices services)
{
    // The lambda keeps its own copy of the services, so it can outlive this call.
    openers.OpenAlarm = [services](TfrmStick *sticker) -> QWidget * {
        return ShowAlarmSettings(AlarmLinkFor(sticker), services);
    };
}

} // namespace pv
