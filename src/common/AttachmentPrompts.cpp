/*
 * Ties the attachment code's three callbacks, running a packing job, asking before a replacement
 * and reporting an error, to windows on screen, and lets callers add an attachment without
 * supplying them.
 */
#include "common/AttachmentPrompts.h"

#include "common/Dialogs.h"
#include "common/JobProgress.h"
#include "core/Globals.h"

#include <QApplication>
#include <QMessageBox>

namespace pv {

AttachPrompts MessageBoxPrompts()
{
    AttachPrompts prompts;
    prompts.RunJob = [](const QString &text, const FileJob &job) {
        return RunJobWithProgress(text, job, QApplication::activeWindow());
    };
    prompts.AskReplace = [](const QString &question) { return AskYesNo(nullptr, question); };
    prompts.ShowError = [](const QString &message) { ShowMessage(nullptr, QMessageBox::Critical, message); };
    return prompts;
}

AttachPrompts &CurrentAttachPrompts()
{
    // Built on first use and handed out by reference, so a callback replaced here serves later
    // calls too.
    static AttachPrompts prompts = MessageBoxPrompts();
    return prompts;
}

} // namespace pv

bool AddAttachment(const pv::StickerAttachments &sticker, const QString &sourcePath)
{
    return AddAttachment(sticker, sourcePath, pv::CurrentAttachPrompts());
}
