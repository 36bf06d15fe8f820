#include "common/AttachmentPrompts.h"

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
    // Both open above the notes, which mostly stay on top.
    prompts.AskReplace = [](const QString &question) {
        QMessageBox box(QMessageBox::Question, ProductTitle(), question, QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        return box.exec() == QMessageBox::Yes;
    };
    prompts.ShowError = [](const QString &message) {
        QMessageBox box(QMessageBox::Critical, ProductTitle(), message, QMessageBox::Ok);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    };
    return prompts;
}

AttachPrompts &CurrentAttachPrompts()
{
    static AttachPrompts prompts = MessageBoxPrompts();
    return prompts;
}

} // namespace pv

bool AddAttachment(const pv::StickerAttachments &sticker, const QString &sourcePath)
{
    return AddAttachment(sticker, sourcePath, pv::CurrentAttachPrompts());
}
