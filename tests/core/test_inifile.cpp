/*
 * Exercises IniFile against real files on disk. Most tests write raw bytes or start from a missing
 * file, build a store on that path, query or change it, then call Save and check the result by
 * comparing the file's bytes or by opening a second store on the same path. The byte comparison
 * pins down layout and order, while the second store proves that what was saved can be parsed
 * again. The later tests cover hostile input, large stores and saves that must fail without
 * harming the existing file.
 */
#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// GoogleTest builds a new fixture object for each test and each parameter, so every case starts in
// an empty directory of its own, which QTemporaryDir removes afterwards.
class IniFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    QString path(const QString &name = QStringLiteral("sticker.ini")) const { return dir.filePath(name); }

    // Opening with WriteOnly truncates, so a second call with the same name replaces the content.
    // The QFile closes when the function returns, so the bytes are flushed before the caller
    // builds a store on the returned path. EXPECT is used because ASSERT cannot appear in a
    // function that returns a value.
    QString writeFile(const QByteArray &bytes, const QString &name = QStringLiteral("sticker.ini")) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }

    // Opens without text mode, so carriage returns would show up in a comparison. A file that
    // cannot be opened gives the same empty array as an empty file.
    QByteArray readFile(const QString &name = QStringLiteral("sticker.ini")) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(IniFileTest, MissingFileIsEmptyAndSavingNothingCreatesNoFile)
{
    IniFile ini(path());
    EXPECT_FALSE(ini.SectionExists("Configuration"));
    EXPECT_EQ(ini.ReadString("Configuration", "HotKey", "Ctrl+Alt+N"), "Ctrl+Alt+N");
    EXPECT_EQ(ini.ReadInteger("Configuration", "wincount", 0), 0);
    EXPECT_TRUE(ini.ReadBool("Configuration", "AutoSave", true));
    EXPECT_TRUE(ini.Save());
    // First-run detection looks for the file: reading must never create it.
    EXPECT_FALSE(QFile::exists(path()));
}

// For a value that should parse, the default differs from the expected number, so falling back
// cannot pass for success. For a value that should be rejected, both are 5.
struct IntegerCase
{
    const char *stored;
    int defaultValue;
    int expected;
};

class IniIntegerForms : public IniFileTest, public ::testing::WithParamInterface<IntegerCase>
{
};

TEST_P(IniIntegerForms, ReadsAsTheProfileFunctionsDo)
{
    const IntegerCase c = GetParam();
    IniFile ini(writeFile(QByteArray("[S]\nK=") + c.stored + "\n"));
    EXPECT_EQ(ini.ReadInteger("S", "K", c.defaultValue), c.expected) << "stored: '" << c.stored << "'";
}

// Hex may fill all 32 bits and is then taken as signed: 0xFFFFFFFF gives -1, while 0x100000000
// needs a 33rd bit and gives the default. Decimal must fit a signed int, so 2147483648 falls back
// although the same number of bits would hold it. The minimum is spelled -2147483647 - 1 because
// the literal 2147483648 does not itself fit an int. Full-width digits are included because
// QChar::isDigit accepts them.
INSTANTIATE_TEST_SUITE_P(
    ValueForms, IniIntegerForms,
    ::testing::Values(IntegerCase{"42", -1, 42}, IntegerCase{"   42   ", -1, 42}, IntegerCase{"-7", 0, -7},
                      IntegerCase{"+7", 0, 7}, IntegerCase{"0", 9, 0}, IntegerCase{"007", 0, 7},
                      IntegerCase{"0x1F", 0, 31}, IntegerCase{"0X1f", 0, 31}, IntegerCase{"$10", 0, 16},
                      IntegerCase{"0xFFFFFFFF", 0, -1}, IntegerCase{"0x7FFFFFFF", 0, 2147483647},
                      IntegerCase{"0x100000000", 5, 5}, IntegerCase{"2147483647", 0, 2147483647},
                      IntegerCase{"2147483648", 5, 5}, IntegerCase{"-2147483648", 0, -2147483647 - 1},
                      IntegerCase{"-2147483649", 5, 5}, IntegerCase{"99999999999999999999", 5, 5},
                      IntegerCase{"70000", 6090, 70000}, IntegerCase{"12abc", 5, 5}, IntegerCase{"1 2", 5, 5},
                      IntegerCase{"", 5, 5}, IntegerCase{"0x", 5, 5}, IntegerCase{"-", 5, 5},
                      IntegerCase{"1e3", 5, 5}, IntegerCase{"1.5", 5, 5}, IntegerCase{"0xG1", 5, 5},
                      IntegerCase{"\xef\xbc\x91\xef\xbc\x92", 5, 5} /* full-width digits */));

TEST_F(IniFileTest, BooleansAreTrueForAnyNonZeroNumber)
{
    // Each value is read with both defaults. A number must give the same answer twice, as "0x10"
    // does with true, while text such as "yes" or an empty value must return whichever default was
    // passed.
    const struct
    {
        const char *stored;
        bool whenDefaultFalse;
        bool whenDefaultTrue;
    } cases[] = {
        {"1", true, true},     {"0", false, false},  {"2", true, true},     {"-1", true, true},
        {"0x0", false, false}, {"0x10", true, true}, {"yes", false, true},  {"true", false, true},
        {"", false, true},     {" 0 ", false, false},
    };
    for (const auto &c : cases) {
        IniFile ini(writeFile(QByteArray("[S]\nB=") + c.stored + "\n"));
        EXPECT_EQ(ini.ReadBool("S", "B", false), c.whenDefaultFalse) << c.stored;
        EXPECT_EQ(ini.ReadBool("S", "B", true), c.whenDefaultTrue) << c.stored;
    }
    // Nothing is saved here: the values are read back from memory, which shows the stored form is
    // "1" or "0" and not a word.
    IniFile ini(path("other.ini"));
    ini.WriteBool("S", "On", true);
    ini.WriteBool("S", "Off", false);
    EXPECT_EQ(ini.ReadString("S", "On", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "Off", ""), "0");
}

TEST_F(IniFileTest, SectionsAndKeysMatchWithoutRegardToCase)
{
    // The umlauts check that case folding goes beyond ASCII, both for a section name and for a
    // key.
    IniFile ini(writeFile("[CoNfIgUrAtIoN]\nHotKEY=Ctrl+Alt+K\n[Ärger]\nÖl=1\n"));
    EXPECT_TRUE(ini.SectionExists("configuration"));
    EXPECT_TRUE(ini.ValueExists("CONFIGURATION", "hotkey"));
    EXPECT_EQ(ini.ReadString("Configuration", "HotKey", ""), "Ctrl+Alt+K");
    EXPECT_EQ(ini.ReadInteger("ärger", "öL", 0), 1);
    // Names must match whole: neither a longer key nor a shorter section name may match by prefix.
    EXPECT_FALSE(ini.ValueExists("Configuration", "HotKey2"));
    EXPECT_FALSE(ini.ValueExists("Config", "HotKey"));

    // A write in other letter case updates the existing key, keeping its spelling.
    ini.WriteString("configuration", "HOTKEY", "Ctrl+Alt+J");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(readFile(), QByteArray("[CoNfIgUrAtIoN]\nHotKEY=Ctrl+Alt+J\n[Ärger]\nÖl=1\n"));
}

TEST_F(IniFileTest, FirstMatchWinsForDuplicateKeysAndSections)
{
    IniFile ini(writeFile("[A]\nk=first\nK=second\n[B]\nx=1\n[a]\nk=third\nonlyhere=1\n"));
    EXPECT_EQ(ini.ReadString("A", "k", ""), "first");
    // The first section of a name answers, even for keys only a later one has.
    EXPECT_FALSE(ini.ValueExists("A", "onlyhere"));
    // Listing keeps both spellings as separate entries, although a lookup of either one reaches
    // only the first.
    EXPECT_EQ(ini.ReadSection("A"), QStringList({"k", "K"}));

    // The write asks for "K" but lands on the earlier "k" line, the one a read would return.
    // Updating the exact-case line instead would leave reads returning the old value.
    ini.WriteString("A", "K", "changed");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(readFile(), QByteArray("[A]\nk=changed\nK=second\n[B]\nx=1\n[a]\nk=third\nonlyhere=1\n"));

    // Erasing removes every section of that name.
    ini.EraseSection("a");
    EXPECT_FALSE(ini.SectionExists("A"));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(readFile(), QByteArray("[B]\nx=1\n"));
}

TEST_F(IniFileTest, LongValuesReadBackWholeUpToTheBoundOfADamagedFile)
{
    const qsizetype bound = IniFile::MaxLineBytes;
    const QString old = QString(2048, u'o') + QStringLiteral("tail"); // past the old 2,047 cut
    const QString exact(bound, u'x');
    const QString longer = QString(bound, u'y') + QStringLiteral("tail");
    // The bound counts UTF-8 bytes and never splits a character: "é" is two
    // bytes, an emoji four (a surrogate pair in memory).
    const QString twoByte = QString(bound - 1, u'z') + QStringLiteral("é");
    // Both strings come to one byte over the bound: bound - 1 + 2 and bound - 3 + 4. The last
    // character must be dropped whole, leaving bound - 1 and bound - 3 characters, not a broken
    // sequence filled up to the bound.
    const QString pair = QString(bound - 3, u'z') + QStringLiteral("\U0001F600");

    IniFile ini(path());
    ini.WriteString("Winlist", "Note0", old);
    ini.WriteString("Winlist", "Note1", exact);
    ini.WriteString("Winlist", "Note2", longer);
    ini.WriteString("Winlist", "Note3", twoByte);
    ini.WriteString("Winlist", "Note4", pair);
    ASSERT_TRUE(ini.Save());

    IniFile back(path());
    EXPECT_EQ(back.ReadString("Winlist", "Note0", ""), old);
    EXPECT_EQ(back.ReadString("Winlist", "Note1", ""), exact);
    EXPECT_EQ(back.ReadString("Winlist", "Note2", ""), QString(bound, u'y'));
    EXPECT_EQ(back.ReadString("Winlist", "Note3", ""), QString(bound - 1, u'z'));
    EXPECT_EQ(back.ReadString("Winlist", "Note4", ""), QString(bound - 3, u'z'));
    // Note2 is the third entry. Listing a section must apply the same cut as ReadString; the
    // letters are one byte each, so the character count equals the byte count.
    EXPECT_EQ(back.ReadSectionValues("Winlist").at(2).second.size(), bound);
    // The file itself keeps the whole value.
    EXPECT_TRUE(readFile().contains("ytail"));
}

TEST_F(IniFileTest, ToleratesOddLines)
{
    // Each line tries a different parsing rule: spaces around names and values are trimmed, text
    // after the closing bracket is ignored, and the value starts after the first equals sign, so
    // "equation" holds "a=b=c".
    const QByteArray text = "stray=before any section\n"
                            "   [ Spaced ]   trailing junk\n"
                            "  Key With Spaces   =   value with spaces   \n"
                            "equation=a=b=c\n"
                            "no equals sign here\n"
                            "; comment=not a key\n"
                            "=empty key\n"
                            "tab\t=\tvalue\t\n"
                            "[Unclosed\n"
                            "u=1\n"
                            "[]\n"
                            "nameless=2\n";
    IniFile ini(writeFile(text));
    EXPECT_TRUE(ini.SectionExists("Spaced"));
    EXPECT_EQ(ini.ReadString("Spaced", "Key With Spaces", ""), "value with spaces");
    EXPECT_EQ(ini.ReadString("spaced", "equation", ""), "a=b=c");
    EXPECT_EQ(ini.ReadString("Spaced", "tab", ""), "value");
    EXPECT_FALSE(ini.ValueExists("Spaced", "no equals sign here"));
    EXPECT_FALSE(ini.ValueExists("Spaced", "; comment"));
    // The line "=empty key" counts as a key with an empty name and is listed, while the comment
    // and the line without an equals sign are not.
    EXPECT_EQ(ini.ReadSection("Spaced"), QStringList({"Key With Spaces", "equation", "", "tab"}));
    EXPECT_EQ(ini.ReadInteger("Unclosed", "u", 0), 1);
    // "[]" opens a section whose name is empty, which is distinct from the area before the first
    // header.
    EXPECT_EQ(ini.ReadInteger("", "nameless", 0), 2);
    // Keys before the first header belong to no section.
    EXPECT_FALSE(ini.ValueExists("", "stray"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"Spaced", "Unclosed", ""}));

    // Saving an unchanged-but-touched store keeps every odd line.
    ini.WriteString("Spaced", "equation", "a=b=c");
    ini.WriteString("Spaced", "new", "n");
    ASSERT_TRUE(ini.Save());
    IniFile back(path());
    EXPECT_EQ(back.ReadString("Spaced", "new", ""), "n");
    const QByteArray saved = readFile();
    // The header comes back in plain form, without its padding and trailing junk, while the stray
    // line above it stays first.
    EXPECT_TRUE(saved.startsWith("stray=before any section\n[Spaced]\n"));
    EXPECT_TRUE(saved.contains("no equals sign here\n; comment=not a key\n"));
}

TEST_F(IniFileTest, ReadsCrLfAndBomAndWritesLf)
{
    // The byte order mark must be removed before parsing, or the first line would not start with a
    // bracket and its section would be lost.
    IniFile ini(writeFile("\xef\xbb\xbf[Configuration]\r\nFontName=Comic Sans MS\r\nFontSize=10\r\n\r\n[Winlist]\r\n"
                          "Note0=Grüße ^^ 你好\r\n"));
    EXPECT_EQ(ini.ReadString("Configuration", "FontName", ""), "Comic Sans MS");
    EXPECT_EQ(ini.ReadInteger("Configuration", "FontSize", 0), 10);
    EXPECT_EQ(ini.ReadString("Winlist", "Note0", ""), QString::fromUtf8("Grüße ^^ 你好"));
    ini.WriteInteger("Configuration", "FontSize", 12);
    ASSERT_TRUE(ini.Save());
    // One changed key rewrites all line endings, not just its own, and the byte order mark is
    // gone. The blank line between the sections survives.
    EXPECT_EQ(readFile(), QByteArray("[Configuration]\nFontName=Comic Sans MS\nFontSize=12\n\n[Winlist]\n"
                                     "Note0=Grüße ^^ 你好\n"));
}

TEST_F(IniFileTest, KeepsOrderAndAppendsNewKeysAndSections)
{
    // The writes jump between sections on purpose: position in the file must depend on the
    // section, not on the order of calls. "later" is written after section C exists and still ends
    // up under A.
    IniFile ini(writeFile("; top comment\n[B]\nz=1\na=2\n\n[A]\nm=3\n"));
    ini.WriteString("B", "new", "x");  // end of B, before the blank separator
    ini.WriteString("A", "m", "33");   // in place
    ini.WriteString("C", "c1", "y");   // new section at the end
    ini.WriteInteger("C", "c2", -5);
    ini.WriteString("A", "later", "z");
    ASSERT_TRUE(ini.Save());
    // The input had no blank line after A, so the one before [C] was added together with the new
    // section.
    EXPECT_EQ(readFile(), QByteArray("; top comment\n[B]\nz=1\na=2\nnew=x\n\n[A]\nm=33\nlater=z\n\n[C]\nc1=y\nc2=-5\n"));
}

TEST_F(IniFileTest, RewritingASectionIsStable)
{
    // Follows one full save cycle: load what is there, drop the old notes, write the current ones.
    // The ASSERT inside leaves only the lambda, not the test.
    auto saveStore = [&](int notes) {
        IniFile ini(path());
        ini.WriteString("Configuration", "HotKey", "Ctrl+Alt+N");
        ini.EraseSection("Winlist");
        ini.WriteInteger("Configuration", "wincount", notes);
        for (int i = 0; i < notes; ++i)
            ini.WriteString("Winlist", QStringLiteral("Note%1").arg(i), QStringLiteral("text %1").arg(i));
        ini.WriteString("frmManager", "Left", "10");
        ASSERT_TRUE(ini.Save());
    };
    // Two saves come before the snapshot because the first two layouts can differ. The first run
    // creates Winlist before frmManager; the second erases Winlist and appends it after
    // frmManager. From then on the order should stay fixed.
    saveStore(3);
    saveStore(3);
    const QByteArray once = readFile();
    saveStore(3);
    EXPECT_EQ(readFile(), once); // no blank lines pile up, nothing moves
    saveStore(1);
    IniFile ini(path());
    // Going from three notes to one must leave no Note1 or Note2 behind, which is what erasing the
    // section before writing achieves.
    EXPECT_EQ(ini.ReadSection("Winlist"), QStringList({"Note0"}));
    EXPECT_EQ(ini.ReadInteger("Configuration", "wincount", -1), 1);
}

TEST_F(IniFileTest, LineBreaksInAValueCannotForgeKeys)
{
    IniFile ini(path());
    // Written as it stands, this value would be parsed on the next load as a header and a key of
    // its own. The value is expected to end at the first line break.
    ini.WriteString("Winlist", "FromUser0", "From bob\n[Configuration]\nNetworkEnabled=1");
    ini.WriteString("Winlist", "RemoteIP0", "10.0.0.1\r\nNote0=forged");
    // Written after the forged text on purpose: the first match wins, so a forged Note0 line
    // higher up would hide this one.
    ini.WriteString("Winlist", "Note0", "real");
    ASSERT_TRUE(ini.Save());
    IniFile back(path());
    EXPECT_EQ(back.ReadString("Winlist", "FromUser0", ""), "From bob");
    EXPECT_EQ(back.ReadString("Winlist", "RemoteIP0", ""), "10.0.0.1");
    EXPECT_EQ(back.ReadString("Winlist", "Note0", ""), "real");
    EXPECT_FALSE(back.SectionExists("Configuration"));
}

TEST_F(IniFileTest, ReadSectionValuesAndDeleteKey)
{
    IniFile ini(writeFile("[Recipients]\nR0=host-a\nR1=10.0.0.7\nR0=dup\n"));
    const auto values = ini.ReadSectionValues("recipients");
    ASSERT_EQ(values.size(), 3);
    // Unlike a lookup, the listing returns duplicates too, in file order.
    EXPECT_EQ(values[0], std::make_pair(QString("R0"), QString("host-a")));
    EXPECT_EQ(values[1], std::make_pair(QString("R1"), QString("10.0.0.7")));
    EXPECT_EQ(values[2], std::make_pair(QString("R0"), QString("dup")));
    EXPECT_TRUE(ini.ReadSectionValues("Missing").isEmpty());

    ini.DeleteKey("Recipients", "r0");
    // Both R0 lines must go. Deleting only the first would bring "dup" to the surface as the new
    // value.
    EXPECT_FALSE(ini.ValueExists("Recipients", "R0"));
    EXPECT_EQ(ini.ReadString("Recipients", "R1", ""), "10.0.0.7");
    ini.WriteString("Recipients", "R0", "again");
    // The deleted key does not get its old place back; it is appended after R1.
    EXPECT_EQ(ini.ReadSection("Recipients"), QStringList({"R1", "R0"}));
}

TEST_F(IniFileTest, BadInputNeitherCrashesNorHangs)
{
    // Random bytes, including NULs and invalid UTF-8.
    QByteArray garbage(256 * 1024, '\0');
    // The global generator is seeded by the system, so every run tries different bytes.
    auto *rng = QRandomGenerator::global();
    for (char &c : garbage)
        c = char(rng->bounded(256));
    {
        IniFile ini(writeFile(garbage, "garbage.ini"));
        (void)ini.ReadSections();
        EXPECT_EQ(ini.ReadInteger("Configuration", "wincount", 7), 7);
        // A key added to a damaged file must still be found after saving and loading, whatever
        // bytes come before it.
        ini.WriteString("Configuration", "wincount", "0");
        EXPECT_TRUE(ini.Save());
        IniFile back(path("garbage.ini"));
        EXPECT_EQ(back.ReadInteger("Configuration", "wincount", 7), 0);
    }
    // NUL bytes inside a value are kept as characters.
    {
        // The length is passed explicitly because the plain constructor would stop at the first
        // NUL. It covers the 15 bytes written out plus the literal's own terminator.
        IniFile ini(writeFile(QByteArray("[S]\nk=a\0b\nn=5\0\n", 16), "nul.ini"));
        EXPECT_EQ(ini.ReadString("S", "k", "").size(), 3);
        // The value is "5" followed by a NUL, which is not a clean number, so the default is
        // returned.
        EXPECT_EQ(ini.ReadInteger("S", "n", -1), -1);
    }
    // A 10 MB line with and without an equals sign.
    {
        QByteArray big = "[S]\nbig=";
        big += QByteArray(10 * 1024 * 1024, 'v');
        big += "\n" + QByteArray(10 * 1024 * 1024, 'w') + "\nafter=1\n";
        IniFile ini(writeFile(big, "big.ini"));
        EXPECT_EQ(ini.ReadString("S", "big", "").size(), IniFile::MaxLineBytes);
        // Finding this key shows that the parser picks up again at the right line after cutting
        // one huge line and skipping another.
        EXPECT_EQ(ini.ReadInteger("S", "after", 0), 1);
    }
    // Only newlines, only brackets, a file that is a folder.
    {
        IniFile a(writeFile(QByteArray(100000, '\n'), "newlines.ini"));
        EXPECT_TRUE(a.ReadSections().isEmpty());
        IniFile b(writeFile(QByteArray(100000, '['), "brackets.ini"));
        // The whole file is one header line that never closes, so it must give one section, not
        // one per bracket.
        EXPECT_EQ(b.ReadSections().size(), 1);
        QDir(dir.path()).mkdir("folder.ini");
        // A folder cannot be read as a file, and the store is then expected to behave as an empty
        // one.
        IniFile c(path("folder.ini"));
        EXPECT_TRUE(c.ReadSections().isEmpty());
    }
}

TEST_F(IniFileTest, ManyNotesRoundTrip)
{
    // A store of 1,000 notes, about 25,000 lines.
    {
        IniFile ini(path());
        ini.WriteInteger("Configuration", "wincount", 1000);
        for (int i = 0; i < 1000; ++i) {
            // The value joins the note number and the key name, as in Note7=7Note, so a mix-up
            // between notes or between keys would show.
            const QString n = QString::number(i);
            for (const char *key : {"Note", "FormStatus", "PosStatus", "VisibleStatus", "Left", "Top", "Created",
                                    "ColorIndex", "ID", "AlphaBlend", "AlarmEnabled", "PlaySound", "SoundFile",
                                    "ScreenCenter", "BlinkIcon", "AlarmTime", "ExpiredTime", "NoticeCount",
                                    "ExpIndex", "RemoteIP", "FromUser", "Extra1", "Extra2", "Extra3", "Extra4"})
                ini.WriteString("Winlist", QLatin1String(key) + n, n + QLatin1String(key));
        }
        ASSERT_TRUE(ini.Save());
    }
    IniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("Configuration", "wincount", 0), 1000);
    for (int i = 0; i < 1000; ++i) {
        const QString n = QString::number(i);
        ASSERT_EQ(ini.ReadString("Winlist", "note" + n, ""), n + "Note");
        ASSERT_EQ(ini.ReadString("WINLIST", "Extra4" + n, ""), n + "Extra4");
    }
    // 25 keys for each of 1,000 notes, so none was lost or merged.
    EXPECT_EQ(ini.ReadSection("Winlist").size(), 25000);
}

TEST_F(IniFileTest, SaveFailsWhenTheFolderIsAFile)
{
    writeFile("not a folder", "plain");
    // The path runs through an ordinary file, so no user can create the target, not even root, for
    // whom a permission-based test would not fail.
    const QString target = path("plain/sticker.ini");
    IniFile ini(target);
    ini.WriteString("Configuration", "HotKey", "Ctrl+Alt+N");
    QString error;
    EXPECT_FALSE(ini.Save(&error));
    EXPECT_EQ(error, "Unable to write to " + target);
    EXPECT_EQ(ini.ErrorString(), error);
    EXPECT_TRUE(ini.Modified()); // still holds the change for another try
}

TEST_F(IniFileTest, SaveFailsWhenTheFileIsAFolder)
{
    QDir(dir.path()).mkdir("sticker.ini");
    IniFile ini(path());
    ini.WriteString("S", "k", "v");
    QString error;
    EXPECT_FALSE(ini.Save(&error));
    EXPECT_EQ(error, "Unable to write to " + path());
    // A failed save must not replace or remove the folder that is in its way.
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(IniFileTest, FailedSaveLeavesTheOldFileIntact)
{
    const QByteArray old = "[Winlist]\nNote0=keep me\n";
    writeFile(old);
    IniFile ini(path());
    // Over 200,000 bytes in total, far above the limit set below, so the save cannot finish. Note0
    // is overwritten as well, which makes any damage to the old file visible.
    for (int i = 0; i < 2000; ++i)
        ini.WriteString("Winlist", QStringLiteral("Note%1").arg(i), QString(100, u'n'));

    // A file-size limit stops the write half way, also for root.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write returns an error that Save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString error;
    const bool ok = ini.Save(&error);
    // The limit applies to the whole process, so it is lifted before any check runs; the result
    // waits in a variable until then.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "Unable to write to " + path());
    EXPECT_EQ(readFile(), old);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"sticker.ini"}));

    // Without the limit the same store saves.
    EXPECT_TRUE(ini.Save());
    // Note1999 is the last key written, so reading it back from a new store shows that the file is
    // complete.
    EXPECT_EQ(IniFile(path()).ReadString("Winlist", "Note1999", ""), QString(100, u'n'));
}

} // namespace
