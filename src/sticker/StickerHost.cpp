#include "sticker/StickerHost.h"

#include <QFileDialog>

namespace pv {

QStringList ChooseAttachFilesDialog(QWidget *parent)
{
    // "*" rather than "*.*": on Linux many files have no extension.
    return QFileDialog::getOpenFileNames(parent, AttachDialogTitle, QString(), AttachDialogFilter);
}

QStringList StickerHost::ChooseAttachFiles(QWidget *parent)
{
    return ChooseAttachFilesDialog(parent);
}

} // namespace pv
