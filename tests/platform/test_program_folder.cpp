// Finding the program's data folder from where the executable lives.
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ProgramFolderTest : public ::testing::Test
{
protected:
    QTemporaryDir root;

    void TearDown() override { pv::SetProgramDataFolder(QString()); }

    QString in(const QString &rel) const { return QDir::cleanPath(root.filePath(rel)); }
    void makeDir(const QString &rel) const { ASSERT_TRUE(QDir().mkpath(in(rel))); }
    void makeFile(const QString &rel) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(in(rel)).path()));
        QFile f(in(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

TEST_F(ProgramFolderTest, BuildTreeUsesTheExecutablesOwnFolder)
{
    // A build tree: bin/sticker with help/ and notify.wav beside it.
    makeFile(QStringLiteral("build/bin/help/index.html"));
    makeFile(QStringLiteral("build/bin/notify.wav"));
    EXPECT_EQ(pv::ProgramDataFolderFor(in(QStringLiteral("build/bin"))), in(QStringLiteral("build/bin")));
}

TEST_F(ProgramFolderTest, InstalledProgramUsesShareOfItsOwnPrefix)
{
    makeDir(QStringLiteral("usr/bin"));
    makeFile(QStringLiteral("usr/share/pinvale/help/index.html"));
    // Another prefix with its own data folder must not be picked.
    makeFile(QStringLiteral("opt/share/pinvale/notify.wav"));
    EXPECT_EQ(pv::ProgramDataFolderFor(in(QStringLiteral("usr/bin"))), in(QStringLiteral("usr/share/pinvale")));
    // The folder as the system reports it may carry extra steps.
    EXPECT_EQ(pv::ProgramDataFolderFor(in(QStringLiteral("usr/bin/.")) + QLatin1Char('/')),
              in(QStringLiteral("usr/share/pinvale")));
}

TEST_F(ProgramFolderTest, DataFolderMustBeAFolder)
{
    // A stray file named like the data folder is not an installation.
    makeFile(QStringLiteral("usr/share/pinvale"));
    makeDir(QStringLiteral("usr/bin"));
    EXPECT_EQ(pv::ProgramDataFolderFor(in(QStringLiteral("usr/bin"))), in(QStringLiteral("usr/bin")));
}

TEST_F(ProgramFolderTest, RunningProgramAndOverride)
{
    EXPECT_EQ(pv::ProgramDataFolder(), pv::ProgramDataFolderFor(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(pv::ProgramDataPath(QStringLiteral("notify.wav")), pv::ProgramDataFolder() + QStringLiteral("/notify.wav"));

    pv::SetProgramDataFolder(in(QStringLiteral("elsewhere")));
    EXPECT_EQ(pv::ProgramDataFolder(), in(QStringLiteral("elsewhere")));
    EXPECT_EQ(pv::ProgramDataPath(QStringLiteral("help")), in(QStringLiteral("elsewhere/help")));

    pv::SetProgramDataFolder(QString());
    EXPECT_EQ(pv::ProgramDataFolder(), pv::ProgramDataFolderFor(QCoreApplication::applicationDirPath()));
}

} // namespace
