/*
 * Moves the settings between a TSettingsRec and the Configuration section of an IniFile, and
 * builds note fonts within the limits the program accepts. Both a new record and ReadConfiguration
 * make their font through NoteFont, which registers the substitute families first, so missing font
 * keys give the same font as a fresh record. Values are brought into range on reading only;
 * WriteConfiguration stores what the record holds, apart from a font that has no point size.
 * Reader and writer share one set of key names.
 */
#include "core/Configuration.h"

#include "core/Colour.h"
#include "core/IniFile.h"
#include "core/Utils.h"


// Sets the members whose defaults need a conversion; the plain ones have their initializers in the
// class. Style code 0 and the default size go through the same limits as values from the file.
TSettingsRec::TSettingsRec()
    : HotKey(TextToShortCut(pv::DefaultHotKeyText)),
      ManagerHotKey(TextToShortCut(pv::DefaultManagerHotKeyText)),
      Font(pv::NoteFont(pv::DefaultFontName, 0, pv::DefaultFontSize)),
      FontColor(pv::ToQColor(pv::DefaultFontColor))
{
}

namespace pv {

namespace {

// Key names as they stand in the file. Changing one orphans the value in existing files, and the
// setting then reads as its default.
const QString kHotKey = QStringLiteral("HotKey");
const QString kManagerHotKey = QStringLiteral("ManagerHotKey");
const QString kFontName = QStringLiteral("FontName");
const QString kFontStyle = QStringLiteral("FontStyle");
const QString kFontSize = QStringLiteral("FontSize");
const QString kFontColor = QStringLiteral("FontColor");
const QString kAutoSave = QStringLiteral("AutoSave");
const QString kTransparent = QStringLiteral("Transparent");
const QString kTransparentValue = QStringLiteral("TransparentValue");
const QString kMultiColor = QStringLiteral("MultiColor");
const QString kShadow = QStringLiteral("Shadow");
const QString kDefaultWAV = QStringLiteral("DefaultWAV");
const QString kExitProc = QStringLiteral("ExitProc");
const QString kCloseAllNotesConfirm = QStringLiteral("CloseAllNotesConfirm");
const QString kCloseNoteWithAlarm = QStringLiteral("CloseNoteWithAlarm");
const QString kCloseNoteWithAttach = QStringLiteral("CloseNoteWithAttach");
const QString kNetworkEnabled = QStringLiteral("NetworkEnabled");
const QString kIncomingConnections = QStringLiteral("IncomingConnections");
const QString kAllowAttachments = QStringLiteral("AllowAttachments");
const QString kMaxFileSize = QStringLiteral("MaxFileSize");
const QString kFilesCount = QStringLiteral("FilesCount");
const QString kDefaultPort = QStringLiteral("DefaultPort");
const QString kListenAddress = QStringLiteral("ListenAddress");
const QString kExchangeUnencrypted = QStringLiteral("ExchangeUnencrypted");

QString CleanFontName(const QString &name)
{
    // The cut comes before the trim, so a blank left at the end by the cut goes too. A name of
    // blanks only becomes the default family.
    QString clean = name.left(MaxFontNameLength).trimmed();
    return clean.isEmpty() ? DefaultFontName : clean;
}

int CleanFontSize(int size)
{
    // Too small counts as unusable, too large only as excessive: 0 or -3 gives 10, 1 stays 1, and
    // 200 gives 72.
    if (size < MinFontSize)
        return DefaultFontSize;
    return qMin(size, MaxFontSize);
}

int NonNegativeOrDefault(int value, int defaultValue, int maximum)
{
    // Zero is kept as a real value. For FilesCount, -1 gives 10, 0 stays 0 and 20000 gives 9999.
    if (value < 0)
        return defaultValue;
    return qMin(value, maximum);
}

} // namespace

QFont NoteFont(const QString &name, int styleCode, int pointSize)
{
    // Has to come before the font is used, so that even the first note finds a look-alike when its
    // family is not installed.
    InstallFontSubstitutions();
    QFont font(CleanFontName(name));
    font.setPointSize(CleanFontSize(pointSize));
    SetFontStyles(font, StyleFromIndex(styleCode));
    return font;
}

// Overwrites every member except RunAtStartup. The defaults passed here repeat those of
// TSettingsRec, so change both together; otherwise a missing key would give another value than a
// fresh record has.
void ReadConfiguration(const IniFile &ini, TSettingsRec &s)
{
    const QString &c = ConfigurationSection;
    s.HotKey = TextToShortCut(ini.ReadString(c, kHotKey, DefaultHotKeyText));
    s.ManagerHotKey = TextToShortCut(ini.ReadString(c, kManagerHotKey, DefaultManagerHotKeyText));

    // The font parts are read one by one but applied together, because NoteFont cleans the name
    // and the size and sets the style in one place.
    const QString fontName = ini.ReadString(c, kFontName, DefaultFontName);
    const int fontStyle = ini.ReadInteger(c, kFontStyle, 0);
    const int fontSize = ini.ReadInteger(c, kFontSize, DefaultFontSize);
    const int fontColor = ini.ReadInteger(c, kFontColor, int(DefaultFontColor));
    s.Font = NoteFont(fontName, fontStyle, fontSize);
    // Only a plain 24-bit colour is converted: -1 or 16777216 falls back to the default.
    s.FontColor = ToQColor(fontColor >= 0 && fontColor <= 0xFFFFFF ? TColor(fontColor) : DefaultFontColor);

    s.AutoSave = ini.ReadBool(c, kAutoSave, true);
    s.Transparent = ini.ReadBool(c, kTransparent, true);
    // A stored 20 becomes 100 and 400 becomes 255; a missing key gives 220.
    s.TransparentValue = qBound(MinTransparentValue, ini.ReadInteger(c, kTransparentValue, DefaultTransparentValue),
                                MaxTransparentValue);
    s.MultiColor = ini.ReadBool(c, kMultiColor, true);
    s.Shadow = ini.ReadBool(c, kShadow, false);
    s.DefaultWAV = ini.ReadString(c, kDefaultWAV, QString());
    s.ExitProc = ini.ReadBool(c, kExitProc, true);
    s.CloseAllNotesConfirm = ini.ReadBool(c, kCloseAllNotesConfirm, true);
    s.CloseNoteWithAlarm = ini.ReadBool(c, kCloseNoteWithAlarm, true);
    s.CloseNoteWithAttach = ini.ReadBool(c, kCloseNoteWithAttach, true);
    s.NetworkEnabled = ini.ReadBool(c, kNetworkEnabled, false);
    s.IncomingConnections = ini.ReadBool(c, kIncomingConnections, false);
    s.AllowAttachments = ini.ReadBool(c, kAllowAttachments, false);
    // The upper limit of 2097151 kilobytes is 2147482624 bytes, just inside a signed 32-bit
    // number.
    s.MaxFileSize = NonNegativeOrDefault(ini.ReadInteger(c, kMaxFileSize, DefaultMaxFileSize), DefaultMaxFileSize,
                                         MaxMaxFileSize);
    s.FilesCount = NonNegativeOrDefault(ini.ReadInteger(c, kFilesCount, DefaultFilesCount), DefaultFilesCount,
                                        MaxFilesCount);
    // The port is kept to its low 16 bits: 70000 is port 4464.
    s.DefaultPort = quint16(ini.ReadInteger(c, kDefaultPort, DefaultPortNumber) & 0xFFFF);
    // Trimmed so that a value of blanks only counts as empty, which selects the default address.
    s.ListenAddress = ini.ReadString(c, kListenAddress, QString()).trimmed();
    s.ExchangeUnencrypted = ini.ReadBool(c, kExchangeUnencrypted, true);
}

void WriteConfiguration(IniFile &ini, const TSettingsRec &s)
{
    const QString &c = ConfigurationSection;
    ini.WriteString(c, kHotKey, ShortCutToText(s.HotKey));
    ini.WriteString(c, kManagerHotKey, ShortCutToText(s.ManagerHotKey));
    // QFont returns the family that was asked for, not the substitute on screen, so the user's
    // choice survives on a machine without that font.
    ini.WriteString(c, kFontName, s.Font.family());
    ini.WriteInteger(c, kFontStyle, IndexFromStyle(s.Font));
    // QFont reports -1 as the point size of a font set in pixels. The file holds points, so the
    // default is stored then.
    ini.WriteInteger(c, kFontSize, s.Font.pointSize() > 0 ? s.Font.pointSize() : DefaultFontSize);
    ini.WriteInteger(c, kFontColor, int(FromQColor(s.FontColor)));
    ini.WriteBool(c, kAutoSave, s.AutoSave);
    ini.WriteBool(c, kTransparent, s.Transparent);
    ini.WriteInteger(c, kTransparentValue, s.TransparentValue);
    ini.WriteBool(c, kMultiColor, s.MultiColor);
    ini.WriteBool(c, kShadow, s.Shadow);
    ini.WriteString(c, kDefaultWAV, s.DefaultWAV);
    ini.WriteBool(c, kExitProc, s.ExitProc);
    ini.WriteBool(c, kCloseAllNotesConfirm, s.CloseAllNotesConfirm);
    ini.WriteBool(c, kCloseNoteWithAlarm, s.CloseNoteWithAlarm);
    ini.WriteBool(c, kCloseNoteWithAttach, s.CloseNoteWithAttach);
    ini.WriteBool(c, kNetworkEnabled, s.NetworkEnabled);
    ini.WriteBool(c, kIncomingConnections, s.IncomingConnections);
    ini.WriteBool(c, kAllowAttachments, s.AllowAttachments);
    ini.WriteInteger(c, kMaxFileSize, s.MaxFileSize);
    ini.WriteInteger(c, kFilesCount, s.FilesCount);
    ini.WriteInteger(c, kDefaultPort, s.DefaultPort);
    // Written once it was turned off, so a file that never had it stays as it was.
    if (!s.ExchangeUnencrypted || ini.ValueExists(c, kExchangeUnencrypted))
        ini.WriteBool(c, kExchangeUnencrypted, s.ExchangeUnencrypted);
    // ListenAddress is only ever set by hand (a machine with several
    // interfaces, two copies on one machine): it stays as the user wrote it.
}

void InstallFontSubstitutions()
{
    // Qt keeps one substitution table for the whole application and insertSubstitutions adds to
    // it, so one registration is enough. NoteFont calls this for each font, and later calls return
    // at once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Look-alikes first, then the desktop's ordinary sans serif faces.
    QFont::insertSubstitutions(DefaultFontName, {QStringLiteral("Comic Neue"), QStringLiteral("Comic Relief"),
                                                 QStringLiteral("Chilanka"), QStringLiteral("Purisa"),
                                                 QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans"),
                                                         QStringLiteral("Nimbus Sans"), QStringLiteral("Arial")});
    QFont::insertSubstitutions(QStringLiteral("Small Fonts"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")});
}

} // namespace pv
