#pragma once
// Where the program keeps its files. Made once at start, when the data
// folders are chosen, and handed from there to whatever needs a folder.
#include <QString>

namespace pv {

struct AppPaths
{
    // sticker.ini: the configuration and the notes.
    QString IniPath;
    // Folders, each ending with '/'; empty before the data folders are chosen.
    QString UserData;  // the program's own data (closed notes, the keys)
    QString Cache;     // what can be made again
    QString Documents; // the user's files: attachments, received files, the address book

    // The folders chosen at start (ChooseDataFolders), read from where it
    // keeps them: the one place that reads them.
    static AppPaths Chosen();
};

} // namespace pv
