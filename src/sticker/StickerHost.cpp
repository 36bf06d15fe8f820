#include "sticker/StickerHost.h"

#include "common/Dialogs.h"

namespace pv {

QStringList ChooseAttachFilesDialog(QWidget *parent)
{
    // "*" rather than "*.*": on Linux many files have no extension.
    return ChooseOpenFiles(parent, AttachDialogTitle, AttachDialogFilter);
}

QStringList StickerHost::ChooseAttachFiles(QWidget *parent)
{
    return ChooseAttachFilesDialog(parent);
}

} // namespace pv
