#include "net/OutgoingSticker.h"

#include "core/Attachments.h"
#include "sticker/StickForm.h"

namespace pv::net {

namespace {

// A value that travels as one line loses its line breaks, so none can add a
// line of its own to the sticker text.
QString OneLine(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

OutgoingSticker OutgoingStickerOf(const TfrmStick &s, const QString &userName, const QString &computerName,
                                  bool hideOnArrival)
{
    OutgoingSticker o;
    o.FromUser = OneLine(userName);
    o.FromPC = OneLine(computerName);
    o.Note = s.Note();
    o.FormStatus = s.FormStatus;
    o.PosStatus = s.PosStatus;
    o.HideOnArrival = hideOnArrival;
    o.Left = s.PosStatus == 2 ? s.SavedLeft : s.Left();
    o.Top = s.Top();
    o.Created = OneLine(s.Created());
    o.ColorIndex = s.ColorIndex;
    o.AlphaBlend = s.AlphaBlend();
    o.AlarmEnabled = s.AlarmEnabled;
    o.AlarmTime = s.AlarmTime;
    o.ExpiredTime = s.ExpiredTime;
    o.NoticeCount = s.NoticeCount;
    o.ExpIndex = s.ExpIndex;
    o.PlaySound = s.PlaySound;
    o.SoundFile = OneLine(s.SoundFile);
    o.ScreenCenter = s.ScreenCenter;
    o.BlinkIcon = s.BlinkIcon;
    o.AttachmentFolder = pv::AttachmentFolder(s.ID);
    o.HasAttachments = s.AttachmentNames && !s.AttachmentNames->isEmpty();
    return o;
}

} // namespace pv::net
