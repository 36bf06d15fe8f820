// A note as a screen reader finds it: over the real AT-SPI bus (the bus
// launcher on the desktop's private session bus, the program with Qt's
// bridge on), read from outside with pyatspi, as Orca reads it.
#include "DesktopTest.h"

#include <QFileInfo>

#include <csignal>

using namespace pv::e2e;

namespace {

const QString kBusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
const QString kPython = QStringLiteral("/usr/bin/python3");

class ScreenReader : public DesktopTest
{
protected:
    // A session bus is what the accessibility bus is found through.
    DesktopKind Kind() const override { return DesktopKind::X11WithoutTray; }

    void SetUp() override
    {
        if (!QFileInfo::exists(kBusLauncher))
            GTEST_SKIP() << "at-spi2-core is not installed (scripts/install-deps installs it)";
        if (!RunsPython({QStringLiteral("-c"), QStringLiteral("import pyatspi")}))
            GTEST_SKIP() << "python3-pyatspi is not installed (scripts/install-deps installs it)";
        DesktopTest::SetUp();
    }

    static bool RunsPython(const QStringList &arguments)
    {
        QProcess python;
        python.start(kPython, arguments);
        return python.waitForFinished(20000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    }

    QProcessEnvironment Environment()
    {
        QProcessEnvironment environment = desktop().ProgramEnvironment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        return environment;
    }

    // The probe's lines: what the program shows over AT-SPI, and then
    // whether it pressed `button`.
    QStringList Probe(const StickerProgram &program, const QString &button)
    {
        ChildProcess &probe = NewChild();
        EXPECT_TRUE(probe.Start(kPython,
                                {QStringLiteral(PV_ATSPI_PROBE_PATH), QString::number(program.Pid()), button},
                                Environment(), m_artifacts + QStringLiteral("/probe.log"), true));
        QStringList lines;
        while (const std::optional<QString> line = probe.ReadLine(40000))
            lines << *line;
        EXPECT_TRUE(probe.WaitForExit(20000));
        EXPECT_EQ(probe.Status(), QStringLiteral("exited with status 0"))
            << lines.join(QLatin1Char('\n')).toStdString() << LogTail(m_artifacts + QStringLiteral("/probe.log")).toStdString();
        return lines;
    }
};

TEST_F(ScreenReader, FindsTheNoteTextAndItsNamedButtonsAndPressesOne)
{
    PrepareStore("[Configuration]\nExitProc=0\nwincount=1\n[Winlist]\n"
                 "Note0=Buy milk^^and bread\nLeft0=300\nTop0=200\n");
    ChildProcess &launcher = NewChild();
    ASSERT_TRUE(launcher.Start(kBusLauncher, {QStringLiteral("--launch-immediately")}, desktop().ProgramEnvironment(),
                               m_artifacts + QStringLiteral("/at-spi-bus-launcher.log")));
    StickerProgram &program = StartSticker(QStringLiteral("sticker.log"), Environment());
    ASSERT_TRUE(WaitUntil([&] { return Stickers(program).size() == 1; }, 30000)) << program.Report();
    const quint32 note = Stickers(program).first().first;

    const QStringList seen = Probe(program, QStringLiteral("Roll up/down"));
    const QString all = seen.join(QLatin1Char('\n'));
    // The note's window is told apart by its text, and its text is text.
    EXPECT_TRUE(seen.filter(QStringLiteral("window ")).filter(QStringLiteral("Buy milk")).size() == 1) << all.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("text Note text|Buy milk\\nand bread"))) << all.toStdString();
    // Each caption button is a named push button with an action.
    for (const char *name : {"Note menu", "Roll up/down", "Lift up", "Slide", "Close note"}) {
        const QStringList button = seen.filter(QStringLiteral("button %1|").arg(QLatin1String(name)));
        ASSERT_EQ(button.size(), 1) << name << '\n' << all.toStdString();
        EXPECT_FALSE(button.first().endsWith(QLatin1Char('|'))) << name << " has no action";
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("pressed Roll up/down"))) << all.toStdString();

    // The press rolled the note up, as a click would.
    EXPECT_TRUE(WaitUntil([&] {
        const std::optional<QRect> g = desktop().WindowGeometry(note);
        return g && g->height() < kStickerSize.height();
    })) << "the note did not roll up";
    EXPECT_TRUE(program.StillRunning());
    EXPECT_TRUE(program.EndWith(SIGTERM));
}

} // namespace
