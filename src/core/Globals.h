#pragma once
// Program-wide values shared by every subsystem. They are set once, before
// the main form exists (the OS flags) or while it starts (the folders), and
// read everywhere else.
#include <QString>

// Product title: captions, tray hint, folder names, balloon titles.
QString ProductTitle();

// Path of sticker.ini. Starts as the bare name; start-up puts UserDataFolder in front.
extern QString IniPath;
// Folders, each ending with '/': empty until start-up fills them.
extern QString UserDataFolder;
extern QString CommonDataFolder;
extern QString DocumentsDataFolder;

// Always true and false on Linux; tests may flip them to reach the other branches.
extern bool OsShadowCapable;
extern bool OsLayerByHand;
