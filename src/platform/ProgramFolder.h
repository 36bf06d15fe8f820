#pragma once
// The program's own data folder: the help pages and notify.wav.
// In a build tree they sit beside the executable; an installed program finds
// them in <prefix>/share/pinvale, reached from <prefix>/bin.
#include <QString>

namespace pv {

// The data folder for an executable living in `executableDir`: the installed
// folder when it exists there, else `executableDir` itself. Always a clean
// absolute path when `executableDir` is absolute.
QString ProgramDataFolderFor(const QString &executableDir);

// The running program's data folder, or the folder set with SetProgramDataFolder.
QString ProgramDataFolder();
// Points the program at another data folder (tests); empty restores the default.
void SetProgramDataFolder(const QString &folder);

// A file or folder inside the program's data folder.
QString ProgramDataPath(const QString &name);

} // namespace pv
