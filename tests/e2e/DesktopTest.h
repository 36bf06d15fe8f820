#pragma once
// Fixture: a fresh private desktop per test, the programs a test starts, and
// a screenshot plus the logs kept in the build tree when the test fails.
#include "Desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSize>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace pv::e2e {

// A full (not rolled up) sticker window.
inline constexpr QSize kStickerSize(225, 160);

class DesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (Kind() != DesktopKind::MutterWayland && !Desktop::XvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed; the end-to-end tests need it (scripts/install-deps)";
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        QString name = QStringLiteral("%1.%2").arg(QString::fromUtf8(info->test_suite_name()),
                                                   QString::fromUtf8(info->name()));
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        m_artifacts = QStringLiteral(PV_E2E_ARTIFACTS_DIR "/") + name;
        QDir(m_artifacts).removeRecursively();
        if (Kind() == DesktopKind::MutterWayland && !Desktop::MutterInstalled())
            GTEST_SKIP() << "mutter or Xwayland is not installed; the Wayland-session tests need them "
                            "(scripts/install-deps)";
        m_desktop = std::make_unique<Desktop>();
        QString error;
        ASSERT_TRUE(m_desktop->Start(m_artifacts, &error, Kind())) << error.toStdString();
    }

    void TearDown() override
    {
        // How each program ended, taken before the fixture ends the rest.
        QHash<QString, QString> statusOfLog;
        for (const std::unique_ptr<StickerProgram> &program : m_programs) {
            ChildProcess &process = program->Process();
            process.StillRunning();
            const QString name = QFileInfo(program->LogPath()).fileName();
            statusOfLog[name] += (statusOfLog[name].isEmpty() ? QString() : QStringLiteral("; "))
                                 + QStringLiteral("pid %1 %2").arg(program->Pid()).arg(process.Status());
            EXPECT_FALSE(process.EndedByUnsentSignal())
                << "the program ended by a signal the test did not send: " << program->Report();
        }
        for (const std::unique_ptr<ChildProcess> &child : m_children) {
            child->StillRunning();
            EXPECT_FALSE(child->EndedByUnsentSignal())
                << child->Process().program().toStdString() << " (pid " << child->Pid() << ") "
                << child->Status().toStdString() << " by itself";
        }
        if (HasFailure() && m_desktop) {
            const QString shot = m_artifacts + QStringLiteral("/failure.png");
            if (m_desktop->Screenshot(shot))
                std::cerr << "Screenshot and logs kept in " << m_artifacts.toStdString() << '\n';
        }
        m_programs.clear();
        m_children.clear();
        m_desktop.reset();
        ExpectCleanLogs(statusOfLog);
        if (!HasFailure())
            QDir(m_artifacts).removeRecursively();
    }

    // What in a log means the program went wrong even when it went on and
    // ended well: a sanitizer's report, or Qt's word that an object was used
    // after its end or from the wrong place.
    static const QList<QByteArray> &BadLogMarkers()
    {
        static const QList<QByteArray> markers = {
            "ERROR: AddressSanitizer",
            "AddressSanitizer:DEADLYSIGNAL",
            "LeakSanitizer",
            "runtime error:",
            "ERROR: UndefinedBehaviorSanitizer",
            "QObject: shared QObject was deleted directly",
            "QSocketNotifier: Invalid socket",
            "QThread: Destroyed while thread is still running",
            "Unexpected null receiver",
            "Unexpected nullptr parameter",
            "invalid nullptr parameter",
            // Timers, socket notifiers and children used across threads.
            "from another thread",
            "from a different thread",
            "in a different thread",
            "QObject::killTimer(): Error",
            "QNativeSocketEngine::nativeRead: Invalid socket",
            "Cannot destroy paint device that is being painted",
        };
        return markers;
    }

    // Every log of the test (the programs', the tools', the desktop's) is
    // free of those marks; a failure names the mark and shows how the
    // program ended and the end of its log.
    void ExpectCleanLogs(const QHash<QString, QString> &statusOfLog)
    {
        const QDir folder(m_artifacts);
        for (const QString &name : folder.entryList({QStringLiteral("*.log")}, QDir::Files)) {
            QFile log(folder.filePath(name));
            if (!log.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = log.readAll();
            for (const QByteArray &marker : BadLogMarkers()) {
                const qsizetype at = text.indexOf(marker);
                if (at < 0)
                    continue;
                const qsizetype lineStart = text.lastIndexOf('\n', at) + 1;
                const qsizetype lineEnd = text.indexOf('\n', at);
                ADD_FAILURE() << '"' << marker.constData() << "\" in " << folder.filePath(name).toStdString()
                              << " (" << statusOfLog.value(name, QStringLiteral("not a program of the test")).toStdString()
                              << "):\n  " << text.mid(lineStart, lineEnd < 0 ? -1 : lineEnd - lineStart).toStdString()
                              << "\nThe end of the log:\n" << LogTail(log.fileName()).toStdString() << '\n';
                break;
            }
        }
    }

    // The kind of desktop the fixture's tests run on.
    virtual DesktopKind Kind() const { return DesktopKind::X11WithTray; }

    Desktop &desktop() { return *m_desktop; }

    // Starts the program; it lives until the end of the test.
    StickerProgram &StartSticker(const QString &logName = QStringLiteral("sticker.log"),
                                 const std::optional<QProcessEnvironment> &environment = std::nullopt,
                                 const QStringList &arguments = {})
    {
        m_programs.push_back(environment ? std::make_unique<StickerProgram>(*m_desktop, logName, *environment)
                                         : std::make_unique<StickerProgram>(*m_desktop, logName));
        EXPECT_TRUE(m_programs.back()->Start(arguments)) << "cannot start " PV_STICKER_PATH;
        return *m_programs.back();
    }

    // Extra processes (test tools) kept until the end of the test.
    ChildProcess &NewChild()
    {
        m_children.push_back(std::make_unique<ChildProcess>());
        return *m_children.back();
    }

    // The value of a key of sticker.ini (first match), or nothing.
    std::optional<QString> StoreValue(const QString &key)
    {
        const std::optional<QString> text = desktop().ReadStickerIni();
        if (!text)
            return std::nullopt;
        const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(*text);
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1);
    }

    // A sticker.ini in place before the program starts.
    void PrepareStore(const QByteArray &text)
    {
        const QString path = desktop().StickerIniPath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // The program's visible windows of a full sticker's size (the tray icon
    // and the zoom outline are other sizes), with their places.
    QList<std::pair<quint32, QRect>> Stickers(const StickerProgram &program)
    {
        QList<std::pair<quint32, QRect>> found;
        for (quint32 window : desktop().WindowsOfPid(program.Pid(), true)) {
            const std::optional<QRect> g = desktop().WindowGeometry(window);
            if (g && g->size() == kStickerSize)
                found.append({window, *g});
        }
        return found;
    }

    QList<quint32> StickerWindows(const StickerProgram &program)
    {
        QList<quint32> found;
        for (const auto &[window, geometry] : Stickers(program))
            found.append(window);
        return found;
    }

    // A visible window of the program with this name, 0 when there is none.
    quint32 VisibleWindowNamed(const StickerProgram &program, const QString &name)
    {
        for (quint32 window : desktop().WindowsOfPid(program.Pid(), true))
            if (desktop().WindowName(window) == name)
                return window;
        return 0;
    }

    // A right click on the program's tray icon; true once its menu shows (a
    // window of the program that is neither the icon nor a sticker, and tall).
    bool OpenTrayMenu(const StickerProgram &program)
    {
        const QList<quint32> icons = desktop().TrayIconsOf(program.Pid());
        if (icons.size() != 1)
            return false;
        const std::optional<QRect> icon = desktop().WindowGeometry(icons[0]);
        if (!icon || !desktop().MouseClick(icon->center(), 3))
            return false;
        return WaitUntil([&] {
            for (quint32 window : desktop().WindowsOfPid(program.Pid(), true)) {
                const std::optional<QRect> g = desktop().WindowGeometry(window);
                if (!icons.contains(window) && g && g->size() != kStickerSize && g->height() > 200)
                    return true;
            }
            return false;
        });
    }

    // The text on the desktop's clipboard, read by a probe program (empty
    // when the probe fails).
    QString ClipboardText()
    {
        ChildProcess &probe = NewChild();
        if (!probe.Start(QStringLiteral(PV_CLIPBOARD_PROBE_PATH), {}, desktop().ProgramEnvironment(),
                         m_artifacts + QStringLiteral("/clipboard-probe.log"), true)
            || !probe.WaitForExit(20000))
            return QString();
        return QString::fromUtf8(probe.Process().readAllStandardOutput());
    }

    // A click at a point of the window's client area (the window manager's
    // frame around it does not count).
    bool ClickInWindow(quint32 window, const QPoint &at)
    {
        return desktop().RunTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                                  QString::number(window), QString::number(at.x()), QString::number(at.y()),
                                  QStringLiteral("click"), QStringLiteral("1")});
    }

    QString m_artifacts;

private:
    std::unique_ptr<Desktop> m_desktop;
    std::vector<std::unique_ptr<StickerProgram>> m_programs;
    std::vector<std::unique_ptr<ChildProcess>> m_children;
};

} // namespace pv::e2e
