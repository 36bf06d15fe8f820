#pragma once
// Connects the alarm window to the sticker windows: "Alarm..." and the bell
// of a sticker open it for that sticker. The main form installs it at
// start-up; tests install it with their own services.
#include "alarm/AlarmWindow.h"
#include "sticker/StickerContext.h"

class TfrmStick;

namespace pv {

// The window's view of a sticker.
AlarmStickerLink AlarmLinkFor(TfrmStick *sticker);
// Fills the openers' alarm window with one that uses `services`.
void InstallAlarmWindow(StickerWindowOpeners &openers, AlarmWindowServices services);

} // namespace pv
