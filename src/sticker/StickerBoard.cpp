#include "sticker/StickerBoard.h"

#include "common/ConfirmDialog.h"
#include "common/ProgramCursor.h"
#include "core/Attachments.h"
#include "core/ClosedNotes.h"
#include "core/Collection.h"
#include "core/DateTime.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/NoteStoreWriter.h"
#include "core/StickerLayout.h"
#include "sticker/StickForm.h"
#include "sticker/StickerPictures.h"
#include "sticker/WindowEffects.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QtDebug>

#include <algorithm>

namespace pv {

QList<WelcomeNote> WelcomeNotes(const QString &title)
{
    return {
        {QCoreApplication::translate("pv::StickerBoard",
                                     "%1 Hot Keys:^^Ctrl+Alt+N - Create new note^^Ctrl+Alt+M - Open Manager window")
             .arg(title),
         180, true},
        {QCoreApplication::translate(
             "pv::StickerBoard", "Ostrega thanks you for choosing this product and hopes that %1 will become your "
                                 "effective assistant!")
             .arg(title),
         85, true},
        {QCoreApplication::translate("pv::StickerBoard",
                                     "%1 Manager will help you work with your notes more effectively...")
             .arg(title),
         5, false},
    };
}

StickerBoard::StickerBoard(TSettingsRec &settings, const AppPaths &paths, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_paths(paths)
{
    setObjectName(QStringLiteral("StickerBoard"));
}

StickerBoard::~StickerBoard()
{
    ReleaseAll();
}

void StickerBoard::ReleaseAll()
{
    const QList<TfrmStick *> remaining = m_stickers;
    m_stickers.clear();
    m_released = true;
    qDeleteAll(remaining);
}

// ---- Note store -----------------------------------------------------------------------

void StickerBoard::LoadNotes(const QString &storePath)
{
    BusyCursor busy;
    m_loading = true;
    const QList<StoredNote> notes = LoadNoteStore(storePath);
    // A native window is made with the application's icon, every size of it
    // sent to the X server, before it takes its own; the notes' own small
    // icon stands in meanwhile, a fifth of the work of loading many notes.
    const QIcon applicationIcon = QGuiApplication::windowIcon();
    QGuiApplication::setWindowIcon(StickerWindowIcon());
    const auto restoreIcon = qScopeGuard([&applicationIcon] { QGuiApplication::setWindowIcon(applicationIcon); });
    // Events run between notes, though not after every one, so the program
    // still answers. The notes are shown together once all are made: shown
    // as they were made, each pause painted the notes so far, most of them
    // soon covered by later ones (a third of the time hundreds of notes took).
    QList<QPointer<TfrmStick>> toShow;
    toShow.reserve(notes.size());
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (const StoredNote &n : notes) {
        TfrmStick *sticker = RestoreSticker(m_context, n, RestoreShowing::Later);
        if (sticker->VisibleStatus == 0)
            toShow.append(sticker);
        if (sinceEvents.hasExpired(LoadEventIntervalMs)) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    }
    // In store order, so they stack as they always did. One closed while
    // events ran is gone; one hidden to the tray meanwhile stays hidden.
    for (const QPointer<TfrmStick> &sticker : std::as_const(toShow)) {
        if (sticker && sticker->VisibleStatus == 0 && !sticker->isVisible())
            sticker->SetVisibleStatus(0);
    }
    m_loading = false;
    emit notesChanged();
    emit visibilityChanged();
    emit idle();
}

void StickerBoard::CreateWelcomeNotes()
{
    const QString created = DateTimeToStr(Now());
    for (const WelcomeNote &note : WelcomeNotes(ProductTitle())) {
        NoteRecord record;
        // The welcome texts mark their line breaks as the store does.
        record.Note = ExpandLineBreaks(note.text);
        record.Created = created;
        record.ColorIndex = note.colorIndex;
        record.AlphaBlend = note.alphaBlend;
        RestoreSticker(m_context, record);
    }
    emit visibilityChanged();
}

QList<QPointer<TfrmStick>> StickerBoard::StickerSnapshot() const
{
    QList<QPointer<TfrmStick>> snapshot;
    snapshot.reserve(m_stickers.size());
    for (TfrmStick *sticker : m_stickers)
        snapshot.append(sticker);
    return snapshot;
}

bool StickerBoard::SaveNotes(bool closeAll)
{
    if (m_saving || !m_writer)
        return false;
    m_saving = true;

    // Taken once: a setting changed or a sticker made while events run
    // below does not change this save.
    const bool autoSave = m_settings.AutoSave;
    const QList<QPointer<TfrmStick>> snapshot = autoSave ? StickerSnapshot() : QList<QPointer<TfrmStick>>();
    QList<StoredNote> notes;
    notes.reserve(snapshot.size());
    for (const QPointer<TfrmStick> &sticker : snapshot) {
        // A sticker destroyed while events ran is left out; the groups stay
        // consecutive and wincount matches them.
        if (!sticker)
            continue;
        notes.append(sticker->Record());
        QCoreApplication::processEvents();
    }

    // Through the writer: a background write still running finishes first,
    // and one that comes later cannot put older notes back.
    const NoteStoreWriteResult result = m_writer->WriteNow(notes, autoSave);
    const bool saved = result.ok;
    if (saved && autoSave)
        emit notesSaved(notes);
    if (saved && closeAll && autoSave) {
        // Each only asks for its removal; the list shrinks later, as they are destroyed.
        for (const QPointer<TfrmStick> &sticker : snapshot) {
            if (sticker)
                sticker->close();
        }
    }
    m_saving = false;

    if (!saved)
        emit saveFailed(result.error);
    emit idle();
    return saved;
}

QList<StoredNote> StickerBoard::StoreSnapshot() const
{
    QList<StoredNote> notes;
    notes.reserve(m_stickers.size());
    for (const TfrmStick *sticker : m_stickers) {
        StoredNote note = sticker->Record();
        // Typing not yet confirmed with Enter is kept too: a crash must not take it.
        if (sticker->EditState == 1 && sticker->Memo1 && sticker->Memo1->isVisible()) {
            const QString draft = sticker->Memo1->Text();
            if (draft != UneditedMarker)
                note.Note = draft;
        }
        notes.append(note);
    }
    return notes;
}

// ---- All stickers at once ------------------------------------------------------------

int StickerBoard::ShownCount() const
{
    return int(std::count_if(m_stickers.cbegin(), m_stickers.cend(),
                             [](const TfrmStick *sticker) { return sticker->isVisible(); }));
}

int StickerBoard::HiddenCount() const
{
    return int(m_stickers.size()) - ShownCount();
}

QString StickerBoard::TrayHint() const
{
    return BuildTrayHint(ProductTitle(), ShownCount(), HiddenCount(), m_closing);
}

void StickerBoard::StickersChanged()
{
    if (m_released)
        return;
    emit notesTouched();
    emit visibilityChanged();
    emit notesChanged();
}

void StickerBoard::StickerVisibilityChanged(TfrmStick *sticker)
{
    // The hint only: the manager refreshes where its own commands and the
    // alarm tick call for it, and keeps its selection there.
    (void)sticker;
    emit notesTouched();
    if (!m_loading && !m_bulkVisibility)
        emit visibilityChanged();
}

QList<StickerView> StickerBoard::StickerViews() const
{
    // Every arrangement puts stickers in place and unrolled first, so each
    // counts with the size and close button of the full picture.
    const QSize full = StickerPictures::instance().original(StickerPicture::FullBody).size();
    QList<StickerView> views;
    views.reserve(m_stickers.size());
    for (const TfrmStick *s : m_stickers) {
        StickerView view;
        view.shown = s->isVisible();
        view.width = full.width();
        view.height = full.height();
        view.closeButtonLeft = ArrangeCaptionButtonLefts(full.width(), s->btnClose->width(), s->btnSlide->width(),
                                                         s->btnTop->width(), s->btnRoll->width())
                                   .close;
        views.append(view);
    }
    return views;
}

void StickerBoard::ShowHiddenNotes()
{
    const QScopedValueRollback bulk(m_bulkVisibility, true);
    for (const QPointer<TfrmStick> &sticker : StickerSnapshot()) {
        if (!sticker || sticker->isVisible())
            continue;
        sticker->SetPosStatus(1);
        sticker->SetFormStatus(1);
        sticker->SetVisibleStatus(0);
    }
    emit visibilityChanged();
    emit notesChanged();
    emit notesRaised();
}

void StickerBoard::HideAllNotes()
{
    const QScopedValueRollback bulk(m_bulkVisibility, true);
    for (const QPointer<TfrmStick> &sticker : StickerSnapshot()) {
        // One destroyed while events ran is simply gone.
        if (!sticker || !sticker->isVisible())
            continue;
        sticker->hide();
        // Already hidden: no zoom towards the tray.
        sticker->SetVisibleStatus(1);
        QCoreApplication::processEvents();
    }
    emit visibilityChanged();
    emit notesChanged();
}

void StickerBoard::CloseAllNotes()
{
    ConfirmAnswer answer = ConfirmAnswer::Yes;
    bool dontAskAgain = false;
    if (m_settings.CloseAllNotesConfirm) {
        const bool questionOpen = OpenConfirmation() != nullptr;
        if (AskConfirmation(tr("Close all notes! Are you sure?"), dontAskAgain))
            answer = ConfirmAnswer::Yes;
        else
            answer = questionOpen ? ConfirmAnswer::NotShown : ConfirmAnswer::No;
    }
    const CloseAllDecision decision = DecideCloseAll(m_settings.CloseAllNotesConfirm, answer, dontAskAgain);
    if (!decision.closeNotes)
        return;
    if (decision.newConfirmSetting) {
        QString error;
        if (!WriteConfigurationKey(QStringLiteral("CloseAllNotesConfirm"), *decision.newConfirmSetting, &error)) {
            emit errorRaised(error);
            return;
        }
    }

    // Each sticker runs its own close logic and may refuse; the others still close.
    const QList<QPointer<TfrmStick>> snapshot = StickerSnapshot();
    for (int i : CloseAllOrder(int(snapshot.size()))) {
        if (snapshot[i])
            snapshot[i]->close();
    }
    if (decision.newConfirmSetting)
        m_settings.CloseAllNotesConfirm = *decision.newConfirmSetting;
    emit visibilityChanged();
    emit notesChanged();
}

void StickerBoard::ShowNextNote(TfrmStick *sticker)
{
    const int next = NextNoteIndex(StickerViews(), int(m_stickers.indexOf(sticker)));
    if (next < 0)
        return;
    TfrmStick *target = m_stickers[next];
    target->raise();
    target->activateWindow();
}

void StickerBoard::HideNoteToTray(TfrmStick *sticker)
{
    if (!sticker || !sticker->isVisible())
        return;
    const QRect from = sticker->geometry();
    sticker->hide();
    DrawAnimatedRects(from, QRect(TrayPoint(ScreenSize()), QSize(0, 0)));
    StickersChanged();
}

void StickerBoard::ArrangeNotes(Arrangement arrange)
{
    const QList<QPointer<TfrmStick>> snapshot = StickerSnapshot();
    const Placements placed = arrange(ScreenSize(), StickerViews());
    for (qsizetype i = 0; i < snapshot.size() && i < placed.size(); ++i) {
        TfrmStick *sticker = snapshot[i];
        if (!sticker || !placed[i])
            continue;
        sticker->SetPosStatus(1);
        sticker->SetFormStatus(1);
        sticker->move(*placed[i]);
        sticker->raise();
    }
    emit notesRaised();
}

void StickerBoard::CascadeNotes()
{
    ArrangeNotes(&pv::CascadeNotes);
}

void StickerBoard::TileTopAndBottom()
{
    ArrangeNotes(&pv::TileTopAndBottom);
}

void StickerBoard::TileSideBySide()
{
    ArrangeNotes(&pv::TileSideBySide);
}

TfrmStick *StickerBoard::FindStickerByID(const QString &id) const
{
    for (TfrmStick *sticker : m_stickers) {
        if (sticker->ID == id)
            return sticker;
    }
    return nullptr;
}

// ---- Closed notes ----------------------------------------------------------------------

ClosedNotes &StickerBoard::ClosedNoteStore()
{
    // The data folders are chosen at start; before that there is no folder
    // (an empty one keeps nothing), never one relative to the working folder.
    const QString folder = m_paths.UserData.isEmpty() ? QString() : m_paths.UserData + QStringLiteral("closed");
    if (!m_closedNotes || m_closedNotes->Folder() != folder)
        m_closedNotes = std::make_unique<ClosedNotes>(folder);
    return *m_closedNotes;
}

bool StickerBoard::HasClosedNotes()
{
    return !ClosedNoteStore().List().isEmpty();
}

bool StickerBoard::KeepClosedNote(const NoteRecord &note, const QString &attachmentFolder)
{
    // With AutoSave off nothing of a note outlives the run, closed or not.
    if (!m_settings.AutoSave)
        return false;
    QString error;
    if (ClosedNoteStore().Keep(note, attachmentFolder, QDateTime::currentDateTimeUtc(), &error))
        return true;
    if (!error.isEmpty())
        qWarning().noquote() << "The closed note could not be kept:" << error;
    return false;
}

TfrmStick *StickerBoard::RestoreClosedNote(const QString &entry)
{
    if (m_closing)
        return nullptr;
    ClosedNotes &closed = ClosedNoteStore();
    const QList<ClosedNote> &list = closed.List();
    if (list.isEmpty())
        return nullptr;
    const QString wanted = entry.isEmpty() ? list.first().Entry : entry;
    // An ID is taken while an open note has it or a folder of that name holds
    // someone's attachments.
    const auto taken = [this](const QString &id) {
        if (FindStickerByID(id))
            return true;
        const QString folder = AttachmentFolder(id);
        return !folder.isEmpty() && (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink());
    };
    QString error;
    std::optional<NoteRecord> note = closed.Restore(wanted, taken, &AttachmentFolder, &error);
    if (!note) {
        emit errorRaised(tr("The closed note could not be restored: %1").arg(error));
        RefreshManager();
        return nullptr;
    }
    // Brought back to be seen, even when it was hidden when it was closed.
    note->VisibleStatus = 0;
    TfrmStick *sticker = RestoreSticker(m_context, *note);
    if (sticker) {
        sticker->raise();
        sticker->activateWindow();
    }
    StickersChanged();
    return sticker;
}

void StickerBoard::FillRecentlyClosedMenu(QMenu *menu)
{
    menu->clear();
    // A menu of every note closed within a month would outgrow the screen;
    // the older ones come back through "Restore Closed Note" in turn.
    constexpr qsizetype MaxMenuItems = 30;
    const QList<ClosedNote> &list = ClosedNoteStore().List();
    for (const ClosedNote &note : list.first(std::min(list.size(), MaxMenuItems))) {
        QAction *action = menu->addAction(ClosedNoteCaption(note));
        const QString entry = note.Entry;
        connect(action, &QAction::triggered, this, [this, entry] { RestoreClosedNote(entry); });
    }
    if (list.isEmpty())
        menu->addAction(QStringLiteral("(none)"))->setEnabled(false);
}

// ---- Host services ---------------------------------------------------------------------

void StickerBoard::StopSound()
{
    if (m_released)
        return;
    emit soundStopRequested();
}

bool StickerBoard::WriteConfigurationKey(const QString &key, bool value, QString *error)
{
    const QMutexLocker lock(&IniFile::WriteMutex());
    IniFile ini(m_paths.IniPath);
    ini.WriteBool(ConfigurationSection, key, value);
    return ini.Save(error);
}

void StickerBoard::WriteConfigurationBool(const QString &key, bool value)
{
    QString error;
    if (!WriteConfigurationKey(key, value, &error))
        emit errorRaised(error);
}

} // namespace pv
