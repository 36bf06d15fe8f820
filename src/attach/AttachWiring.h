#pragma once
// Connects the attachments window to the sticker windows: "Show Attachments"
// and the attachment icon open it, "Attach..." adds its rows. The main form
// installs it at start-up; tests install it with their own dialogs.
#include "attach/AttachWindow.h"
#include "sticker/StickerContext.h"

class TfrmStick;

namespace pv {

// The window's view of a sticker.
AttachStickerLink AttachLinkFor(TfrmStick *sticker);
// Fills the sticker window openers with the attachments window.
void InstallAttachmentsWindow(StickerWindowOpeners &openers, AttachWindowServices services = {});

} // namespace pv
