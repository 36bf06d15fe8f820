#pragma once
// The program's attachment prompts: message boxes captioned with the product
// title, and the packing on a worker thread with a progress window.
#include "core/Attachments.h"

namespace pv {

// QMessageBox prompts, captioned with the product title; packing on a
// worker thread with a progress window (RunJobWithProgress).
AttachPrompts MessageBoxPrompts();
// The prompts used when a caller passes none.
AttachPrompts &CurrentAttachPrompts();

} // namespace pv

// Adds with pv::CurrentAttachPrompts().
bool AddAttachment(const pv::StickerAttachments &sticker, const QString &sourcePath);
