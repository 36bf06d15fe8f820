// Making sticker windows: a new note, or one restored from its record.
#include "sticker/StickForm.h"

#include "common/WindowUtils.h"
#include "core/Attachments.h"
#include "core/Globals.h"
#include "core/StickerLayout.h"
#include "core/Utils.h"
#include "sticker/StickerHost.h"
#include "sticker/WindowEffects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using pv::StickerPicture;
using pv::StickerPictures;


// ---- Making stickers --------------------------------------------------------------------

namespace {

// Pictures in the sticker's hue: body (when multi-colour) and buttons.
int ApplyHue(TfrmStick *sticker, int colorIndex, bool multiColor)
{
    if (multiColor) {
        sticker->SetBodyBitmap(StickerPictures::instance().recoloured(StickerPicture::FullBody, colorIndex));
        sticker->SetColorIndex(colorIndex);
    } else {
        sticker->SetColorIndex(0);
    }
    const int hue = pv::ButtonHue(colorIndex, multiColor);
    sticker->RecolourButtons(hue);
    return hue;
}

// Taken: an open sticker has it, or a folder of that name exists (it may
// hold the attachments of a note that is not open).
bool StickerIDTaken(const QList<TfrmStick *> &stickers, const QString &id)
{
    for (const TfrmStick *other : stickers)
        if (other->ID == id)
            return true;
    const QString folder = pv::AttachmentFolder(id);
    return !folder.isEmpty() && QFileInfo::exists(folder);
}

bool OpenStickerHasID(const QList<TfrmStick *> &stickers, const QString &id)
{
    for (const TfrmStick *other : stickers)
        if (other->ID == id)
            return true;
    return false;
}

// A note whose stored ID another open note already has gets the next free
// ID and its own copy of the shared folder's files, so closing either one
// never removes the other's attachments.
QString SplitSharedID(const QList<TfrmStick *> &stickers, const QString &id)
{
    const QString fresh = pv::FirstFreeStickerID(id, [&stickers](const QString &taken) {
        return StickerIDTaken(stickers, taken);
    });
    const QString from = pv::AttachmentFolder(id);
    const QString to = pv::AttachmentFolder(fresh);
    if (!from.isEmpty() && !to.isEmpty() && QFileInfo(from).isDir()) {
        QDir().mkpath(to);
        const QDir source(from);
        for (const QString &name : source.entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::copy(source.filePath(name), QDir(to).filePath(name));
    }
    return fresh;
}

} // namespace

TfrmStick *NewSticker(pv::StickerContext &context, QPoint origin)
{
    pv::StickerHost &host = context.Host;
    const TSettingsRec &settings = host.StickerSettings();
    auto *sticker = new TfrmStick(context);
    // Not over a note that already stands at the new note's place.
    QList<QPoint> shown;
    for (const TfrmStick *other : host.StickerList())
        if (other->isVisible())
            shown.append(other->pos());
    sticker->move(pv::NewStickerPlace(sticker->pos(), sticker->size(), pv::ScreenSize(), shown));
    sticker->SavedLeft = sticker->x();
    const QPoint place = sticker->pos();
    sticker->SetNote(QString());
    pv::DrawAnimatedRects(QRect(origin, QSize(0, 0)), sticker->geometry());
    ApplyHue(sticker, settings.MultiColor ? 5 * pv::Random(52) : 0, settings.MultiColor);
    if (sticker->ID.isEmpty())
        sticker->ID = pv::FirstFreeStickerID(pv::MakeStickerID(sticker->ColorIndex, Now()), [&host](const QString &id) {
            return StickerIDTaken(host.StickerList(), id);
        });
    sticker->move(place);
    sticker->SetVisibleStatus(0);
    sticker->activateWindow();
    host.StickerList().append(sticker);
    host.StickersChanged();
    return sticker;
}

TfrmStick *RestoreSticker(pv::StickerContext &context, const pv::NoteRecord &note, RestoreShowing showing)
{
    pv::StickerHost &host = context.Host;
    const TSettingsRec &settings = host.StickerSettings();
    auto *sticker = new TfrmStick(context);

    int hue = note.ColorIndex;
    if (settings.MultiColor && hue == -1)
        hue = pv::Random(255);
    ApplyHue(sticker, hue, settings.MultiColor);

    if (note.ID.isEmpty())
        sticker->ID = pv::FirstFreeStickerID(pv::MakeStickerID(sticker->ColorIndex, Now()), [&host](const QString &id) {
            return StickerIDTaken(host.StickerList(), id);
        });
    else
        sticker->ID = OpenStickerHasID(host.StickerList(), note.ID) ? SplitSharedID(host.StickerList(), note.ID) : note.ID;
    if (!note.RemoteIP.isEmpty())
        sticker->SetRemote(note.RemoteIP, note.FromUser);

    sticker->AttachmentNames = pv::FolderFileNames(pv::AttachmentFolder(sticker->ID));
    sticker->UpdateAttachIcon();

    // Stored states outside their value sets read as the ordinary ones.
    const int formStatus = note.FormStatus >= 0 && note.FormStatus <= 2 ? note.FormStatus : 1;
    const int posStatus = note.PosStatus == 2 ? 2 : 1;
    const int visibleStatus = note.VisibleStatus == 1 ? 1 : 0;
    sticker->SetFormStatus(formStatus);
    sticker->SetPosStatus(posStatus);

    sticker->SetNote(note.Note);
    sticker->SetMemoText(pv::UneditedMarker);
    sticker->SavedLeft = note.Left;

    const QSize screen = pv::ScreenSize();
    sticker->move(sticker->x(), pv::RestoredEdge(note.Top, screen.height(), sticker->height()));
    if (posStatus != 2)
        sticker->move(pv::RestoredEdge(note.Left, screen.width(), sticker->width()), sticker->y());

    sticker->HideNewNoteLabel();
    if (!note.Created.isEmpty()) {
        sticker->lblDateTime->setText(note.Created);
        sticker->lblDateTime->adjustSize();
    }
    sticker->setWindowTitle(sticker->lblDateTime->text());
    sticker->lblDateTime->show();

    sticker->SetAlphaBlend(note.AlphaBlend && !OsLayerByHand);
    sticker->SetAlarm(note.Alarm, note.ExpIndex);
    // Before the first showing: switching it later makes a new native window.
    sticker->SetStayOnTop(note.StayOnTop);

    if (visibleStatus == 1 || showing == RestoreShowing::Now)
        sticker->SetVisibleStatus(visibleStatus);
    host.StickerList().append(sticker);
    return sticker;
}
