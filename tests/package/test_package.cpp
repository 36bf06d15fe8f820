// The Debian package as a user gets it: built by CPack from this build tree
// (the package.build test), unpacked without root into a scratch folder,
// its desktop files checked by the desktop's own validators and the unpacked
// program started on a private desktop, where it must find its help pages in
// <prefix>/share/pinvale rather than beside the build tree's executable.
#include "DesktopTest.h"

#include "BuildInfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>
#include <tuple>

using namespace pv::e2e;

namespace {

const QString kAppId = QStringLiteral("org.pinvale.Pinvale");

// Runs a command to its end; its standard output and error go to *output.
int RunTool(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(20000))
        return -1;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool ToolInstalled(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// The "Key=value" lines of a desktop entry's main group (or of another group).
QMap<QString, QString> DesktopEntryKeys(const QString &path, const QString &group = QStringLiteral("Desktop Entry"))
{
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inEntry = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inEntry && eq > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

// The package and the tree dpkg -x made of it, shared by the tests below.
struct Unpacked
{
    QString deb;
    QTemporaryDir root;
    QString error;

    QString Path(const QString &rel) const { return root.filePath(rel); }
};

Unpacked &Package()
{
    static std::unique_ptr<Unpacked> unpacked = [] {
        auto u = std::make_unique<Unpacked>();
        const QDir folder(QStringLiteral(PV_PACKAGE_DIR));
        const QStringList debs = folder.entryList({QStringLiteral("pinvale_*.deb")}, QDir::Files);
        if (debs.size() != 1) {
            u->error = QStringLiteral("expected one pinvale_*.deb in %1, found %2 (the package.build test makes it)")
                           .arg(folder.path())
                           .arg(debs.size());
            return u;
        }
        u->deb = folder.filePath(debs.first());
        QString output;
        if (RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), u->deb, u->root.path()}, &output) != 0)
            u->error = QStringLiteral("dpkg-deb -x failed: ") + output;
        return u;
    }();
    return *unpacked;
}

class PackageContents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ToolInstalled(QStringLiteral("dpkg-deb")))
            GTEST_SKIP() << "dpkg-deb is not installed";
        ASSERT_TRUE(Package().error.isEmpty()) << Package().error.toStdString();
    }

    static QString Field(const QString &name)
    {
        QString output;
        EXPECT_EQ(RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), Package().deb, name}, &output), 0) << output.toStdString();
        return output.trimmed();
    }
};

class PackagedProgram : public DesktopTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Package().error.isEmpty()) << Package().error.toStdString();
        DesktopTest::SetUp();
    }

    // The program's visible notes: windows of a note's size.
    int Notes(qint64 pid)
    {
        int count = 0;
        for (quint32 window : desktop().WindowsOfPid(pid, true)) {
            const std::optional<QRect> g = desktop().WindowGeometry(window);
            if (g && g->size() == QSize(225, 160))
                ++count;
        }
        return count;
    }

    // The visible windows of the program with this exact title.
    QList<quint32> WindowsNamed(qint64 pid, const QString &title)
    {
        QList<quint32> found;
        for (quint32 window : desktop().WindowsOfPid(pid, true))
            if (desktop().WindowName(window) == title)
                found.append(window);
        return found;
    }

    // Screenshots of the steps a new user takes; the README shows them.
    void KeepScreenshot(const QString &name)
    {
        QDir().mkpath(QStringLiteral(PV_SCREENSHOT_DIR));
        EXPECT_TRUE(desktop().Screenshot(QStringLiteral(PV_SCREENSHOT_DIR "/") + name)) << name.toStdString();
    }
};

} // namespace

TEST_F(PackageContents, ControlFieldsNameTheProductAndItsRuntimeLibraries)
{
    EXPECT_EQ(Field(QStringLiteral("Package")), QStringLiteral("pinvale"));
    EXPECT_EQ(Field(QStringLiteral("Version")), QStringLiteral(PV_VERSION));
    EXPECT_FALSE(Field(QStringLiteral("Maintainer")).isEmpty());
    EXPECT_FALSE(Field(QStringLiteral("Description")).isEmpty());

    // Every library the program links comes from a dependency (most with a
    // version floor from the libraries it was built against).
    const QString depends = Field(QStringLiteral("Depends"));
    for (const char *package : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                                "libqt6network6", "libqt6multimedia6", "libxcb1", "libxcb-keysyms1", "zlib1g"}) {
        const QRegularExpression entry(QStringLiteral("(^|, )%1( \\([^)]+\\))?(,|$)").arg(QRegularExpression::escape(QLatin1String(package))));
        EXPECT_TRUE(entry.match(depends).hasMatch()) << package << " missing from Depends: " << depends.toStdString();
    }
}

TEST_F(PackageContents, ProgramAndItsDataFolderLandBelowUsr)
{
    const Unpacked &p = Package();
    EXPECT_TRUE(QFileInfo(p.Path(QStringLiteral("usr/bin/sticker"))).isExecutable());
    // Nothing outside /usr, and the data stays out of bin.
    EXPECT_EQ(QDir(p.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("usr")});
    EXPECT_EQ(QDir(p.Path(QStringLiteral("usr/bin"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("sticker")});

    // Every help page of the project, byte for byte, and the alarm sound.
    const QDir source(QStringLiteral(PV_PROJECT_DIR "/help"));
    const QStringList pages = source.entryList(QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    for (const QString &page : pages) {
        QFile a(source.filePath(page)), b(p.Path(QStringLiteral("usr/share/pinvale/help/") + page));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        ASSERT_TRUE(b.open(QIODevice::ReadOnly)) << page.toStdString() << " not installed";
        EXPECT_EQ(a.readAll(), b.readAll()) << page.toStdString();
    }
    QFile sound(p.Path(QStringLiteral("usr/share/pinvale/notify.wav")));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    EXPECT_TRUE(sound.read(12).startsWith("RIFF"));
    // The German translation, where the program looks for it.
    QFile german(p.Path(QStringLiteral("usr/share/pinvale/translations/pinvale_de.qm")));
    ASSERT_TRUE(german.open(QIODevice::ReadOnly)) << "the German translation is not installed";
    EXPECT_GT(german.size(), 1000);
}

TEST_F(PackageContents, DesktopEntryMetainfoAndIconsFitTogether)
{
    const Unpacked &p = Package();
    const QString entryPath = p.Path(QStringLiteral("usr/share/applications/") + kAppId + QStringLiteral(".desktop"));
    const QString metainfoPath = p.Path(QStringLiteral("usr/share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml"));
    ASSERT_TRUE(QFileInfo::exists(entryPath));
    ASSERT_TRUE(QFileInfo::exists(metainfoPath));

    // The menu entry starts the installed program and shows the installed icon.
    const QMap<QString, QString> keys = DesktopEntryKeys(entryPath);
    EXPECT_EQ(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_TRUE(QFileInfo(p.Path(QStringLiteral("usr/bin/") + keys.value(QStringLiteral("Exec")))).isExecutable())
        << "Exec=" << keys.value(QStringLiteral("Exec")).toStdString();
    EXPECT_EQ(keys.value(QStringLiteral("Icon")), kAppId);
    EXPECT_TRUE(keys.value(QStringLiteral("Categories")).split(QLatin1Char(';')).contains(QStringLiteral("Utility")));
    // Docks and menus offer a new note and the manager, which run the installed program's actions.
    EXPECT_EQ(keys.value(QStringLiteral("Actions")), QStringLiteral("new-note;manager;"));
    for (const auto &[action, name, option] : {std::tuple{"new-note", "New Note", "--new-note"},
                                               std::tuple{"manager", "Manager", "--manager"}}) {
        const QMap<QString, QString> entry =
            DesktopEntryKeys(entryPath, QStringLiteral("Desktop Action ") + QString::fromLatin1(action));
        EXPECT_EQ(entry.value(QStringLiteral("Name")), QString::fromLatin1(name)) << action;
        EXPECT_EQ(entry.value(QStringLiteral("Exec")), keys.value(QStringLiteral("Exec")) + QLatin1Char(' ')
                                                           + QString::fromLatin1(option))
            << action;
    }

    // The icon in every usual size, each file as large as its folder says.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString icon = p.Path(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId));
        QImageReader reader(icon);
        EXPECT_EQ(reader.size(), QSize(size, size)) << icon.toStdString();
    }

    // The software centre's description names the desktop entry and the version packaged.
    QFile metainfo(metainfoPath);
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(metainfo.readAll());
    EXPECT_TRUE(xml.contains(QStringLiteral("<id>") + kAppId + QStringLiteral("</id>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<launchable type=\"desktop-id\">") + kAppId + QStringLiteral(".desktop</launchable>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("version=\"" PV_VERSION "\"")));
}

TEST_F(PackageContents, DesktopValidatorsAcceptTheInstalledFiles)
{
    const Unpacked &p = Package();
    const QString entryPath = p.Path(QStringLiteral("usr/share/applications/") + kAppId + QStringLiteral(".desktop"));
    const QString metainfoPath = p.Path(QStringLiteral("usr/share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml"));
    if (!ToolInstalled(QStringLiteral("desktop-file-validate")) || !ToolInstalled(QStringLiteral("appstreamcli")))
        GTEST_SKIP() << "desktop-file-validate or appstreamcli is not installed (scripts/install-deps)";

    QString output;
    EXPECT_EQ(RunTool(QStringLiteral("desktop-file-validate"), {entryPath}, &output), 0) << output.toStdString();
    // The validator is silent on a clean file; hints count as faults here too.
    EXPECT_TRUE(output.trimmed().isEmpty()) << output.toStdString();

    EXPECT_EQ(RunTool(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfoPath}, &output), 0)
        << output.toStdString();
}

TEST_F(PackagedProgram, UnpackedProgramStartsAndFindsItsInstalledHelp)
{
    const QString program = Package().Path(QStringLiteral("usr/bin/sticker"));
    ChildProcess &sticker = NewChild();
    ASSERT_TRUE(sticker.Start(program, {}, desktop().ProgramEnvironment(), m_artifacts + QStringLiteral("/sticker.log")));

    // First start in a fresh home: the tray icon and the three welcome notes.
    ASSERT_TRUE(WaitUntil([&] { return !sticker.IsRunning() || !desktop().TrayIconsOf(sticker.Pid()).isEmpty(); }, 30000, 100)
                && sticker.IsRunning())
        << "the unpacked program never put its icon in the tray";
    auto notes = [&] { return Notes(sticker.Pid()); };
    ASSERT_TRUE(WaitUntil([&] { return notes() >= 3; })) << "no welcome notes; windows: " << notes();
    QThread::msleep(1500); // let the notes finish opening before the picture
    KeepScreenshot(QStringLiteral("first-start.png"));

    // A new note from the hot key, with text typed into it.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+n")));
    ASSERT_TRUE(WaitUntil([&] { return notes() >= 4; })) << "no new note after Ctrl+Alt+N";
    ASSERT_TRUE(desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                              QStringLiteral("30"), QStringLiteral("Call the dentist")}));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Return")));
    QThread::msleep(500);
    KeepScreenshot(QStringLiteral("new-note.png"));

    // F1 on the note opens its help page, found only in <prefix>/share/pinvale:
    // there is no help folder beside the unpacked executable.
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(program).path() + QStringLiteral("/help")));
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("F1")));
    auto helpWindows = [&] {
        QList<quint32> found;
        for (quint32 window : desktop().WindowsOfPid(sticker.Pid(), true))
            if (desktop().WindowName(window).startsWith(QStringLiteral("Pinvale Help - ")))
                found.append(window);
        return found;
    };
    EXPECT_TRUE(WaitUntil([&] { return !helpWindows().isEmpty(); })) << "no help window after F1 on a note";
    QThread::msleep(500);
    KeepScreenshot(QStringLiteral("help.png"));
    // Closed through the window manager, as a user does; the program goes on.
    const QList<quint32> help = helpWindows();
    if (!help.isEmpty()) {
        desktop().RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                      QString::number(help.first())});
        ASSERT_TRUE(desktop().SendKeys(QStringLiteral("alt+F4")));
        EXPECT_TRUE(WaitUntil([&] { return helpWindows().isEmpty(); })) << "the help window did not close";
    }
    ASSERT_TRUE(sticker.IsRunning());

    // The manager lists the notes.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+m")));
    EXPECT_TRUE(WaitUntil([&] { return !WindowsNamed(sticker.Pid(), QStringLiteral("Pinvale Manager")).isEmpty(); }))
        << "no manager window after Ctrl+Alt+M";
    QThread::msleep(500);
    KeepScreenshot(QStringLiteral("manager.png"));

    // The end of the session saves the notes, the new one among them.
    ASSERT_TRUE(sticker.Signal(SIGTERM));
    ASSERT_TRUE(sticker.WaitForExit(30000));
    EXPECT_TRUE(sticker.ExitedNormally());
    EXPECT_EQ(sticker.ExitCode(), 0);
    const std::optional<QString> ini = desktop().ReadStickerIni();
    ASSERT_TRUE(ini.has_value());
    EXPECT_TRUE(ini->contains(QStringLiteral("Call the dentist")));
}
