/*
 * Ties an attachments window to one sticker through a set of callbacks. AttachLinkFor copies the
 * colours, hue and folder once, while names, view style and stay-on-top are looked up on the
 * sticker at each call. InstallAttachmentsWindow puts that link behind the openers.
 */
#include "attach/AttachWiring.h"

#include "core/Attachments.h"
#include "sticker/StickForm.h"

namespace pv {

AttachStickerLink AttachLinkFor(TfrmStick *sticker)
{
    // Every callback checks that the sticker still exists.
    QPointer<TfrmStick> self(sticker);
    AttachStickerLink link;
    link.Window = sticker;
    link.Scheme = sticker->MC;
    link.ButtonHue = sticker->ButtonHue;
    link.Folder = AttachmentFolder(sticker->ID);
    link.Names = [self]() -> QStringList * {
        if (!self)
            return nullptr;
        if (!self->AttachmentNames)
            self->AttachmentNames = QStringList();
        // Points into the sticker's own list, so fetch it anew for each use; a kept pointer would
        // dangle once the sticker is destroyed.
        return &*self->AttachmentNames;
    };
    link.NamesChanged = [self] {
        if (self)
            self->UpdateAttachIcon();
    };
    link.ViewStyle = [self] { return self ? int(self->AttachViewStyle) : int(AttachViewStyle::List); };
    link.SetViewStyle = [self](int style) {
        if (self)
            self->AttachViewStyle = quint8(style);
    };
    link.Send = [self] {
        if (self)
            self->SendSticker();
    };
    link.Closed = [self] {
        if (!self)
            return;
        // The window frees itself on closing, so the sticker must drop its pointer here.
        self->AttachWindow = nullptr;
        if (self->imgclipup)
            self->imgclipup->hide();
        self->UpdateAttachIcon();
    };
    link.StayOnTop = [self] { return self && self->StayOnTop(); };
    link.SetStayOnTop = [self](bool on) {
        if (self)
            self->SetStayOnTop(on);
    };
    return link;
}

void InstallAttachmentsWindow(StickerWindowOpeners &openers, AttachWindowServices services)
{
    // Captures the services by value, because the opener runs long after this call has returned.
    openers.OpenAttachments = [services](TfrmStick *sticker) -> QWidget * {
        return OpenAttachWindow(AttachLinkFor(sticker), services);
    };
    openers.AttachmentAdded = [](QWidget *window, const QString &file) {
        if (auto *attach = qobject_cast<TfrmAttach *>(window))
            attach->AddFileRow(file);
    };
}

} // namespace pv
