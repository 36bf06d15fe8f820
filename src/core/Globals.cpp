#include "core/Globals.h"

#include "BuildInfo.h"

QString ProductTitle()
{
    return QStringLiteral(PV_PRODUCT_TITLE);
}

QString IniPath = QStringLiteral("sticker.ini");
QString UserDataFolder;
QString CommonDataFolder;
QString DocumentsDataFolder;

bool OsShadowCapable = true;
bool OsLayerByHand = false;
