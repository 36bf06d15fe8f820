#pragma once
// The settings record, the alarm record a note is restored with, and the
// Configuration section of sticker.ini that holds the settings.
//
// Reading never fails: a missing key or one that does not parse takes its
// default, and values outside what the program can use are brought into
// range (the limits below). Writing puts every key back in the fixed order.
#include "core/DateTime.h"
#include "core/ShortCut.h"

#include <QColor>
#include <QFont>
#include <QString>

class IniFile;

// Every setting of the program; the main form holds the one in force and the
// settings dialog edits a copy.
struct TSettingsRec
{
    TShortCut HotKey;        // new note (hot key id 1)
    TShortCut ManagerHotKey; // manager window (hot key id 2)
    QFont Font;              // note font: family, bold/italic, size in points
    QColor FontColor;        // note text colour
    bool Transparent = true;
    int TransparentValue = 220; // alpha of translucent stickers
    QString DefaultWAV;
    bool RunAtStartup = false; // not in the file: the autostart entry says it
    bool Shadow = false;
    bool AutoSave = true;
    bool MultiColor = true;
    bool ExitProc = true;
    bool CloseAllNotesConfirm = true;
    bool CloseNoteWithAlarm = true;
    bool CloseNoteWithAttach = true;
    bool NetworkEnabled = false;
    bool IncomingConnections = false;
    bool AllowAttachments = false;
    quint16 DefaultPort = 6090;
    int MaxFileSize = 500; // kilobytes
    int FilesCount = 10;
    // Notes to and from computers that only speak the plain protocol
    // (older versions), never to or from a computer whose key is pinned.
    bool ExchangeUnencrypted = true;
    // Address the receiving server listens on; empty: LocalIP().
    QString ListenAddress;

    // All defaults, the note font included.
    TSettingsRec();
};

// The alarm part of a note (pv::NoteRecord's Alarm).
struct TAlarmRecord
{
    bool AlarmEnabled = false;
    TDateTime AlarmTime = 0;
    bool PlaySound = false;
    QString SoundFile;
    quint16 NoticeCount = 0;
    TDateTime ExpiredTime = 0;
    bool ScreenCenter = false;
    bool BlinkIcon = false;

    bool operator==(const TAlarmRecord &) const = default;
};

namespace pv {

inline const QString ConfigurationSection = QStringLiteral("Configuration");

inline const QString DefaultHotKeyText = QStringLiteral("Ctrl+Alt+N");
inline const QString DefaultManagerHotKeyText = QStringLiteral("Ctrl+Alt+M");
inline const QString DefaultFontName = QStringLiteral("Comic Sans MS");
inline constexpr int DefaultFontSize = 10;
inline constexpr quint32 DefaultFontColor = 8519753; // red 73, green 0, blue 130
inline constexpr int DefaultTransparentValue = 220;
inline constexpr int DefaultMaxFileSize = 500;
inline constexpr int DefaultFilesCount = 10;
inline constexpr int DefaultPortNumber = 6090;

// Limits applied when the file is read.
// FontSize below MinFontSize (zero, negative) reads as the default 10 points;
// above MaxFontSize as MaxFontSize: a sticker is 225 x 160 pixels.
inline constexpr int MinFontSize = 1;
inline constexpr int MaxFontSize = 72;
// Font names are cut to this length (real family names are far shorter);
// an empty name reads as the default.
inline constexpr int MaxFontNameLength = 127;
// TransparentValue is brought into the range the settings dialog offers, so
// a hand-edited file cannot make the notes invisible.
inline constexpr int MinTransparentValue = 100;
inline constexpr int MaxTransparentValue = 255;
// A negative MaxFileSize or FilesCount reads as its default; larger values
// are cut to these (MaxFileSize x 1024 then still fits 32 bits).
inline constexpr int MaxMaxFileSize = 2097151;
inline constexpr int MaxFilesCount = 9999;
// FontColor outside 0..0xFFFFFF (system colours of another platform) reads
// as the default.

// The note font from its stored parts, after the limits above.
QFont NoteFont(const QString &name, int styleCode, int pointSize);

// Reads every key of the Configuration section into `settings`, in the order
// the program reads them. RunAtStartup is left as it is.
void ReadConfiguration(const IniFile &ini, TSettingsRec &settings);
// Writes every key of the Configuration section (not RunAtStartup).
void WriteConfiguration(IniFile &ini, const TSettingsRec &settings);

// Families tried, in order, when a stored family is not installed: the
// classic note and label fonts map onto look-alikes of the Linux desktop.
void InstallFontSubstitutions();

} // namespace pv
