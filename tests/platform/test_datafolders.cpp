/*
 * Checks, against a throwaway home folder, where the program puts its data and how it writes,
 * reads and removes its autostart entry. The base fixture saves the environment variables and the
 * global folder strings, points them at a temporary folder and puts the old values back, since the
 * whole process shares them. The folder tests arrange variables or obstacles on disk, call
 * ChooseDataFolders and read the outcome from those globals. The autostart tests reuse the fixture
 * because the entry's place follows from XDG_CONFIG_HOME.
 */
#include "core/Globals.h"
#include "platform/Autostart.h"
#include "platform/DataFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Points HOME and the XDG variables into a fresh folder and puts the
// program-wide values back afterwards.
class FoldersTest : public ::testing::Test
{
protected:
    // googletest builds a new fixture object for each test, so each one gets its own folder,
    // deleted with its contents when the fixture goes.
    QTemporaryDir root;
    QHash<QByteArray, QByteArray> savedEnv;
    QString savedIni, savedUser, savedCommon, savedDocs;

    // SetUp saves the variables in this list, and TearDown restores what was saved. A variable
    // that a test changes has to be named here, or its value leaks into later tests.
    static constexpr const char *Vars[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                                           "XDG_DOCUMENTS_DIR"};

    void SetUp() override
    {
        // Saving comes before the assignments below; the other way round, TearDown would put the
        // temporary paths back.
        for (const char *v : Vars)
            savedEnv.insert(v, qgetenv(v));
        savedIni = IniPath;
        savedUser = UserDataFolder;
        savedCommon = CommonDataFolder;
        savedDocs = DocumentsDataFolder;
        // A bare file name, which ChooseDataFolders is expected to turn into a full path inside
        // the user data folder.
        IniPath = QStringLiteral("sticker.ini");
        // filePath joins names and creates nothing, so a test starts with none of these folders on
        // disk.
        setEnv("HOME", root.filePath("home"));
        setEnv("XDG_DATA_HOME", root.filePath("data"));
        setEnv("XDG_CACHE_HOME", root.filePath("cache"));
        setEnv("XDG_CONFIG_HOME", root.filePath("config"));
        setEnv("XDG_DOCUMENTS_DIR", root.filePath("docs"));
    }

    void TearDown() override
    {
        for (auto it = savedEnv.cbegin(); it != savedEnv.cend(); ++it)
            qputenv(it.key().constData(), it.value());
        IniPath = savedIni;
        UserDataFolder = savedUser;
        CommonDataFolder = savedCommon;
        DocumentsDataFolder = savedDocs;
    }

    static void setEnv(const char *name, const QString &value) { qputenv(name, value.toUtf8()); }

    QString in(const QString &rel) const { return root.filePath(rel); }

    // Creates the parent folders first, because QFile::open does not. A failed ASSERT_TRUE returns
    // from this helper only; the calling test goes on with the failure recorded.
    void makeFile(const QString &rel) const
    {
        QDir().mkpath(QFileInfo(in(rel)).path());
        QFile f(in(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
};

TEST_F(FoldersTest, FoldersFollowTheXdgVariables)
{
    ChooseDataFolders();
    EXPECT_EQ(UserDataFolder, in("data/Pinvale Files/"));
    EXPECT_EQ(CommonDataFolder, in("cache/Pinvale Files/"));
    EXPECT_EQ(DocumentsDataFolder, in("docs/Pinvale Files/"));
    EXPECT_EQ(IniPath, in("data/Pinvale Files/sticker.ini"));
    for (const QString &folder : {UserDataFolder, CommonDataFolder, DocumentsDataFolder}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        // Notes are private: the product folder is the user's alone.
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions()) << folder.toStdString();
    }
    EXPECT_FALSE(QFile::exists(IniPath)); // choosing folders does not make the store

    // IniPath is a full path by now, so this also shows that the folder is not put in front of it
    // twice.
    ChooseDataFolders(); // a second call changes nothing
    EXPECT_EQ(IniPath, in("data/Pinvale Files/sticker.ini"));
}

// Unset, empty and relative values are treated alike: the default place under HOME is used, for
// example home/.cache instead of relative/cache.
TEST_F(FoldersTest, MissingOrRelativeVariablesFallBackUnderHome)
{
    qunsetenv("XDG_DATA_HOME");
    setEnv("XDG_CACHE_HOME", QStringLiteral("relative/cache")); // not absolute: ignored
    qputenv("XDG_CONFIG_HOME", "");
    qunsetenv("XDG_DOCUMENTS_DIR");
    ChooseDataFolders();
    EXPECT_EQ(UserDataFolder, in("home/.local/share/Pinvale Files/"));
    EXPECT_EQ(CommonDataFolder, in("home/.cache/Pinvale Files/"));
    EXPECT_EQ(DocumentsDataFolder, in("home/Documents/Pinvale Files/"));
    EXPECT_EQ(pv::ConfigHomeLocation(), in("home/.config"));
    EXPECT_TRUE(QFileInfo(UserDataFolder).isDir());
    EXPECT_TRUE(QFileInfo(DocumentsDataFolder).isDir());
}

TEST_F(FoldersTest, ExistingFoldersAreKeptAsTheyAre)
{
    QDir().mkpath(in("data/Pinvale Files"));
    // A folder made by ChooseDataFolders has no group access, as the first test shows. Finding the
    // group bit still set afterwards proves that an existing folder's permissions are not
    // tightened.
    QFile::setPermissions(in("data/Pinvale Files"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadGroup | QFile::ExeGroup);
    makeFile("data/Pinvale Files/sticker.ini");
    ChooseDataFolders();
    EXPECT_TRUE(QFile::exists(IniPath));
    EXPECT_TRUE(QFileInfo(UserDataFolder).permissions() & QFile::ReadGroup);
}

TEST_F(FoldersTest, UncreatableFoldersAreSilent)
{
    // Nothing can be created beneath a regular file, whatever rights the test runs with, so this
    // works for root too.
    makeFile("data");      // a file where the data folder should be
    makeFile("docs");
    ChooseDataFolders();
    // The globals are filled in even when the folder could not be made, so a set path is no proof
    // that the folder exists.
    EXPECT_EQ(UserDataFolder, in("data/Pinvale Files/"));
    EXPECT_EQ(IniPath, in("data/Pinvale Files/sticker.ini"));
    EXPECT_FALSE(QFileInfo(UserDataFolder).isDir());
    EXPECT_FALSE(QFileInfo(DocumentsDataFolder).isDir());
    EXPECT_TRUE(QFileInfo(CommonDataFolder).isDir()); // the others are still made
}

// ---- Autostart entry ---------------------------------------------------

class AutostartTest : public FoldersTest
{
protected:
    QString entry() const { return in("config/autostart/Pinvale.desktop"); }
    // A missing or unreadable entry gives empty text, so a comparison with it fails in the
    // ordinary way.
    QByteArray entryText() const
    {
        QFile f(entry());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(AutostartTest, EnablingWritesADesktopEntry)
{
    const QString exe = QStringLiteral("/opt/Pinvale/bin/sticker");
    EXPECT_FALSE(IsRunAtStartup(exe));
    // Starts out filled so that the check after the call proves success clears an old message.
    QString error = QStringLiteral("stale");
    ASSERT_TRUE(SetRunAtStartup(true, &error, exe));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(pv::AutostartFilePath(), entry());
    // The whole file is compared byte for byte, so a new key or another order of keys has to be
    // repeated here.
    EXPECT_EQ(entryText(), QByteArray("[Desktop Entry]\n"
                                      "Type=Application\n"
                                      "Name=Pinvale\n"
                                      "Comment=Desktop sticky notes\n"
                                      "Exec=\"/opt/Pinvale/bin/sticker\"\n"
                                      "Icon=org.pinvale.Pinvale\n"
                                      "Terminal=false\n"
                                      "X-GNOME-Autostart-enabled=true\n"));
    EXPECT_TRUE(IsRunAtStartup(exe));
    EXPECT_FALSE(IsRunAtStartup(QStringLiteral("/usr/bin/sticker"))); // another copy's entry

    // Turning autostart off deletes the file; it does not keep the entry with a key set to false.
    ASSERT_TRUE(SetRunAtStartup(false, &error, exe));
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_FALSE(IsRunAtStartup(exe));
}

TEST_F(AutostartTest, EntryPassesTheDesktopValidator)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/install-deps)";
    // Paths with the characters the Exec rules reserve stay one valid, quoted argument.
    for (const QString &exe : {QStringLiteral("/usr/bin/sticker"), QStringLiteral("/home/a b/My \"Notes\" $HOME/100%/x`y`\\z/sticker")}) {
        ASSERT_TRUE(SetRunAtStartup(true, nullptr, exe));
        QProcess run;
        // Joins both output streams, so the empty-output check below catches a message on either
        // one, even when the exit code is 0.
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(validator, {entry()});
        ASSERT_TRUE(run.waitForFinished(30000));
        const QString output = QString::fromUtf8(run.readAll());
        EXPECT_EQ(run.exitCode(), 0) << exe.toStdString() << "\n" << output.toStdString();
        EXPECT_TRUE(output.trimmed().isEmpty()) << exe.toStdString() << "\n" << output.toStdString();
        EXPECT_TRUE(IsRunAtStartup(exe)) << exe.toStdString();
    }
}

TEST_F(AutostartTest, DefaultsToTheRunningProgram)
{
    ASSERT_TRUE(SetRunAtStartup(true));
    EXPECT_TRUE(IsRunAtStartup());
    EXPECT_TRUE(IsRunAtStartup(QCoreApplication::applicationFilePath()));
    // The path is expected unescaped between the quotes, which holds for a test program whose path
    // has no reserved characters.
    EXPECT_TRUE(entryText().contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
    ASSERT_TRUE(SetRunAtStartup(false));
}

// Two layers of escaping meet here. Inside the quotes a dollar sign, backtick, double quote or
// backslash gets a backslash in front, and then each backslash is doubled for the file. So a
// dollar sign ends up behind two backslashes, and a single backslash becomes four. A percent sign
// is doubled, and a line break becomes a backslash and an n, which keeps the entry on one line.
TEST_F(AutostartTest, OddPathsStayOneQuotedArgument)
{
    const struct
    {
        const char *path;
        const char *exec;
    } cases[] = {
        {"/home/a b/Pinvale/sticker", "\"/home/a b/Pinvale/sticker\""},
        {"/tmp/100%/sticker", "\"/tmp/100%%/sticker\""},
        {"/tmp/$HOME/`x`/sticker", "\"/tmp/\\\\$HOME/\\\\`x\\\\`/sticker\""},
        {"/tmp/say \"hi\"/sticker", "\"/tmp/say \\\\\"hi\\\\\"/sticker\""},
        {"/tmp/back\\slash", "\"/tmp/back\\\\\\\\slash\""},
        {"/tmp/line\nbreak", "\"/tmp/line\\nbreak\""},
    };
    for (const auto &c : cases) {
        const QString exe = QString::fromUtf8(c.path);
        EXPECT_EQ(pv::AutostartExecValue(exe), QString::fromUtf8(c.exec)) << c.path;
        ASSERT_TRUE(SetRunAtStartup(true, nullptr, exe));
        EXPECT_TRUE(entryText().contains("\nExec=" + QByteArray(c.exec) + "\n")) << c.path;
        // The round trip: the reader has to recognise the path from the escaped form just written.
        EXPECT_TRUE(IsRunAtStartup(exe)) << c.path;
        // Every line of the entry is still a key, a header or nothing.
        for (const QByteArray &line : entryText().split('\n'))
            EXPECT_TRUE(line.isEmpty() || line.startsWith('[') || line.contains('=')) << line.constData();
    }
}

TEST_F(AutostartTest, ReadingTheEntryIsStrictAboutExec)
{
    const QString exe = QStringLiteral("/opt/p/sticker");
    const struct
    {
        const char *text;
        bool expected;
    } cases[] = {
        {"[Desktop Entry]\nExec=\"/opt/p/sticker\"\n", true},
        {"[Desktop Entry]\r\nType=Application\r\nExec = \"/opt/p/sticker\"\r\n", true},
        {"[Desktop Entry]\nExec=/opt/p/sticker\n", false},        // not quoted
        {"[Desktop Entry]\nExec=\"/opt/p/sticker\" --x\n", false}, // not exactly
        {"[Other]\nExec=\"/opt/p/sticker\"\n", false},
        {"[Desktop Entry]\n#Exec=\"/opt/p/sticker\"\n", false},
        {"[Desktop Entry]\nexec=\"/opt/p/sticker\"\n", false},    // keys are case-sensitive there
        {"", false},
        {"\x00\x01\xff garbage", false},
    };
    for (const auto &c : cases) {
        // The autostart folder does not exist at the start, and these entries are written by hand,
        // not through SetRunAtStartup.
        QDir().mkpath(QFileInfo(entry()).path());
        QFile f(entry());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        // Closing flushes the text to disk; without it IsRunAtStartup could read an empty file.
        f.close();
        EXPECT_EQ(IsRunAtStartup(exe), c.expected) << c.text;
    }
}

// Success here means that the wanted state already holds. Not even the autostart folder is created
// on the way.
TEST_F(AutostartTest, DisablingWithoutAnEntryDoesNothing)
{
    QString error;
    EXPECT_TRUE(SetRunAtStartup(false, &error, QStringLiteral("/x/sticker")));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(in("config/autostart")));
}

TEST_F(AutostartTest, AWriteErrorIsReported)
{
    // A folder at the entry's own path makes opening it for writing fail while its parent is fine.
    // This case returns false with a message, unlike the next test.
    QDir().mkpath(entry()); // a folder where the entry should be
    QString error;
    EXPECT_FALSE(SetRunAtStartup(true, &error, QStringLiteral("/x/sticker")));
    EXPECT_EQ(error, "Unable to write to " + entry());
    EXPECT_TRUE(QFileInfo(entry()).isDir());
}

TEST_F(AutostartTest, AnUncreatableFolderIsSilent)
{
    // Here the parent folder cannot be made, and the call still returns true with no message. A
    // caller that must know the outcome has to ask IsRunAtStartup.
    makeFile("config/autostart"); // a file where the folder should be
    QString error;
    EXPECT_TRUE(SetRunAtStartup(true, &error, QStringLiteral("/x/sticker")));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(IsRunAtStartup(QStringLiteral("/x/sticker")));
}

} // namespace
