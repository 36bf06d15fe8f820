/*
 * Copies a note into the form that is sent, field by field. The record version does the work; the
 * window version passes its Record() through it and adds the attachment flag, which a record alone
 * does not supply.
 */
#include "net/OutgoingSticker.h"

#include "core/Attachments.h"
#include "sticker/StickForm.h"

namespace pv::net {

namespace {

// A value that travels as one line loses its line breaks, so none can add a
// line of its own to the sticker text.
QString OneLine(QString text)
{
    // Breaks are dropped, not turned into spaces: "a\r\nb" becomes "ab".
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

OutgoingSticker OutgoingStickerOf(const pv::NoteRecord &note, const QString &userName, const QString &computerName,
                                  bool hideOnArrival)
{
    OutgoingSticker o;
    o.FromUser = OneLine(userName);
    o.FromPC = OneLine(computerName);
    // The note's text keeps its line breaks, unlike the names, creation text and sound file, which
    // pass through OneLine().
    o.Note = note.Note;
    o.FormStatus = note.FormStatus;
    o.PosStatus = note.PosStatus;
    o.HideOnArrival = hideOnArrival;
    o.Left = note.Left;
    o.Top = note.Top;
    o.Created = OneLine(note.Created);
    o.ColorIndex = note.ColorIndex;
    o.AlphaBlend = note.AlphaBlend;
    o.AlarmEnabled = note.Alarm.AlarmEnabled;
    o.AlarmTime = note.Alarm.AlarmTime;
    o.ExpiredTime = note.Alarm.ExpiredTime;
    o.NoticeCount = note.Alarm.NoticeCount;
    o.ExpIndex = note.ExpIndex;
    o.PlaySound = note.Alarm.PlaySound;
    o.SoundFile = OneLine(note.Alarm.SoundFile);
    o.ScreenCenter = note.Alarm.ScreenCenter;
    o.BlinkIcon = note.Alarm.BlinkIcon;
    o.AttachmentFolder = pv::AttachmentFolder(note.ID);
    return o;
}

OutgoingSticker OutgoingStickerOf(const TfrmStick &s, const QString &userName, const QString &computerName,
                                  bool hideOnArrival)
{
    OutgoingSticker o = OutgoingStickerOf(s.Record(), userName, computerName, hideOnArrival);
    // A null list and an empty one both mean no attachments.
    o.HasAttachments = s.AttachmentNames && !s.AttachmentNames->isEmpty();
    return o;
}

} // namespace pv::net
