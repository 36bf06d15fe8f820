#include "alarm/AlarmLink.h"

#include "sticker/StickForm.h"

namespace pv {

AlarmStickerLink AlarmLinkFor(TfrmStick *sticker)
{
    // The alarm window reads and writes the sticker's fields through these;
    // it calls them only while the sticker exists.
    QPointer<TfrmStick> self(sticker);
    AlarmStickerLink link;
    link.Window = sticker;
    link.RolledUp = [self] { return self && self->FormStatus == 2; };
    link.Scheme = sticker->MC;
    link.ButtonHue = sticker->ButtonHue;
    link.ReadAlarm = [self] {
        AlarmFields f;
        if (!self)
            return f;
        f.AlarmEnabled = self->AlarmEnabled;
        f.AlarmTime = self->AlarmTime;
        f.PlaySound = self->PlaySound;
        f.SoundFile = self->SoundFile;
        f.ScreenCenter = self->ScreenCenter;
        f.BlinkIcon = self->BlinkIcon;
        f.ExpIndex = self->ExpIndex;
        f.End.NoticeCount = self->NoticeCount;
        f.End.ExpiredTime = self->ExpiredTime;
        f.End.NoticesShown = self->NoticesShown;
        return f;
    };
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
        self->PlaySound = f.PlaySound;
        self->ScreenCenter = f.ScreenCenter;
        self->BlinkIcon = f.BlinkIcon;
        self->ExpIndex = f.ExpIndex;
        self->NoticeCount = f.End.NoticeCount;
        self->ExpiredTime = f.End.ExpiredTime;
        self->NoticesShown = f.End.NoticesShown;
    };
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
    openers.OpenAlarm = [services](TfrmStick *sticker) -> QWidget * {
        return ShowAlarmSettings(AlarmLinkFor(sticker), services);
    };
}

} // namespace pv
