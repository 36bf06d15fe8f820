// The main form's closed notes: keeping a note the user closed (with its
// attachments) and bringing it back from the manager or the tray menu.
#include "app/MainForm.h"

#include "core/Attachments.h"
#include "core/ClosedNotes.h"
#include "core/Globals.h"
#include "sticker/StickForm.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QtDebug>

#include <algorithm>

pv::ClosedNotes &TfrmStickerMain::ClosedNoteStore()
{
    // The data folders are chosen at start; before that there is no folder
    // (an empty one keeps nothing), never one relative to the working folder.
    const QString folder = UserDataFolder.isEmpty() ? QString() : UserDataFolder + QStringLiteral("closed");
    if (!m_closedNotes || m_closedNotes->Folder() != folder)
        m_closedNotes = std::make_unique<pv::ClosedNotes>(folder);
    return *m_closedNotes;
}

bool TfrmStickerMain::KeepClosedNote(const pv::NoteRecord &note, const QString &attachmentFolder)
{
    // With AutoSave off nothing of a note outlives the run, closed or not.
    if (!Settings.AutoSave)
        return false;
    QString error;
    if (ClosedNoteStore().Keep(note, attachmentFolder, QDateTime::currentDateTimeUtc(), &error))
        return true;
    if (!error.isEmpty())
        qWarning().noquote() << "The closed note could not be kept:" << error;
    return false;
}

TfrmStick *TfrmStickerMain::RestoreClosedNote(const QString &entry)
{
    if (Closing)
        return nullptr;
    pv::ClosedNotes &closed = ClosedNoteStore();
    const QList<pv::ClosedNote> &list = closed.List();
    if (list.isEmpty())
        return nullptr;
    const QString wanted = entry.isEmpty() ? list.first().Entry : entry;
    // An ID is taken while an open note has it or a folder of that name holds
    // someone's attachments.
    const auto taken = [this](const QString &id) {
        if (FindStickerByID(id))
            return true;
        const QString folder = pv::AttachmentFolder(id);
        return !folder.isEmpty() && (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink());
    };
    QString error;
    std::optional<pv::NoteRecord> note = closed.Restore(wanted, taken, &pv::AttachmentFolder, &error);
    if (!note) {
        ShowError(QStringLiteral("The closed note could not be restored: %1").arg(error));
        RefreshManager();
        return nullptr;
    }
    // Brought back to be seen, even when it was hidden when it was closed.
    note->VisibleStatus = 0;
    TfrmStick *sticker = RestoreSticker(m_stickerContext, *note);
    if (sticker) {
        sticker->raise();
        sticker->activateWindow();
    }
    StickersChanged();
    return sticker;
}

void TfrmStickerMain::FillRecentlyClosedMenu(QMenu *menu)
{
    menu->clear();
    // A menu of every note closed within a month would outgrow the screen;
    // the older ones come back through "Restore Closed Note" in turn.
    constexpr qsizetype MaxMenuItems = 30;
    const QList<pv::ClosedNote> &list = ClosedNoteStore().List();
    for (const pv::ClosedNote &note : list.first(std::min(list.size(), MaxMenuItems))) {
        QAction *action = menu->addAction(pv::ClosedNoteCaption(note));
        const QString entry = note.Entry;
        connect(action, &QAction::triggered, this, [this, entry] { RestoreClosedNote(entry); });
    }
    if (list.isEmpty())
        menu->addAction(QStringLiteral("(none)"))->setEnabled(false);
}
