// The Configuration section: defaults, values out of range, and the written
// file read back unchanged.
#include "core/Colour.h"
#include "core/Configuration.h"
#include "core/IniFile.h"
#include "core/Utils.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The temporary folder starts without a file. A test that calls Read before writing anything
// therefore sees what a missing file gives.
class ConfigurationFile : public ::testing::Test
{
protected:
    QString Path() const { return m_dir.filePath(QStringLiteral("sticker.ini")); }

    // Replaces the whole file. The closing of the file at the end of the function flushes the
    // text, so a Read right after it sees everything.
    void WriteText(const QByteArray &text)
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    TSettingsRec Read()
    {
        TSettingsRec settings;
        // Anything already there must be replaced by what the file says.
        settings.AutoSave = false;
        // Neither value is the default (AutoSave is on and the port 6090), so a reader that
        // skipped missing keys would leave them behind and fail the test of the defaults.
        settings.DefaultPort = 1;
        // A new IniFile for each call reads what is on disk at that moment, not what an earlier
        // object holds in memory.
        const IniFile ini(Path());
        pv::ReadConfiguration(ini, settings);
        return settings;
    }

    QTemporaryDir m_dir;
};

TEST_F(ConfigurationFile, MissingFileGivesEveryDefault)
{
    const TSettingsRec s = Read();
    EXPECT_EQ(ShortCutToText(s.HotKey), "Ctrl+Alt+N");
    EXPECT_EQ(ShortCutToText(s.ManagerHotKey), "Ctrl+Alt+M");
    EXPECT_EQ(s.Font.family(), "Comic Sans MS");
    EXPECT_EQ(s.Font.pointSize(), 10);
    EXPECT_FALSE(s.Font.bold());
    EXPECT_FALSE(s.Font.italic());
    EXPECT_EQ(s.FontColor, QColor(73, 0, 130));
    EXPECT_TRUE(s.AutoSave);
    EXPECT_TRUE(s.Transparent);
    EXPECT_EQ(s.TransparentValue, 220);
    EXPECT_TRUE(s.MultiColor);
    EXPECT_FALSE(s.Shadow);
    EXPECT_EQ(s.DefaultWAV, "");
    EXPECT_TRUE(s.ExitProc);
    EXPECT_TRUE(s.CloseAllNotesConfirm);
    EXPECT_TRUE(s.CloseNoteWithAlarm);
    EXPECT_TRUE(s.CloseNoteWithAttach);
    EXPECT_FALSE(s.NetworkEnabled);
    EXPECT_FALSE(s.IncomingConnections);
    EXPECT_FALSE(s.AllowAttachments);
    EXPECT_EQ(s.MaxFileSize, 500);
    EXPECT_EQ(s.FilesCount, 10);
    EXPECT_EQ(s.DefaultPort, 6090);
    EXPECT_FALSE(s.RunAtStartup);
}

// The defaults exist twice, in a fresh record and in what ReadConfiguration falls back to. This
// compares them for four fields, so a default changed in just one place is noticed there.
TEST_F(ConfigurationFile, DefaultRecordEqualsWhatAnEmptyFileReads)
{
    const TSettingsRec fresh;
    const TSettingsRec read = Read();
    EXPECT_EQ(fresh.HotKey, read.HotKey);
    EXPECT_EQ(fresh.Font, read.Font);
    EXPECT_EQ(fresh.FontColor, read.FontColor);
    EXPECT_EQ(fresh.DefaultPort, read.DefaultPort);
}

// One row of the table below. The name becomes part of the test name, so gtest accepts only
// letters, digits and underscores in it, and no name may occur twice.
struct ValueCase
{
    const char *name;
    const char *line; // one line of the Configuration section
    // Receives the settings read from a file that holds nothing but this line, so all other fields
    // are at their defaults.
    std::function<void(const TSettingsRec &)> check;
};

// Without this gtest would print a case as raw bytes; the ini line tells at once which input
// failed.
void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.line;
}

// Joins the file helpers of the fixture with the parameter, which lets TEST_P use WriteText and
// Read.
class ConfigurationValue : public ConfigurationFile, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(ConfigurationValue, ReadsAsDocumented)
{
    // The lines end in CR LF here and in a bare LF in the other tests, so both kinds of line end
    // are covered.
    WriteText(QByteArray("[Configuration]\r\n") + GetParam().line + "\r\n");
    GetParam().check(Read());
}

// Ports keep their low 16 bits: 70000 - 65536 = 4464, and -1 gives 65535. Most sizes and counts
// fall back to the default when negative and stop at the maximum when too large, but a number
// beyond 32 bits, like 99999999999, counts as unreadable and gives the default. Colours hold blue
// in the high byte, so 16711680 = 255 * 65536 is pure blue. A hot key that is present but empty or
// unreadable means none, not the default.
const ValueCase kValueCases[] = {
    {"PortTruncatedTo16Bits", "DefaultPort=70000", [](const TSettingsRec &s) { EXPECT_EQ(s.DefaultPort, 4464); }},
    {"PortMinusOne", "DefaultPort=-1", [](const TSettingsRec &s) { EXPECT_EQ(s.DefaultPort, 65535); }},
    {"PortHex", "DefaultPort=0x10", [](const TSettingsRec &s) { EXPECT_EQ(s.DefaultPort, 16); }},
    {"PortText", "DefaultPort=http", [](const TSettingsRec &s) { EXPECT_EQ(s.DefaultPort, 6090); }},
    {"ListenAddressMissing", "Other=1", [](const TSettingsRec &s) { EXPECT_EQ(s.ListenAddress, QString()); }},
    {"ExchangeUnencryptedByDefault", "Other=1", [](const TSettingsRec &s) { EXPECT_TRUE(s.ExchangeUnencrypted); }},
    {"ExchangeUnencryptedOff", "ExchangeUnencrypted=0",
     [](const TSettingsRec &s) { EXPECT_FALSE(s.ExchangeUnencrypted); }},
    {"ListenAddressSet", "ListenAddress= 127.0.0.2 ",
     [](const TSettingsRec &s) { EXPECT_EQ(s.ListenAddress, QStringLiteral("127.0.0.2")); }},
    {"FontStyleSevenIsRegular", "FontStyle=7",
     [](const TSettingsRec &s) {
         // 7 has both low bits set and still gives neither bold nor italic, so the number is a
         // choice from a list and not a set of flags.
         EXPECT_FALSE(s.Font.bold());
         EXPECT_FALSE(s.Font.italic());
     }},
    {"FontStyleThreeIsBoldItalic", "FontStyle=3",
     [](const TSettingsRec &s) {
         // 3 is bold and italic together; the write test further down uses 2 for bold.
         EXPECT_TRUE(s.Font.bold());
         EXPECT_TRUE(s.Font.italic());
     }},
    {"FontStyleNegative", "FontStyle=-2", [](const TSettingsRec &s) { EXPECT_FALSE(s.Font.bold()); }},
    {"FontSizeNegative", "FontSize=-12", [](const TSettingsRec &s) { EXPECT_EQ(s.Font.pointSize(), 10); }},
    {"FontSizeZero", "FontSize=0", [](const TSettingsRec &s) { EXPECT_EQ(s.Font.pointSize(), 10); }},
    {"FontSizeHuge", "FontSize=2000000000", [](const TSettingsRec &s) { EXPECT_EQ(s.Font.pointSize(), 72); }},
    {"FontSizeOverflow", "FontSize=99999999999", [](const TSettingsRec &s) { EXPECT_EQ(s.Font.pointSize(), 10); }},
    {"FontSizeKept", "FontSize=14", [](const TSettingsRec &s) { EXPECT_EQ(s.Font.pointSize(), 14); }},
    {"FontNameEmpty", "FontName=", [](const TSettingsRec &s) { EXPECT_EQ(s.Font.family(), "Comic Sans MS"); }},
    {"FontNameKept", "FontName=DejaVu Serif",
     [](const TSettingsRec &s) { EXPECT_EQ(s.Font.family(), "DejaVu Serif"); }},
    {"FontColorNegative", "FontColor=-16777201",
     [](const TSettingsRec &s) { EXPECT_EQ(s.FontColor, QColor(73, 0, 130)); }},
    {"FontColorBlueHigh", "FontColor=16711680", [](const TSettingsRec &s) { EXPECT_EQ(s.FontColor, QColor(0, 0, 255)); }},
    {"HotKeyUnparsable", "HotKey=Ctrl+Alt+Banana", [](const TSettingsRec &s) { EXPECT_TRUE(IsEmptyShortCut(s.HotKey)); }},
    {"HotKeyEmptyMeansNone", "HotKey=", [](const TSettingsRec &s) { EXPECT_TRUE(IsEmptyShortCut(s.HotKey)); }},
    {"HotKeyOther", "HotKey=Ctrl+Alt+K",
     [](const TSettingsRec &s) { EXPECT_EQ(s.HotKey, Qt::ControlModifier | Qt::AltModifier | Qt::Key_K); }},
    {"ManagerHotKeyModifierOnly", "ManagerHotKey=Ctrl+",
     [](const TSettingsRec &s) { EXPECT_TRUE(IsEmptyShortCut(s.ManagerHotKey)); }},
    {"TransparentValueTooLow", "TransparentValue=3",
     [](const TSettingsRec &s) { EXPECT_EQ(s.TransparentValue, pv::MinTransparentValue); }},
    {"TransparentValueTooHigh", "TransparentValue=4000", [](const TSettingsRec &s) { EXPECT_EQ(s.TransparentValue, 255); }},
    {"TransparentValueKept", "TransparentValue=150", [](const TSettingsRec &s) { EXPECT_EQ(s.TransparentValue, 150); }},
    {"MaxFileSizeNegative", "MaxFileSize=-1", [](const TSettingsRec &s) { EXPECT_EQ(s.MaxFileSize, 500); }},
    {"MaxFileSizeHuge", "MaxFileSize=2147483647",
     [](const TSettingsRec &s) { EXPECT_EQ(s.MaxFileSize, pv::MaxMaxFileSize); }},
    {"FilesCountNegative", "FilesCount=-7", [](const TSettingsRec &s) { EXPECT_EQ(s.FilesCount, 10); }},
    {"FilesCountHuge", "FilesCount=100000000", [](const TSettingsRec &s) { EXPECT_EQ(s.FilesCount, pv::MaxFilesCount); }},
    {"BoolAnyNonZeroIsTrue", "Shadow=7", [](const TSettingsRec &s) { EXPECT_TRUE(s.Shadow); }},
    {"BoolUnparsableIsDefault", "AutoSave=yes", [](const TSettingsRec &s) { EXPECT_TRUE(s.AutoSave); }},
    {"BoolZero", "ExitProc=0", [](const TSettingsRec &s) { EXPECT_FALSE(s.ExitProc); }},
    {"KeysMatchWithoutCase", "multicolor=0", [](const TSettingsRec &s) { EXPECT_FALSE(s.MultiColor); }},
};

// Names each test after its row, so a single one can be run by a filter such as *PortHex.
INSTANTIATE_TEST_SUITE_P(Table, ConfigurationValue, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<ValueCase> &info) { return std::string(info.param.name); });

TEST_F(ConfigurationFile, VeryLongFontNameIsCutAndDoesNotCrash)
{
    // The size comes after the long name to show that cutting the name does not disturb the
    // reading of the next key.
    WriteText("[Configuration]\nFontName=" + QByteArray(5000, 'F') + "\nFontSize=12\n");
    const TSettingsRec s = Read();
    EXPECT_EQ(s.Font.family(), QString(pv::MaxFontNameLength, QLatin1Char('F')));
    EXPECT_EQ(s.Font.pointSize(), 12);
}

TEST_F(ConfigurationFile, WrittenKeysComeInTheirOrderAndReadBackUnchanged)
{
    // Each value set here differs from its default. A key that was not written, or not read back,
    // would return as the default and fail the comparison at the end.
    TSettingsRec s;
    s.HotKey = Qt::ControlModifier | Qt::AltModifier | Qt::Key_K;
    s.ManagerHotKey = Qt::ShiftModifier | Qt::Key_F9;
    s.Font = pv::NoteFont(QStringLiteral("DejaVu Serif"), 2, 16);
    s.FontColor = QColor(1, 2, 3);
    s.AutoSave = false;
    s.Transparent = false;
    s.TransparentValue = 180;
    s.MultiColor = false;
    s.Shadow = true;
    s.DefaultWAV = QStringLiteral("/sounds/bell.wav");
    s.ExitProc = false;
    s.CloseAllNotesConfirm = false;
    s.CloseNoteWithAlarm = false;
    s.CloseNoteWithAttach = false;
    s.NetworkEnabled = true;
    s.IncomingConnections = true;
    s.AllowAttachments = true;
    s.MaxFileSize = 900;
    s.FilesCount = 3;
    s.DefaultPort = 7000;
    s.RunAtStartup = true;
    {
        // The inner block ends this object before the file is opened again, so the checks below
        // see only what Save put on disk.
        IniFile ini(Path());
        pv::WriteConfiguration(ini, s);
        ASSERT_TRUE(ini.Save());
    }
    const IniFile ini(Path());
    // The order is part of the check, so a key added to WriteConfiguration must be added here at
    // the same place. ListenAddress, ExchangeUnencrypted and RunAtStartup are missing from the
    // list because a save does not write them.
    EXPECT_EQ(ini.ReadSection(pv::ConfigurationSection),
              (QStringList{"HotKey", "ManagerHotKey", "FontName", "FontStyle", "FontSize", "FontColor", "AutoSave",
                           "Transparent", "TransparentValue", "MultiColor", "Shadow", "DefaultWAV", "ExitProc",
                           "CloseAllNotesConfirm", "CloseNoteWithAlarm", "CloseNoteWithAttach", "NetworkEnabled",
                           "IncomingConnections", "AllowAttachments", "MaxFileSize", "FilesCount", "DefaultPort"}));
    // The raw text is checked besides the values read back, since a matching mistake in writing
    // and reading would otherwise cancel out.
    EXPECT_EQ(ini.ReadString("Configuration", "HotKey", ""), "Ctrl+Alt+K");
    EXPECT_EQ(ini.ReadString("Configuration", "ManagerHotKey", ""), "Shift+F9");
    EXPECT_EQ(ini.ReadString("Configuration", "FontStyle", ""), "2");
    // Red sits in the lowest byte: 1 + 512 + 196608 = 197121.
    EXPECT_EQ(ini.ReadString("Configuration", "FontColor", ""), QString::number(1 + 2 * 256 + 3 * 65536));
    EXPECT_EQ(ini.ReadString("Configuration", "AutoSave", ""), "0");
    EXPECT_EQ(ini.ReadString("Configuration", "Shadow", ""), "1");

    const TSettingsRec r = Read();
    EXPECT_EQ(r.HotKey, s.HotKey);
    EXPECT_EQ(r.ManagerHotKey, s.ManagerHotKey);
    EXPECT_EQ(r.Font.family(), "DejaVu Serif");
    EXPECT_TRUE(r.Font.bold());
    EXPECT_EQ(r.Font.pointSize(), 16);
    EXPECT_EQ(r.FontColor, s.FontColor);
    EXPECT_EQ(r.AutoSave, s.AutoSave);
    EXPECT_EQ(r.Transparent, s.Transparent);
    EXPECT_EQ(r.TransparentValue, s.TransparentValue);
    EXPECT_EQ(r.MultiColor, s.MultiColor);
    EXPECT_EQ(r.Shadow, s.Shadow);
    EXPECT_EQ(r.DefaultWAV, s.DefaultWAV);
    EXPECT_EQ(r.ExitProc, s.ExitProc);
    EXPECT_EQ(r.CloseAllNotesConfirm, s.CloseAllNotesConfirm);
    EXPECT_EQ(r.CloseNoteWithAlarm, s.CloseNoteWithAlarm);
    EXPECT_EQ(r.CloseNoteWithAttach, s.CloseNoteWithAttach);
    EXPECT_EQ(r.NetworkEnabled, s.NetworkEnabled);
    EXPECT_EQ(r.IncomingConnections, s.IncomingConnections);
    EXPECT_EQ(r.AllowAttachments, s.AllowAttachments);
    EXPECT_EQ(r.MaxFileSize, s.MaxFileSize);
    EXPECT_EQ(r.FilesCount, s.FilesCount);
    EXPECT_EQ(r.DefaultPort, s.DefaultPort);
    // Starting with the desktop is not a key of the file.
    EXPECT_FALSE(r.RunAtStartup);
}

// The written style number has no place for underline, and the font does not fall back to its bold
// part either: bold with underline is written as 0, not 2.
TEST_F(ConfigurationFile, UnderlinedOrStruckFontIsWrittenAsStyleZero)
{
    TSettingsRec s;
    s.Font.setBold(true);
    s.Font.setUnderline(true);
    IniFile ini(Path());
    pv::WriteConfiguration(ini, s);
    // The value is read from the same object without a Save, so this checks what is in memory. The
    // default of -1 tells a missing key from a written 0.
    EXPECT_EQ(ini.ReadInteger("Configuration", "FontStyle", -1), 0);
}

TEST_F(ConfigurationFile, ListenAddressIsLeftAsTheUserWroteIt)
{
    // Written by hand: a save neither changes, removes nor adds it.
    WriteText("[Configuration]\nListenAddress=127.0.0.2\n");
    // Neither another address nor an empty one in the settings may reach the file. The second
    // round starts from the file that the first one saved.
    for (const QString &inMemory : {QStringLiteral("127.0.0.3"), QString()}) {
        TSettingsRec s;
        s.ListenAddress = inMemory;
        IniFile ini(Path());
        pv::WriteConfiguration(ini, s);
        ASSERT_TRUE(ini.Save());
        EXPECT_EQ(IniFile(Path()).ReadString(pv::ConfigurationSection, QStringLiteral("ListenAddress"), QString()),
                  QStringLiteral("127.0.0.2"));
    }

    // Now the key is missing, and the address held in memory must not create it.
    WriteText("[Configuration]\n");
    TSettingsRec s;
    s.ListenAddress = QStringLiteral("127.0.0.3");
    IniFile ini(Path());
    pv::WriteConfiguration(ini, s);
    ASSERT_TRUE(ini.Save());
    // Asks for the key itself, because ReadString with an empty default could not tell a missing
    // key from an empty one.
    EXPECT_FALSE(IniFile(Path()).ValueExists(pv::ConfigurationSection, QStringLiteral("ListenAddress")));
}

TEST_F(ConfigurationFile, OtherSectionsAndKeysSurviveAWrite)
{
    // wincount stands in the very section being written and Note0 in another one, so a write may
    // neither clear its own section nor drop the rest of the file.
    WriteText("[Configuration]\nwincount=3\n[Winlist]\nNote0=hello\n");
    {
        IniFile ini(Path());
        // Even a record with nothing but defaults is written, so the section really changes around
        // wincount.
        pv::WriteConfiguration(ini, TSettingsRec());
        ASSERT_TRUE(ini.Save());
    }
    const IniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("Configuration", "wincount", 0), 3);
    EXPECT_EQ(ini.ReadString("Winlist", "Note0", ""), "hello");
}

} // namespace
