#pragma once
// The program's data folders, from the XDG locations:
//   UserDataFolder      = $XDG_DATA_HOME (default ~/.local/share) + "/<title> Files/"
//   CommonDataFolder    = $XDG_CACHE_HOME (default ~/.cache)     + "/<title> Files/"
//   DocumentsDataFolder = the documents folder                  + "/<title> Files/"
// and IniPath = UserDataFolder + the bare name IniPath holds (sticker.ini).
#include <QString>

// Fills the folder globals of Globals.h and IniPath, creating missing
// folders. A folder that cannot be created is not reported: later file
// operations in it fail in their own places.
void ChooseDataFolders();

namespace pv {
// The base locations ChooseDataFolders uses, without the product folder.
// An XDG variable that is empty or not an absolute path is ignored, as the
// XDG base directory rules say.
QString DataHomeLocation();
QString CacheHomeLocation();
QString ConfigHomeLocation();
// $XDG_DOCUMENTS_DIR when set, else the user-dirs entry, else ~/Documents.
QString DocumentsLocation();
} // namespace pv
