#pragma once
// What the sender sends of an open sticker window.
#include "core/Wire.h"

class TfrmStick;

namespace pv::net {

// The sticker's stored values (a slid sticker with the left edge it had
// before sliding, the creation text as shown, its alarm), the sender's names,
// whether to hide it on arrival, and its attachment folder. Values that
// travel as one line lose any line break.
OutgoingSticker OutgoingStickerOf(const TfrmStick &sticker, const QString &userName, const QString &computerName,
                                  bool hideOnArrival);

} // namespace pv::net
