#include "sticker/StickerHost.h"

#include "core/Globals.h"
#include "core/IniFile.h"
#include "sticker/StickForm.h"

#include <QFileDialog>

namespace pv {

namespace {
StickerHost *g_host = nullptr;
} // namespace

void StandaloneStickerHost::HideNoteToTray(TfrmStick *sticker)
{
    if (sticker && sticker->isVisible()) {
        sticker->hide();
        StickersChanged();
    }
}

void StandaloneStickerHost::WriteConfigurationBool(const QString &key, bool value)
{
    IniFile ini(IniPath);
    ini.WriteBool(ConfigurationSection, key, value);
    ini.Save();
}

QStringList StickerHost::ChooseAttachFiles(QWidget *parent)
{
    // "*" rather than "*.*": on Linux many files have no extension.
    return QFileDialog::getOpenFileNames(parent, AttachDialogTitle, QString(), AttachDialogFilter);
}

QStringList StandaloneStickerHost::ChooseAttachFiles(QWidget *parent)
{
    return AttachFiles ? AttachFiles() : StickerHost::ChooseAttachFiles(parent);
}

StandaloneStickerHost &StandaloneHost()
{
    static StandaloneStickerHost host;
    return host;
}

StickerHost &Host()
{
    return g_host ? *g_host : StandaloneHost();
}

void SetStickerHost(StickerHost *host)
{
    g_host = host;
}

} // namespace pv
