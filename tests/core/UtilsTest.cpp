// Hexadecimal text, file sizes, folder removal, font-style codes and the
// shell hand-offs.
#include "core/Utils.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Checks small helpers for hexadecimal text, file sizes, folder deletion, font styles, mail links,
// desktop calls and tool tips. The pure conversions run over tables of input and expected output,
// and the file tests work in a temporary folder made for each test. For the desktop calls, a
// catcher object is registered as Qt's URL handler, so the addresses can be compared and no
// program starts.
struct HexCase {
    const char *text;
    QByteArray bytes;
};

class HexToBytesTest : public ::testing::TestWithParam<HexCase>
{
};

TEST_P(HexToBytesTest, DecodesPairs)
{
    const HexCase &c = GetParam();
    EXPECT_EQ(HexToBytes(QString::fromLatin1(c.text)), c.bytes) << c.text;
}

// Digits are read in pairs and one bad pair voids the whole result, so "414G" gives nothing
// although 41 is valid. An odd last digit is dropped after at least one pair, but a lone digit
// counts as a byte. Signs, blanks and the 0x prefix, which common number parsers accept, must be
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexToBytesTest,
    ::testing::Values(HexCase{"", QByteArray()},                       // fails at once
                      HexCase{"41", QByteArray("A")},
                      HexCase{"4142", QByteArray("AB")},
                      HexCase{"414", QByteArray("A")},                 // odd length: last digit ignored
                      HexCase{"41424", QByteArray("AB")},
                      HexCase{"A", QByteArray(1, '\x0a')},             // lone digit is a byte
                      HexCase{"f", QByteArray(1, '\x0f')},
                      HexCase{"4G41", QByteArray()},                   // bad first pair
                      HexCase{"41GG", QByteArray()},                   // no partial result
                      HexCase{"414G", QByteArray()},
                      HexCase{"G", QByteArray()},
                      HexCase{"ffFF00", QByteArray("\xff\xff\x00", 3)}, // either case
                      HexCase{" 41", QByteArray()},                    // no blanks
                      HexCase{"+4", QByteArray()},
                      HexCase{"-1", QByteArray()},
                      HexCase{"0x41", QByteArray()}));

// Byte arrays with a zero byte need their length given, or the text constructor would stop at the
// first zero.
TEST(BytesToHex, WritesUpperCasePairs)
{
    const struct {
        QByteArray bytes;
        const char *text;
    } cases[] = {
        {QByteArray(), ""},
        {QByteArray("\x00\x0a\xff", 3), "000AFF"},
        {QByteArray("alice"), "616C696365"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BytesToHex(c.bytes), QString::fromLatin1(c.text));
}

// Covers all 256 values, and so every pair of digits in both directions.
TEST(BytesToHex, RoundTripsEveryByteValue)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    EXPECT_EQ(HexToBytes(BytesToHex(all)), all);
}

TEST(FormatFileSize, UsesTheSizeTableWithEnglishSeparators)
{
    // A fixed locale keeps the expected texts independent of the system's settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // A unit gives way only above its limit: 1048576 is still "1,024.0 KB" and one byte more is
    // "1.0 MB". Kilobytes drop the fraction, so 2047 / 1024 shows as 1.0, while 1572864 / 1048576
    // keeps its 1.5. Gigabytes are the largest unit, so 2 TiB reads "2,048.0 GB".
    const struct {
        qint64 size;
        const char *text;
    } cases[] = {
        {0, "0 Bytes"},
        {-1, "-1 Bytes"},
        {1, "1 Bytes"},
        {1024, "1,024 Bytes"},
        {1025, "1.0 KB"},
        {1536, "1.0 KB"},                 // whole kilobytes only
        {2047, "1.0 KB"},
        {1048575, "1,023.0 KB"},
        {1048576, "1,024.0 KB"},
        {1048577, "1.0 MB"},
        {1572864, "1.5 MB"},
        {1073741824, "1,024.0 MB"},
        {1073741825, "1.0 GB"},
        {5LL * 1073741824 + 536870912, "5.5 GB"},
        {1099511627776LL * 2, "2,048.0 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFileSize(c.size, english), QString::fromLatin1(c.text)) << c.size;
}

// German swaps the two separators, so neither may be fixed in the code.
TEST(FormatFileSize, FollowsTheLocaleSeparators)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatFileSize(1572864, german), QStringLiteral("1,5 MB"));
    EXPECT_EQ(FormatFileSize(1048576, german), QStringLiteral("1.024,0 KB"));
}

TEST(FormatFileSize, KeepsGroupSeparatorsEvenWhenTheLocaleOmitsThem)
{
    QLocale english(QLocale::English, QLocale::UnitedStates);
    // This option would turn 1,024 into 1024 if the caller's locale were used unchanged.
    english.setNumberOptions(QLocale::OmitGroupSeparator);
    EXPECT_EQ(FormatFileSize(1024, english), QStringLiteral("1,024 Bytes"));
}

class FileTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString PathOf(const QString &name) const { return m_dir.filePath(name); }

    // A short write counts as failure too. The file is closed on return, so its size on disk is
    // final when a test looks at it.
    static bool WriteFile(const QString &path, const QByteArray &data)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }

    QTemporaryDir m_dir;
};

// 0 is a real size and only -1 means not found, so callers must not treat the two alike.
TEST_F(FileTest, FileSizeOfReportsBytesOrMinusOne)
{
    ASSERT_TRUE(WriteFile(PathOf("five"), "12345"));
    ASSERT_TRUE(WriteFile(PathOf("empty"), ""));
    EXPECT_EQ(FileSizeOf(PathOf("five")), 5);
    EXPECT_EQ(FileSizeOf(PathOf("empty")), 0);
    EXPECT_EQ(FileSizeOf(PathOf("missing")), -1);
    EXPECT_EQ(FileSizeOf(QString()), -1);
    EXPECT_EQ(FileSizeOf(m_dir.path()), 0); // a folder is found, without a size
}

TEST_F(FileTest, FileSizeOfResolvesRelativePaths)
{
    ASSERT_TRUE(WriteFile(PathOf("five"), "12345"));
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process. It is put back before the check, so later
    // tests do not start in a folder that has been deleted.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const qint64 size = FileSizeOf(QStringLiteral("five"));
    QDir::setCurrent(previous);
    EXPECT_EQ(size, 5);
}

TEST_F(FileTest, FileSizeOfGivesTheFullSizeOfFilesOverTwoGigabytes)
{
    // A sparse file: no disk space is used.
    QFile big(PathOf("big"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 3221225479 bytes, above the signed 32-bit limit of 2147483647; the extra 7 show that the
    // size is exact and not rounded.
    const qint64 size = 3LL * 1024 * 1024 * 1024 + 7;
    // Not every file system allows a file this large without writing it, so a refusal skips the
    // test rather than failing it.
    if (!big.resize(size))
        GTEST_SKIP() << "file system refuses a sparse 3 GiB file";
    big.close();
    EXPECT_EQ(FileSizeOf(big.fileName()), size);
    EXPECT_EQ(FormatFileSize(FileSizeOf(big.fileName()), QLocale(QLocale::English)),
              QStringLiteral("3.0 GB"));
}

// A hidden file and one without an extension are included because a listing by pattern or with
// default filters can miss them, and the folder could then not be removed.
TEST_F(FileTest, DeleteFolderRemovesFilesAndTheFolder)
{
    const QString folder = PathOf("sticker-1");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WriteFile(folder + "/a.txt", "a"));
    ASSERT_TRUE(WriteFile(folder + "/.hidden", "h"));
    ASSERT_TRUE(WriteFile(folder + "/no extension", "n"));
    EXPECT_TRUE(DeleteFolder(folder));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(FileTest, DeleteFolderAcceptsATrailingDelimiter)
{
    const QString folder = PathOf("sticker-2");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WriteFile(folder + "/a", "a"));
    EXPECT_TRUE(DeleteFolder(folder + "/"));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// A plain file is not a folder, so the call must fail and also leave that file in place.
TEST_F(FileTest, DeleteFolderOfMissingFolderIsFalse)
{
    EXPECT_FALSE(DeleteFolder(PathOf("nothing-here")));
    EXPECT_FALSE(DeleteFolder(QString()));
    ASSERT_TRUE(WriteFile(PathOf("plain-file"), "x"));
    EXPECT_FALSE(DeleteFolder(PathOf("plain-file")));
    EXPECT_TRUE(QFileInfo::exists(PathOf("plain-file")));
}

// Failure does not mean that nothing happened: the folder's own files are deleted first, then its
// removal fails because the sub-folder is still there. Nothing is restored.
TEST_F(FileTest, DeleteFolderLeavesSubFoldersAndReportsFailure)
{
    const QString folder = PathOf("sticker-3");
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    ASSERT_TRUE(WriteFile(folder + "/a.txt", "a"));
    ASSERT_TRUE(WriteFile(folder + "/sub/inner.txt", "i"));
    EXPECT_FALSE(DeleteFolder(folder));
    EXPECT_FALSE(QFileInfo::exists(folder + "/a.txt"));   // files are gone
    EXPECT_TRUE(QFileInfo::exists(folder + "/sub/inner.txt")); // the sub-folder is untouched
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(FileTest, DeleteFolderRemovesLinksWithoutFollowingThem)
{
    const QString outside = PathOf("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(WriteFile(outside + "/keep.txt", "keep"));
    const QString folder = PathOf("sticker-4");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", folder + "/file-link"));
    ASSERT_TRUE(QFile::link(outside, folder + "/folder-link"));
    // The target does not exist, so an existence check that follows links would say the same of
    // the link. It still has to be removed, or the folder is not empty.
    ASSERT_TRUE(QFile::link(PathOf("gone"), folder + "/dangling-link"));

    EXPECT_TRUE(DeleteFolder(folder));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Only the links may go; the file and folder they point to must survive.
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    EXPECT_TRUE(QFileInfo(outside).isDir());
}

// Deleting through the link would empty a folder elsewhere, so the path itself is checked before
// any file is touched.
TEST_F(FileTest, DeleteFolderRefusesAFolderPathThatIsALink)
{
    const QString target = PathOf("target");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(WriteFile(target + "/keep.txt", "keep"));
    ASSERT_TRUE(QFile::link(target, PathOf("link")));
    EXPECT_FALSE(DeleteFolder(PathOf("link")));
    // A trailing slash makes the system resolve the link to its target, so the check must not be
    // misled by it.
    EXPECT_FALSE(DeleteFolder(PathOf("link") + "/"));
    EXPECT_TRUE(QFileInfo::exists(target + "/keep.txt"));
}

TEST_F(FileTest, DeleteFolderStopsAtAFileThatCannotBeDeleted)
{
    // Root is not bound by folder permissions, so the deletion would succeed and the test would
    // prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root deletes from read-only folders";
    const QString folder = PathOf("sticker-5");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WriteFile(folder + "/a.txt", "a"));
    // On Unix, deleting a file needs write permission on its folder, not on the file, so this
    // blocks the deletion.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const bool deleted = DeleteFolder(folder);
    // Restored before the checks, so that the temporary folder can be cleaned up whatever their
    // outcome.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(QFileInfo::exists(folder + "/a.txt"));
}

// Italic adds 1 and bold adds 2, so both together are 3.
TEST(FontStyleCode, MapsBothWays)
{
    const struct {
        int code;
        TFontStyles style;
    } cases[] = {
        {0, {}},
        {1, TFontStyle::fsItalic},
        {2, TFontStyle::fsBold},
        {3, TFontStyle::fsBold | TFontStyle::fsItalic},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StyleFromIndex(c.code), c.style) << c.code;
        EXPECT_EQ(IndexFromStyle(c.style), c.code) << c.code;
    }
}

// The mapping is not reversible outside codes 0 to 3: unknown codes fall back to regular, and a
// set with underline or strikeout gives 0 even if it is bold too.
TEST(FontStyleCode, UnknownCodesAreRegularAndOtherSetsAreZero)
{
    for (int code : {-1, 4, 7, 255})
        EXPECT_EQ(StyleFromIndex(code), TFontStyles()) << code;
    const TFontStyles others[] = {
        TFontStyle::fsUnderline,
        TFontStyle::fsStrikeOut,
        TFontStyle::fsBold | TFontStyle::fsUnderline,
        TFontStyle::fsBold | TFontStyle::fsItalic | TFontStyle::fsUnderline,
        TFontStyle::fsItalic | TFontStyle::fsStrikeOut,
    };
    for (TFontStyles style : others)
        EXPECT_EQ(IndexFromStyle(style), 0) << style.toInt();
}

// Setting a style replaces the font's whole set rather than adding to it, which is why the
// underline set beforehand is gone.
TEST(FontStyleCode, ReadsAndWritesQFont)
{
    for (int code = 0; code <= 3; ++code) {
        QFont font(QStringLiteral("Sans"), 10);
        font.setUnderline(true); // not part of any code: cleared
        SetFontStyles(font, StyleFromIndex(code));
        EXPECT_FALSE(font.underline());
        EXPECT_EQ(IndexFromStyle(font), code);
    }
    QFont boldItalicUnderline;
    boldItalicUnderline.setBold(true);
    boldItalicUnderline.setItalic(true);
    boldItalicUnderline.setUnderline(true);
    // Bold and italic alone would be 3; the underline makes the set match no code, so the result
    // is 0 and not the nearest one.
    EXPECT_EQ(IndexFromStyle(boldItalicUnderline), 0);
    QFont struck;
    struck.setStrikeOut(true);
    EXPECT_EQ(IndexFromStyle(struck), 0);
}

TEST(MailTo, EncodesTheSubject)
{
    // Holds the characters that have a meaning of their own in a URL: blank, &, #, +, = and ?.
    const QString subject = QStringLiteral("Pinvale (version 1.0.0.0/6.1) bug report & more #1 +x=y?");
    const QUrl url = pv::MailToUrl(QStringLiteral("support@pinvale.example"), subject);
    const QString wire = url.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(wire.startsWith(QStringLiteral("mailto:support@pinvale.example?subject=")))
        << wire.toStdString();
    EXPECT_FALSE(wire.contains(QLatin1Char(' ')));
    EXPECT_EQ(wire.count(QLatin1Char('&')), 0); // the subject's '&' cannot start a new field
    EXPECT_EQ(wire.count(QLatin1Char('#')), 0);
    // Some mail programs read a bare plus sign as a blank, so it has to be percent-encoded.
    EXPECT_TRUE(wire.contains(QStringLiteral("%2B")));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
}

// The question mark in the address must stay part of the path. Otherwise the text after it would
// become a real cc field, and the mail would go to someone the caller did not name.
TEST(MailTo, AddressCannotAddFieldsOfItsOwn)
{
    const QUrl url = pv::MailToUrl(QStringLiteral("a@b.example?cc=evil@x.example"), QStringLiteral("s"));
    const QUrlQuery query(url);
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("cc")));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject")), QStringLiteral("s"));
    EXPECT_EQ(url.path(), QStringLiteral("a@b.example?cc=evil@x.example"));
}

// The letters and the dash outside ASCII must come back unchanged after being encoded and decoded.
TEST(MailTo, KeepsNonAsciiSubjects)
{
    const QString subject = QStringLiteral("Grüße – note");
    const QUrl url = pv::MailToUrl(QStringLiteral("a@b.example"), subject);
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
}

// Catches what the desktop would be asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Has to be a slot, because QDesktopServices calls the handler by its name, given as "Open" in
    // the fixture.
    void Open(const QUrl &url) { urls.append(url); }
};

class ShellTest : public ::testing::Test
{
protected:
    // Covers each scheme the tests use, including file for local paths. A scheme without a handler
    // would go to the real desktop.
    void SetUp() override
    {
        for (const char *scheme : {"mailto", "http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_catcher, "Open");
    }
    // Handlers apply to the whole process, so they are removed while m_catcher still exists and do
    // not reach into later tests.
    void TearDown() override
    {
        for (const char *scheme : {"mailto", "http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    UrlCatcher m_catcher;
};

TEST_F(ShellTest, OpenMailToHandsTheMailAddressToTheDesktop)
{
    OpenMailTo(QStringLiteral("support@pinvale.example"), QStringLiteral("Pinvale bug report"));
    // Fatal, because the next line reads the first element and the list could be empty.
    ASSERT_EQ(m_catcher.urls.size(), 1);
    EXPECT_EQ(m_catcher.urls[0].toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:support@pinvale.example?subject=Pinvale%20bug%20report"));
}

TEST_F(ShellTest, ShellOpenHandsWebAddressesAndFilesToTheDesktop)
{
    ShellOpen(QStringLiteral("https://pinvale.example/"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The blank in the name shows that a path is turned into a file URL and not parsed as a web
    // address.
    const QString file = dir.filePath(QStringLiteral("note with space.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ShellOpen(file);
    ShellOpen(dir.path());
    // One URL for each call, in call order, so the three checks below can go by index.
    ASSERT_EQ(m_catcher.urls.size(), 3);
    EXPECT_EQ(m_catcher.urls[0], QUrl(QStringLiteral("https://pinvale.example/")));
    EXPECT_EQ(m_catcher.urls[1], QUrl::fromLocalFile(file));
    EXPECT_EQ(m_catcher.urls[2], QUrl::fromLocalFile(dir.path()));
}

} // namespace

#include "UtilsTest.moc"

// Qt guesses whether a tool tip is markup, so names or notes that contain tags could be shown as
// formatted text. The tip must display the characters exactly as they were given.
TEST(PlainToolTip, ShowsTheTextAsItIsWhereQtWouldTakeItForMarkup)
{
    const QString cases[] = {
        "ann",           "ann & bob",        "a < b",          "<b>bold</b>",   "From <i>x</i>",
        "&lt;b&gt;",     "<img src=\"y\">",  "two\nlines",     "  spaced  out", "<p>line\n<b>two</b></p>",
    };
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        const QString tip = pv::PlainToolTip(text);
        // Text that Qt already treats as plain must come back unchanged, since escaping it would
        // make the escapes visible.
        if (!Qt::mightBeRichText(text)) {
            EXPECT_EQ(tip, text); // shown as plain text already
            continue;
        }
        // The other texts must become markup themselves, or Qt would not decode the escapes in
        // them.
        ASSERT_TRUE(Qt::mightBeRichText(tip));
        QTextDocument document;
        document.setHtml(tip);
        // Renders the tip as Qt would and compares what is visible. No-break spaces count as
        // blanks, so a tip may use them to keep spacing, but line breaks must survive.
        EXPECT_EQ(document.toPlainText().replace(QChar::Nbsp, u' '), text);
    }
}
