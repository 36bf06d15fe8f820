#pragma once
// What a sticker needs from the program around it: the settings in force,
// the list of open stickers, the tray and manager refresh, hiding towards the
// tray, the shutdown flag, the sound player and the one-key configuration
// writes of "Don't ask again". The main form provides it and hands it to each
// sticker in its pv::StickerContext; tests use a fake of their own.
#include "core/Configuration.h"
#include "core/NoteRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;
class TfrmStick;

namespace pv {

// Texts of the open dialog of "Attach...".
inline const QString AttachDialogTitle = QStringLiteral("Add files");
inline const QString AttachDialogFilter = QStringLiteral("All files (*)");

class StickerHost
{
public:
    virtual ~StickerHost() = default;

    virtual TSettingsRec &StickerSettings() = 0;
    // Every open sticker in creation order (not owning).
    virtual QList<TfrmStick *> &StickerList() = 0;
    // The list or a sticker's visibility changed: refresh the tray hint and,
    // when it is open, the manager's list.
    virtual void StickersChanged() = 0;
    // A listed sticker was shown or hidden.
    virtual void StickerVisibilityChanged(TfrmStick *sticker)
    {
        (void)sticker;
        StickersChanged();
    }
    // Refreshes the manager's list when the manager window is open.
    virtual void RefreshManager() {}
    // Hides the sticker towards the tray (with the zoom animation).
    virtual void HideNoteToTray(TfrmStick *sticker) = 0;
    // The program is shutting down: stickers close without their questions.
    virtual bool IsClosing() const = 0;
    // Stops whatever sound the program plays.
    virtual void StopSound() = 0;
    // The user closed the note for good (not the program's end): keeps it
    // among the notes that can be brought back, with its attachment folder
    // (moved away; may be empty or missing). False when it was not kept.
    // Whatever is left at the folder afterwards the sticker deletes, as
    // without this.
    virtual bool KeepClosedNote(const NoteRecord &note, const QString &attachmentFolder)
    {
        (void)note;
        (void)attachmentFolder;
        return false;
    }
    // Writes one boolean key of the Configuration section at once.
    virtual void WriteConfigurationBool(const QString &key, bool value) = 0;
    // Brings the next shown sticker after this one to the top ("Next Note").
    // The main form does it over its list; a host without one does nothing.
    virtual void ShowNextNote(TfrmStick *sticker) { (void)sticker; }
    // The files to attach, from the shared open dialog ("Add files", any file,
    // several at once, each must exist); empty when the user cancels.
    virtual QStringList ChooseAttachFiles(QWidget *parent);
};

// The shared open dialog of "Attach..." itself (what a host shows by default).
QStringList ChooseAttachFilesDialog(QWidget *parent);

} // namespace pv
