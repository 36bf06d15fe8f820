/*
 * Defines the program-wide path and platform values with their starting contents, and bundles the
 * four paths into a pv::AppPaths on request.
 */
#include "core/Globals.h"

#include "core/AppPaths.h"

#include "BuildInfo.h"

QString ProductTitle()
{
    return QStringLiteral(PV_PRODUCT_TITLE);
}

QString IniPath = QStringLiteral("sticker.ini");
QString UserDataFolder;
QString CommonDataFolder;
QString DocumentsDataFolder;

pv::AppPaths pv::AppPaths::Chosen()
{
    return {::IniPath, UserDataFolder, CommonDataFolder, DocumentsDataFolder};
}

bool OsShadowCapable = true;
bool OsLayerByHand = false;
