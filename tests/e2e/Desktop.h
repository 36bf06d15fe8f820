#pragma once
// End-to-end harness: a private X desktop (Xvfb, openbox, a tray host) in a
// fresh HOME/XDG tree, the program started in it, and the probes the tests
// need (windows, key presses, key grabs, screenshots, the INI file).
// Every process started here is killed with its process group when its owner
// goes away, also when a test fails half-way; a killed test process takes its
// children along (parent-death signal).
#include <QImage>
#include <QKeyCombination>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace pv::test {
class PrivateSessionBus;
}

namespace pv::e2e {

// The kinds of desktop the program is tried on.
enum class DesktopKind {
    X11WithTray,    // Xvfb, openbox and trayer; no session bus
    X11WithoutTray, // Xvfb and openbox, no tray host; a private session bus
    // GNOME's compositor (mutter) running headless as a Wayland compositor
    // with Xwayland, no tray; a private session bus
    MutterWayland,
};

// Polls the condition until it holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 20000, int intervalMs = 50);

// One child process in its own process group.
class ChildProcess
{
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Output: standard output stays readable when readStdout is set, everything
    // else goes to logPath (or nowhere when it is empty).
    bool Start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
               const QString &logPath, bool readStdout = false);
    qint64 Pid() const { return m_pid; }
    bool IsRunning() const;
    // Like IsRunning, but first takes in an end that happened while nobody
    // was waiting for it.
    bool StillRunning();
    // Sends a signal to the process itself (not its group); the signal is
    // remembered as one the test sent.
    bool Signal(int signalNumber);
    bool WaitForExit(int timeoutMs);
    // Exit status, valid after the process ended: the exit code of a normal exit, or -1.
    int ExitCode() const;
    bool ExitedNormally() const;
    // The signal that ended the process; 0 while it runs or when it exited.
    int EndingSignal() const;
    // Ended by a signal that neither the test nor Kill sent.
    bool EndedByUnsentSignal() const;
    // "running", "exited with status 1", "ended by signal 11 (Segmentation fault)".
    QString Status() const;
    // Next line of standard output without its line end, or nothing on time-out or end.
    std::optional<QString> ReadLine(int timeoutMs = 20000);
    bool Write(const QByteArray &data);
    // Kills the whole group and reaps the process.
    void Kill();
    QProcess &Process() { return *m_process; }

private:
    std::unique_ptr<QProcess> m_process;
    qint64 m_pid = 0;
    QList<int> m_sentSignals;
};

// The last lines of a log file (all of it when it is short).
QString LogTail(const QString &path, int lines = 40);

// A second connection to the test display, for what only X itself can tell.
class XClient
{
public:
    explicit XClient(const QString &display);
    ~XClient();
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;

    bool IsConnected() const;
    bool SelectionHasOwner(const char *selection);
    bool RootHasProperty(const char *property);
    // How many of the four Num Lock/Caps Lock variants of the combination
    // another client holds as a passive grab on the root window (0..4).
    int GrabbedVariants(QKeyCombination combination);
    // Holds these variants of the combination (modifier masks added to its
    // own modifiers) until Release or the end of this client.
    bool Grab(QKeyCombination combination, const QList<quint16> &extraModifiers);
    void Release();
    // The modifier and lock bits now in force (Num Lock shows as Mod2).
    quint16 ModifierState();

private:
    struct Native;
    std::unique_ptr<Native> d;
};

class Desktop
{
public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    static bool XvfbInstalled();
    static bool MutterInstalled();

    // Starts Xvfb (1024x768), openbox and trayer, or the other kind's
    // servers; logs go to logFolder.
    bool Start(const QString &logFolder, QString *error, DesktopKind kind = DesktopKind::X11WithTray);
    DesktopKind Kind() const { return m_kind; }
    // The desktop's private session bus; empty when it has none.
    QString SessionBusAddress() const;
    QString Display() const { return m_display; }
    QString LogFolder() const { return m_logFolder; }
    XClient &X() { return *m_x; }

    // Environment for a program on this desktop: the display, the private
    // HOME/XDG tree, no session bus (so the tray icon uses the XEmbed tray)
    // or the desktop's private one, and no leak report at exit. Under mutter
    // also the Wayland display and session type, as a Wayland session has them.
    QProcessEnvironment ProgramEnvironment() const;
    // The same for a second user-side tree under `root` (home, data, config,
    // cache and runtime made there): another copy of the program with its
    // own notes and its own single-instance guard on the same display.
    QProcessEnvironment ProgramEnvironmentAt(const QString &root) const;
    QString HomePath() const;
    QString DataHome() const;
    QString RuntimeDir() const;
    QString StickerIniPath() const;
    // The text of sticker.ini, or nothing when the file does not exist.
    std::optional<QString> ReadStickerIni() const;

    // Runs a tool (xdotool, xwininfo, import ...) on this display.
    bool RunTool(const QString &program, const QStringList &arguments, QString *output = nullptr,
                 int timeoutMs = 20000) const;

    QList<quint32> WindowsOfPid(qint64 pid, bool onlyVisible = false) const;
    QList<quint32> SearchWindows(const QStringList &xdotoolSearchArguments) const;
    std::optional<QRect> WindowGeometry(quint32 window) const;
    QString WindowName(quint32 window) const;
    // Mapped and all its ancestors mapped: what the user can see (or could, if not covered).
    bool IsViewable(quint32 window) const;
    // Every window below this one, at any depth.
    QList<quint32> Descendants(quint32 window) const;
    // The managed windows from the bottom of the stack to the top, as the
    // window manager keeps them (_NET_CLIENT_LIST_STACKING).
    QList<quint32> StackingOrder() const;
    // The tray host's panel, 0 when it is not there.
    quint32 TrayPanel() const;
    // The program's windows that sit inside the tray panel (its embedded icons).
    QList<quint32> TrayIconsOf(qint64 pid) const;

    bool SendKeys(const QString &keys) const;
    bool MouseClick(const QPoint &where, int button) const;
    bool Screenshot(const QString &path) const;
    QImage Grab() const;

private:
    bool StartXvfb(QString *error);
    bool StartMutter(QString *error);

    QTemporaryDir m_root;
    DesktopKind m_kind = DesktopKind::X11WithTray;
    std::unique_ptr<pv::test::PrivateSessionBus> m_bus;
    std::unique_ptr<ChildProcess> m_mutter;
    QString m_waylandDisplay;
    QString m_xauthority;
    QByteArray m_previousXauthority;
    bool m_hadXauthority = false;
    QString m_display;
    QString m_logFolder;
    std::unique_ptr<ChildProcess> m_xvfb;
    std::unique_ptr<ChildProcess> m_windowManager;
    std::unique_ptr<ChildProcess> m_trayHost;
    std::unique_ptr<XClient> m_x;
};

// The program under test, started on a desktop.
class StickerProgram
{
public:
    explicit StickerProgram(Desktop &desktop, const QString &logName = QStringLiteral("sticker.log"));
    // Runs in this environment instead of the desktop's own.
    StickerProgram(Desktop &desktop, const QString &logName, const QProcessEnvironment &environment);
    bool Start(const QStringList &arguments = {});
    ChildProcess &Process() { return m_process; }
    qint64 Pid() const { return m_process.Pid(); }
    QString LogPath() const;
    // Ready = its tray icon sits in the tray panel (the form and its grabs exist by then).
    bool WaitUntilReady(int timeoutMs = 30000);
    // Succeeds while the program runs; otherwise says how it ended, with its log's tail.
    ::testing::AssertionResult StillRunning();
    // Sends the signal and waits for the end; succeeds when it ended normally
    // with status 0, and otherwise says how it ended, with its log's tail.
    ::testing::AssertionResult EndWith(int signalNumber, int timeoutMs = 30000);
    // How it ended (or that it runs) and the tail of its log, for a failure message.
    std::string Report();

private:
    Desktop &m_desktop;
    QString m_logName;
    std::optional<QProcessEnvironment> m_environment;
    ChildProcess m_process;
};

} // namespace pv::e2e
