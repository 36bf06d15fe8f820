#include "net/OutgoingSticker.h"

#include "attach/Attachments.h"
#include "sticker/StickForm.h"

namespace pv::net {

OutgoingSticker OutgoingStickerOf(const TfrmStick &s, const QString &userName, const QString &computerName,
                                  bool hideOnArrival)
{
    OutgoingSticker o;
    o.FromUser = userName;
    o.FromPC = computerName;
    o.Note = s.Note();
    o.FormStatus = s.FormStatus;
    o.PosStatus = s.PosStatus;
    o.HideOnArrival = hideOnArrival;
    o.Left = s.PosStatus == 2 ? s.SavedLeft : s.Left();
    o.Top = s.Top();
    o.Created = s.Created();
    o.ColorIndex = s.ColorIndex;
    o.AlphaBlend = s.AlphaBlend();
    o.AlarmEnabled = s.AlarmEnabled;
    o.AlarmTime = s.AlarmTime;
    o.ExpiredTime = s.ExpiredTime;
    o.NoticeCount = s.NoticeCount;
    o.ExpIndex = s.ExpIndex;
    o.PlaySound = s.PlaySound;
    o.SoundFile = s.SoundFile;
    o.ScreenCenter = s.ScreenCenter;
    o.BlinkIcon = s.BlinkIcon;
    o.AttachmentFolder = pv::AttachmentFolder(s.ID);
    o.HasAttachments = s.AttachmentNames && !s.AttachmentNames->isEmpty();
    return o;
}

} // namespace pv::net
