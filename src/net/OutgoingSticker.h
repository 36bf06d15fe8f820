#pragma once
// What the sender sends of an open sticker window.
#include "core/NoteRecord.h"
#include "core/Wire.h"

class TfrmStick;

namespace pv::net {

// The note's record, the sender's names, whether to hide it on arrival, and
// the note's attachment folder (HasAttachments is left false). Values that
// travel as one line lose any line break.
OutgoingSticker OutgoingStickerOf(const pv::NoteRecord &note, const QString &userName, const QString &computerName,
                                  bool hideOnArrival);
// The same for an open sticker window: its record (a slid sticker with the
// left edge it had before sliding, the creation text as shown, its alarm) and
// whether it lists attachments.
OutgoingSticker OutgoingStickerOf(const TfrmStick &sticker, const QString &userName, const QString &computerName,
                                  bool hideOnArrival);

} // namespace pv::net
