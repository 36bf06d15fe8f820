#pragma once
// The set of open sticker windows and what is done to all of them: loading
// and saving the note store, the welcome notes of the first run, Show Hidden,
// Hide All, Close All, Next Note, the arrangements, the notes the user closed.
// It is the host of every sticker it makes. It knows neither the tray nor the
// manager nor the store keeper: it says what changed through its signals and
// the program around it connects them.
#include "core/AppPaths.h"
#include "core/Configuration.h"
#include "core/NoteStore.h"
#include "sticker/StickerContext.h"
#include "sticker/StickerHost.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QMenu;
class TfrmStick;

namespace pv {

class ClosedNotes;
class NoteStoreWriter;
struct StickerView;

// One welcome note of the first run.
struct WelcomeNote
{
    QString text; // stored form: "^^" for line breaks
    int colorIndex = 0;
    bool alphaBlend = true;
};
// The three welcome notes, in the order they are made.
QList<WelcomeNote> WelcomeNotes(const QString &title);

class StickerBoard : public QObject, public StickerHost
{
    Q_OBJECT
public:
    // The settings stay the caller's; the board reads and changes them in
    // place. So do the paths, filled in once the data folders are chosen.
    StickerBoard(TSettingsRec &settings, const AppPaths &paths, QObject *parent = nullptr);
    ~StickerBoard() override;

    // The context every sticker of the board is made with: the board as the
    // host, the openers of other windows, the shadow decided at start.
    StickerContext &Context() { return m_context; }
    // Where the program keeps its files.
    const AppPaths &Paths() const { return m_paths; }

    // ---- Note store -------------------------------------------------------------
    // Makes a sticker of every stored note of the file, in stored order.
    void LoadNotes(const QString &storePath);
    // The three welcome notes of the very first run.
    void CreateWelcomeNotes();
    // Where SaveNotes writes; the caller owns it.
    void SetStoreWriter(NoteStoreWriter *writer) { m_writer = writer; }
    // Writes every open sticker into the store (only wincount = 0 when
    // AutoSave is off), letting events run after each one. With closeAll, a
    // successful save then closes every sticker (not with AutoSave off). A
    // failed write is announced (saveFailed), closes nothing, leaves the
    // previous store complete on disk and returns false; so does a save
    // asked for while another one runs.
    bool SaveNotes(bool closeAll);
    // What a restart would show now: every listed sticker's record, with the
    // text being typed in an open editor.
    QList<StoredNote> StoreSnapshot() const;
    bool IsLoading() const { return m_loading; }
    bool IsSaving() const { return m_saving; }

    // ---- All stickers at once ---------------------------------------------------
    // How many listed stickers are shown and how many hidden.
    int ShownCount() const;
    int HiddenCount() const;
    // The tray hint for the stickers now open (the title and the counts).
    QString TrayHint() const;
    void ShowHiddenNotes();
    void HideAllNotes();
    // Asks first when CloseAllNotesConfirm is on; each sticker still runs its
    // own close logic and may refuse.
    void CloseAllNotes();
    // Brings the next shown sticker after this one to the top.
    void ShowNextNote(TfrmStick *sticker) override;
    void CascadeNotes();
    void TileTopAndBottom();
    void TileSideBySide();
    // The first listed sticker with exactly this ID, or null.
    TfrmStick *FindStickerByID(const QString &id) const;
    // Something outside the board changed what is shown (the manager hid a
    // note): the tray hint follows.
    void AnnounceVisibility() { emit visibilityChanged(); }

    // ---- Closed notes -----------------------------------------------------------
    // The notes the user closed lately (UserDataFolder + "closed/"), kept
    // with their attachments so they can be brought back.
    ClosedNotes &ClosedNoteStore();
    bool HasClosedNotes();
    // Brings a kept note back (the newest for an empty entry) as a shown
    // sticker with its files; null when there is none or it failed (the
    // error is announced).
    TfrmStick *RestoreClosedNote(const QString &entry = QString());
    // Fills a "Recently Closed" menu with the kept notes, newest first.
    void FillRecentlyClosedMenu(QMenu *menu);

    // ---- The program's end ------------------------------------------------------
    // The program is shutting down: stickers close without their questions.
    void SetClosing(bool closing) { m_closing = closing; }
    // Deletes the stickers still open, in list order. They no longer
    // announce anything or stop sounds on their way out.
    void ReleaseAll();

    // ---- What the stickers need of their host -----------------------------------
    TSettingsRec &StickerSettings() override { return m_settings; }
    QList<TfrmStick *> &StickerList() override { return m_stickers; }
    void StickersChanged() override;
    void StickerVisibilityChanged(TfrmStick *sticker) override;
    void RefreshManager() override { emit notesChanged(); }
    void HideNoteToTray(TfrmStick *sticker) override;
    bool IsClosing() const override { return m_closing; }
    void StopSound() override;
    void WriteConfigurationBool(const QString &key, bool value) override;
    bool KeepClosedNote(const NoteRecord &note, const QString &attachmentFolder) override;

signals:
    // The notes or their states changed: a list of them is out of date.
    void notesChanged();
    // How many notes are shown or hidden may have changed (the tray hint).
    void visibilityChanged();
    // Something a restart would show may have changed (the saving as the user goes).
    void notesTouched();
    // These notes are now on disk (a save with AutoSave on).
    void notesSaved(const QList<pv::StoredNote> &notes);
    // Notes were brought forward by a command; a window that keeps above
    // them (the manager) comes back on top.
    void notesRaised();
    // A load or save ended: what waited for it may run.
    void idle();
    // A failure the user is to be told of.
    void errorRaised(const QString &message);
    // The store could not be written.
    void saveFailed(const QString &message);
    // A sticker asks for the sound playing to stop.
    void soundStopRequested();

private:
    // The collection operations' view of the listed stickers.
    QList<StickerView> StickerViews() const;
    QList<QPointer<TfrmStick>> StickerSnapshot() const;
    using Arrangement = QList<std::optional<QPoint>> (*)(QSize, const QList<StickerView> &);
    void ArrangeNotes(Arrangement arrange);
    // Writes one boolean Configuration key; false (with the message) on failure.
    bool WriteConfigurationKey(const QString &key, bool value, QString *error);

    TSettingsRec &m_settings;
    const AppPaths &m_paths;
    // Every open sticker, in creation order; the list does not own them.
    QList<TfrmStick *> m_stickers;
    StickerContext m_context{*this};
    NoteStoreWriter *m_writer = nullptr;
    std::unique_ptr<ClosedNotes> m_closedNotes;
    bool m_loading = false;
    bool m_saving = false;
    bool m_closing = false;
    // Show Hidden and Hide All announce once, after their loop.
    bool m_bulkVisibility = false;
    // Set while the stickers still open at exit are deleted.
    bool m_released = false;
    // While loading, events run at most this often (milliseconds).
    static constexpr int LoadEventIntervalMs = 50;
};

} // namespace pv
