/*
 * Builds a throwaway desktop for end-to-end tests, runs the program under test on it, and lets
 * tests look at and act on both. Desktop::Start makes private folders, a session bus for some
 * kinds, then a display server, and connects an XClient before it waits for the window manager;
 * the destructor takes this down with the servers last. Window queries and input go through
 * command line tools, while key grabs, selections and root properties use the XClient.
 * StickerProgram takes its log folder, and by default its environment, from the Desktop, so Start
 * has to succeed first.
 */
#include "Desktop.h"

#include "platform/GlobalHotKeys.h"
#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv::e2e {

// The condition is tested before the clock, so it is tried at least once even with a timeout of 0,
// and once more after the last sleep. With 250 ms and steps of 100 it is tried at about 0, 100,
// 200 and 300 ms; the wait can thus overrun by one step and the time the condition takes.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs, int intervalMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (condition())
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        // QProcess notices the end of a child through events, so a condition that asks IsRunning
        // would not see it without this.
        QCoreApplication::processEvents();
        QThread::msleep(intervalMs);
    }
}

// ---------------------------------------------------------------- ChildProcess

ChildProcess::ChildProcess() : m_process(std::make_unique<QProcess>()) {}

// A child does not outlive its owner; for one that has already ended this does nothing.
ChildProcess::~ChildProcess()
{
    Kill();
}

// True means the program was launched, not that it is ready to serve; callers wait for a sign of
// that themselves. With readStdout the output stays in the pipe for ReadLine and only the errors
// go to the log; otherwise both go to the log and ReadLine has nothing to read. An empty logPath
// discards what would be logged.
bool ChildProcess::Start(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment, const QString &logPath, bool readStdout)
{
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    m_process->setProcessEnvironment(environment);
    if (readStdout) {
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        if (logPath.isEmpty())
            m_process->setStandardErrorFile(QProcess::nullDevice());
        else
            m_process->setStandardErrorFile(logPath, QIODevice::Append);
    } else {
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardOutputFile(logPath.isEmpty() ? QProcess::nullDevice() : logPath,
                                         QIODevice::Append);
    }
    // This runs in the forked child before the program is loaded, so it holds bare system calls
    // only: a lock that another thread held at the fork would stay locked here.
    m_process->setChildProcessModifier([] {
        // Own group, so that the kill reaches whatever the child starts; and
        // die with the test process even when it is killed outright.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    m_process->start();
    if (!m_process->waitForStarted(20000))
        return false;
    // Kept apart because QProcess forgets the id when the process ends. A value above 0 also marks
    // that the start succeeded, which the status methods test.
    m_pid = m_process->processId();
    return true;
}

// Gives the state QProcess last took in, which can lag behind a process that has just died;
// StillRunning brings it up to date first.
bool ChildProcess::IsRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

bool ChildProcess::StillRunning()
{
    // QProcess learns of the end from its event loop; a short wait takes it in.
    if (IsRunning())
        m_process->waitForFinished(1);
    return IsRunning();
}

// Reaches the leader alone, not its group as Kill does. The number is noted so that an end by this
// signal is later told apart from a crash.
bool ChildProcess::Signal(int signalNumber)
{
    // Once the process is reaped, the system may give its id to another one, which must not get
    // the signal.
    if (m_pid <= 0 || !IsRunning())
        return false;
    m_sentSignals.append(signalNumber);
    return ::kill(pid_t(m_pid), signalNumber) == 0;
}

// The check comes first because waitForFinished answers false for a process that has already
// finished, which would look like a timeout.
bool ChildProcess::WaitForExit(int timeoutMs)
{
    if (!IsRunning())
        return true;
    return m_process->waitForFinished(timeoutMs);
}

// Gives -1 while the process runs, when it never started and when a signal ended it, so a 0 can
// only be a real exit status.
int ChildProcess::ExitCode() const
{
    return ExitedNormally() ? m_process->exitCode() : -1;
}

// The test of m_pid is needed: a QProcess that was never started also reports not running and a
// normal exit.
bool ChildProcess::ExitedNormally() const
{
    return !IsRunning() && m_pid > 0 && m_process->exitStatus() == QProcess::NormalExit;
}

int ChildProcess::EndingSignal() const
{
    // After a crash QProcess keeps the signal's number as the exit code.
    if (IsRunning() || m_pid <= 0 || m_process->exitStatus() != QProcess::CrashExit)
        return 0;
    return m_process->exitCode();
}

// Goes by the number. After the test sends SIGTERM (15), an end by 15 gives false, while an end by
// SIGSEGV (11) gives true. A normal exit gives false as well.
bool ChildProcess::EndedByUnsentSignal() const
{
    const int signalNumber = EndingSignal();
    return signalNumber != 0 && !m_sentSignals.contains(signalNumber);
}

// The order matters: the exit status in the last line means something only once the other three
// states are ruled out.
QString ChildProcess::Status() const
{
    if (m_pid <= 0)
        return QStringLiteral("never started");
    if (IsRunning())
        return QStringLiteral("running");
    if (const int signalNumber = EndingSignal())
        return QStringLiteral("ended by signal %1 (%2)%3")
            .arg(signalNumber)
            .arg(QString::fromLocal8Bit(::strsignal(signalNumber)),
                 m_sentSignals.contains(signalNumber) ? QStringLiteral(", sent by the test") : QString());
    return QStringLiteral("exited with status %1").arg(m_process->exitCode());
}

// Returns the next whole line without its surrounding white space, or nothing when time runs out
// or the process ends first. Lines already buffered are still handed out after the end; a last
// piece without a line break is not.
std::optional<QString> ChildProcess::ReadLine(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_process->canReadLine()) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0 || !IsRunning())
            break;
        // What arrives may be only part of a line, so the loop asks canReadLine again and waits
        // just for the time left.
        m_process->waitForReadyRead(int(left));
    }
    // Tested again because the last line can arrive together with the end of the process or of the
    // time.
    if (!m_process->canReadLine())
        return std::nullopt;
    return QString::fromUtf8(m_process->readLine()).trimmed();
}

// Success means the bytes went into the pipe within five seconds, not that the child has read
// them.
bool ChildProcess::Write(const QByteArray &data)
{
    if (m_process->write(data) != data.size())
        return false;
    return m_process->waitForBytesWritten(5000);
}

void ChildProcess::Kill()
{
    // Only while the leader is not yet reaped: its id cannot name another group then.
    if (m_pid > 0 && IsRunning()) {
        // Noted before the kill, so that Status calls this end one sent by the test and
        // EndedByUnsentSignal does not take it for a crash.
        m_sentSignals.append(SIGKILL);
        ::kill(-pid_t(m_pid), SIGKILL);
        ::kill(pid_t(m_pid), SIGKILL);
        // Waits for the end so that QProcess reaps the child and its state is final when Kill
        // returns.
        m_process->waitForFinished(10000);
    }
}

// A missing log comes back as text and not as an error, since the result goes straight into a
// failure message.
QString LogTail(const QString &path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log at %1)").arg(path);
    // Enough of the end for the lines asked for, even when they are long.
    constexpr qint64 kTailBytes = 16 * 1024;
    // A log of 20000 bytes is read from byte 3616 on, which keeps a huge log out of memory.
    if (file.size() > kTailBytes)
        file.seek(file.size() - kTailBytes);
    QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The line break at the end of the log leaves an empty last piece that would use up one of the
    // lines: of "a", "b" and that piece, a request for two would give "b" and nothing.
    if (!all.isEmpty() && all.last().isEmpty())
        all.removeLast();
    if (all.size() > lines)
        all = all.mid(all.size() - lines);
    return all.join(QLatin1Char('\n'));
}

// --------------------------------------------------------------------- XClient

struct XClient::Native {
    // Null when the connection failed, which is what IsConnected tests. Owned here, like
    // keySymbols, and released by the XClient destructor.
    xcb_connection_t *connection = nullptr;
    // The root window of the screen the display name selects; key grabs and property queries go to
    // it.
    xcb_window_t root = XCB_NONE;
    xcb_key_symbols_t *keySymbols = nullptr;

    // Interns the name even if the server does not know it yet, so asking for something absent
    // gives a valid atom that simply has no owner or value. Costs a round trip, and gives
    // XCB_ATOM_NONE when no reply comes.
    xcb_atom_t Atom(const char *name) const
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    // One keysym can sit on several keys, so this gives a list. It is empty when the keyboard map
    // has no such key. The array from the library ends with XCB_NO_SYMBOL and has to be freed
    // here.
    QList<quint8> KeyCodes(quint32 keysym) const
    {
        QList<quint8> codes;
        if (xcb_keycode_t *list = xcb_key_symbols_get_keycode(keySymbols, keysym)) {
            for (xcb_keycode_t *code = list; *code != XCB_NO_SYMBOL; ++code)
                codes.append(*code);
            std::free(list);
        }
        return codes;
    }
};

// A failed connection leaves an object that can still be used: IsConnected is false and the
// queries return early.
XClient::XClient(const QString &display) : d(std::make_unique<Native>())
{
    int screen = 0;
    d->connection = xcb_connect(display.toLocal8Bit().constData(), &screen);
    if (xcb_connection_has_error(d->connection)) {
        // xcb_connect returns an object even when it fails, and that one has to be released too.
        xcb_disconnect(d->connection);
        d->connection = nullptr;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(d->connection));
    // Steps to the screen the display name asked for: 0 takes the first one, 1 moves on once.
    for (int i = 0; i < screen && it.rem > 0; ++i)
        xcb_screen_next(&it);
    d->root = it.data->root;
    d->keySymbols = xcb_key_symbols_alloc(d->connection);
}

XClient::~XClient()
{
    if (d->keySymbols)
        xcb_key_symbols_free(d->keySymbols);
    if (d->connection)
        xcb_disconnect(d->connection);
}

bool XClient::IsConnected() const
{
    return d->connection != nullptr;
}

// A tray host makes itself known by owning a selection, which is how Desktop::Start finds out that
// one is in place. No connection and no reply both count as not owned.
bool XClient::SelectionHasOwner(const char *selection)
{
    if (!IsConnected())
        return false;
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        d->connection, xcb_get_selection_owner(d->connection, d->Atom(selection)), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

// Tells only whether the property exists: any type is accepted, and an absent property is reported
// with no type.
bool XClient::RootHasProperty(const char *property)
{
    if (!IsConnected())
        return false;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        d->connection,
        xcb_get_property(d->connection, 0, d->root, d->Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
        nullptr);
    const bool present = reply && reply->type != XCB_NONE;
    std::free(reply);
    return present;
}

// Counts the modifier variants of a shortcut that this client cannot grab. 0 means all of them are
// free, and a count equal to the size of X11GrabVariants means all are held. -1 means the question
// could not be put: no connection, no X11 form of the keys, or no key for the keysym. Of several
// key codes only the first is tried.
int XClient::GrabbedVariants(QKeyCombination combination)
{
    const std::optional<X11KeyCombination> key = X11KeyCombinationFor(combination);
    if (!IsConnected() || !key)
        return -1;
    const QList<quint8> codes = d->KeyCodes(key->keysym);
    if (codes.isEmpty())
        return -1;
    // Trying to grab what another client holds answers BadAccess; what we
    // could grab is given back at once.
    int held = 0;
    for (quint16 modifiers : X11GrabVariants(key->modifiers)) {
        xcb_void_cookie_t cookie = xcb_grab_key_checked(d->connection, 0, d->root, modifiers, codes.first(),
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // A null result from the check means the grab succeeded, so that variant was free and has
        // to be given back.
        if (xcb_generic_error_t *error = xcb_request_check(d->connection, cookie)) {
            ++held;
            std::free(error);
        } else {
            xcb_ungrab_key(d->connection, codes.first(), d->root, modifiers);
        }
    }
    // A round trip, so that what was taken for the test is free again on return.
    std::free(xcb_get_input_focus_reply(d->connection, xcb_get_input_focus(d->connection), nullptr));
    return held;
}

// Takes the shortcut as a rival client would, once per key code and per entry of extraModifiers;
// an entry of 0 stands for the plain combination. A refused grab makes the result false but does
// not stop the others, and those that succeeded are held until Release or the end of the
// connection.
bool XClient::Grab(QKeyCombination combination, const QList<quint16> &extraModifiers)
{
    const std::optional<X11KeyCombination> key = X11KeyCombinationFor(combination);
    if (!IsConnected() || !key)
        return false;
    bool ok = true;
    for (quint8 code : d->KeyCodes(key->keysym)) {
        for (quint16 extra : extraModifiers) {
            xcb_void_cookie_t cookie = xcb_grab_key_checked(d->connection, 0, d->root, key->modifiers | extra,
                                                            code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t *error = xcb_request_check(d->connection, cookie)) {
                ok = false;
                std::free(error);
            }
        }
    }
    return ok;
}

// Drops every key grab this client has on the root window, whichever call made it; the grabs of
// other clients are untouched.
void XClient::Release()
{
    if (!IsConnected())
        return;
    xcb_ungrab_key(d->connection, XCB_GRAB_ANY, d->root, XCB_MOD_MASK_ANY);
    xcb_flush(d->connection);
    // A round trip, so the release is done before the test goes on.
    std::free(xcb_get_input_focus_reply(d->connection, xcb_get_input_focus(d->connection), nullptr));
}

// The X server puts pressed mouse buttons into this mask as well, so test single bits and not the
// whole value. 0 also stands for no connection or no reply.
quint16 XClient::ModifierState()
{
    if (!IsConnected())
        return 0;
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(d->connection, xcb_query_pointer(d->connection, d->root), nullptr);
    const quint16 mask = reply ? reply->mask : 0;
    std::free(reply);
    return mask;
}

// --------------------------------------------------------------------- Desktop

Desktop::Desktop() = default;

// Also cleans up after a Start that failed halfway: members that were never set are null, and
// resetting those does nothing.
Desktop::~Desktop()
{
    // Clients first, the server last.
    m_x.reset();
    m_trayHost.reset();
    m_windowManager.reset();
    m_xvfb.reset();
    if (m_mutter) {
        // Its own end takes Xwayland along and removes the display's lock files.
        m_mutter->Signal(SIGTERM);
        // If mutter takes longer than ten seconds, the reset that follows kills it with its group.
        m_mutter->WaitForExit(10000);
        m_mutter.reset();
    }
    m_bus.reset();
    // Only StartMutter fills m_xauthority, so the variable is touched only where it was changed. A
    // variable that was unset before is removed and not left empty.
    if (!m_xauthority.isEmpty()) {
        if (m_hadXauthority)
            qputenv("XAUTHORITY", m_previousXauthority);
        else
            qunsetenv("XAUTHORITY");
    }
}

// Start checks neither for mutter nor for Xwayland by name among its tools, so this is where a
// caller learns whether the MutterWayland kind can run here. XvfbInstalled answers the same for
// the other two kinds.
bool Desktop::MutterInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("mutter")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty();
}

// Empty for X11WithTray, the kind for which Start brings up no bus.
QString Desktop::SessionBusAddress() const
{
    return m_bus ? m_bus->Address() : QString();
}

bool Desktop::XvfbInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

// On false, error holds the reason if the caller passed a pointer, and whatever was already
// started runs on until the destructor. The order of the steps is fixed by what they need: folders
// before the bus and servers, the display before its clients, the window manager before the tray
// host.
bool Desktop::Start(const QString &logFolder, QString *error, DesktopKind kind)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    m_kind = kind;
    // Checked before anything starts, so that a missing tool is named at once and does not show up
    // later as an empty answer from RunTool.
    QStringList tools = {QStringLiteral("xdotool"), QStringLiteral("xwininfo"), QStringLiteral("import")};
    if (kind != DesktopKind::MutterWayland)
        tools << QStringLiteral("openbox");
    if (kind == DesktopKind::X11WithTray)
        tools << QStringLiteral("trayer");
    for (const QString &tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return fail(QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(tool));
    }
    if (!m_root.isValid())
        return fail(QStringLiteral("no temporary folder"));
    m_logFolder = logFolder;
    QDir().mkpath(m_logFolder);
    const QDir root(m_root.path());
    for (const char *sub : {"home", "data", "config", "cache", "runtime"})
        root.mkpath(QString::fromLatin1(sub));
    // XDG_RUNTIME_DIR has to belong to its user alone (mode 0700); programs that check this
    // complain or refuse otherwise.
    QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Comes before the servers and the window manager because their environments carry the address
    // of this bus.
    if (kind != DesktopKind::X11WithTray) {
        m_bus = std::make_unique<pv::test::PrivateSessionBus>();
        const QString why = m_bus->Start();
        if (!why.isEmpty())
            return fail(why);
    }
    if (kind == DesktopKind::MutterWayland)
        return StartMutter(error);
    if (!StartXvfb(error))
        return false;

    // Can only be built now: it contains the display number that StartXvfb has just learned.
    QProcessEnvironment environment = ProgramEnvironment();
    m_windowManager = std::make_unique<ChildProcess>();
    if (!m_windowManager->Start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, environment,
                                m_logFolder + QStringLiteral("/openbox.log")))
        return fail(QStringLiteral("openbox did not start"));
    // A launched window manager is not yet a working one. It sets this root property once it
    // manages the screen, and windows opened earlier might go unmanaged.
    if (!WaitUntil([this] { return m_x->RootHasProperty("_NET_SUPPORTING_WM_CHECK"); }))
        return fail(QStringLiteral("openbox did not take over the screen"));
    if (kind == DesktopKind::X11WithoutTray)
        return true;

    m_trayHost = std::make_unique<ChildProcess>();
    if (!m_trayHost->Start(QStringLiteral("trayer"),
                           {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                            QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                            QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--transparent"),
                            QStringLiteral("false")},
                           environment, m_logFolder + QStringLiteral("/trayer.log")))
        return fail(QStringLiteral("trayer did not start"));
    // Both are needed: the selection shows that icons can dock, and the panel window is where
    // TrayIconsOf looks for them.
    if (!WaitUntil([this] { return m_x->SelectionHasOwner("_NET_SYSTEM_TRAY_S0") && TrayPanel() != 0; }))
        return fail(QStringLiteral("trayer did not become the tray host"));
    return true;
}

bool Desktop::StartXvfb(QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Xvfb picks a free display itself and writes its number when it accepts clients.
    m_xvfb = std::make_unique<ChildProcess>();
    // The "1" after -displayfd is standard output, which is why this child is started with
    // readStdout.
    if (!m_xvfb->Start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")},
                       QProcessEnvironment::systemEnvironment(), m_logFolder + QStringLiteral("/Xvfb.log"), true))
        return fail(QStringLiteral("Xvfb did not start"));
    const std::optional<QString> number = m_xvfb->ReadLine(30000);
    bool numeric = false;
    // toInt is called only for its verdict, through the comma; the text itself is used below. "99"
    // gives the display ":99", while a stray message fails here.
    if (!number || (number->toInt(&numeric), !numeric))
        return fail(QStringLiteral("Xvfb did not report a display (see Xvfb.log)"));
    m_display = QLatin1Char(':') + *number;

    m_x = std::make_unique<XClient>(m_display);
    if (!m_x->IsConnected())
        return fail(QStringLiteral("cannot connect to %1").arg(m_display));
    return true;
}

bool Desktop::StartMutter(QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // mutter starts Xwayland itself; once both displays take clients it runs
    // the command after "--", which reports the X display and its cookie file.
    m_waylandDisplay = QStringLiteral("pinvale-e2e-%1").arg(::getpid());
    // The shell replaces itself with sleep after the report, so the command does not end while the
    // tests run. The fixed first word lets the loop below find the report among other output.
    QStringList command = {QStringLiteral("mutter"),
                           QStringLiteral("--wayland"),
                           QStringLiteral("--headless"),
                           QStringLiteral("--virtual-monitor"),
                           QStringLiteral("1024x768"),
                           QStringLiteral("--wayland-display"),
                           m_waylandDisplay,
                           QStringLiteral("--sm-disable"),
                           QStringLiteral("--"),
                           QStringLiteral("sh"),
                           QStringLiteral("-c"),
                           QStringLiteral("echo \"PINVALE-DISPLAY $DISPLAY $XAUTHORITY\"; exec sleep 100000")};
    // Xwayland insists on a world-writable, sticky /tmp/.X11-unix. Where the
    // machine's is not, root gives mutter a private one in a mount namespace
    // of its own (the abstract socket still reaches the other clients).
    struct stat x11 = {};
    // The mask 01022 is the sticky bit with write access for group and others. Mode 1777 contains
    // all three bits and passes; mode 0755 contains none and does not. A folder that does not
    // exist passes too, because stat fails.
    const bool x11DirUsable = ::stat("/tmp/.X11-unix", &x11) != 0 || (x11.st_mode & 01022) == 01022;
    QString program = command.takeFirst();
    if (!x11DirUsable) {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (::geteuid() != 0 || unshare.isEmpty())
            return fail(QStringLiteral("/tmp/.X11-unix is not world-writable and sticky, which Xwayland needs; "
                                       "only root can give mutter a private one (with unshare)"));
        // The second "sh" only fills $0, so "$@" is mutter with all its arguments. Each step
        // replaces the one before instead of starting a child, so the process id that m_mutter
        // holds becomes mutter's own and SIGTERM reaches it.
        command = QStringList{QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec \"$@\""),
                              QStringLiteral("sh"), program}
                  + command;
        program = unshare;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without this mutter would inherit the display and session of the desktop the tests are run
    // from.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "XDG_SESSION_TYPE",
                             "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), HomePath());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeDir());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), DataHome());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), SessionBusAddress());
    // Nothing listens at this path, so a try to reach the machine's system bus fails.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_root.filePath(QStringLiteral("no-system-bus")));
    // Settings live in memory only, so the user's own neither influence the run nor get changed.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    m_mutter = std::make_unique<ChildProcess>();
    if (!m_mutter->Start(program, command, environment, m_logFolder + QStringLiteral("/mutter.log"), true))
        return fail(QStringLiteral("mutter did not start"));
    QStringList reported;
    // Other lines that mutter prints are skipped. The 60 seconds apply to each line anew; the loop
    // also ends when mutter dies, as ReadLine then returns nothing.
    for (;;) {
        const std::optional<QString> line = m_mutter->ReadLine(60000);
        if (!line)
            return fail(QStringLiteral("mutter reported no X display (see mutter.log)"));
        if (line->startsWith(QStringLiteral("PINVALE-DISPLAY "))) {
            reported = line->split(QLatin1Char(' '));
            break;
        }
    }
    // The report ":1 /path" splits into three parts with ":1" at index 1. An empty display
    // followed by a path leaves an empty text there and fails.
    if (reported.size() < 2 || !reported.at(1).startsWith(QLatin1Char(':')))
        return fail(QStringLiteral("mutter started no Xwayland (see mutter.log)"));
    m_display = reported.at(1);
    // With no cookie file the report has only two parts and this is empty, which later means that
    // XAUTHORITY is left alone.
    m_xauthority = reported.value(2);
    // This process's own X connections (the probes, xdotool) need the cookie too.
    m_hadXauthority = qEnvironmentVariableIsSet("XAUTHORITY");
    m_previousXauthority = qgetenv("XAUTHORITY");
    // Has to come before the XClient is made, since xcb reads the cookie file's name from this
    // process's environment when it connects.
    if (!m_xauthority.isEmpty())
        qputenv("XAUTHORITY", m_xauthority.toLocal8Bit());
    m_x = std::make_unique<XClient>(m_display);
    if (!m_x->IsConnected())
        return fail(QStringLiteral("cannot connect to Xwayland at %1").arg(m_display));
    if (!WaitUntil([this] { return m_x->RootHasProperty("_NET_SUPPORTING_WM_CHECK"); }))
        return fail(QStringLiteral("mutter does not manage the X windows"));
    return true;
}

QString Desktop::HomePath() const
{
    return m_root.filePath(QStringLiteral("home"));
}

QString Desktop::DataHome() const
{
    return m_root.filePath(QStringLiteral("data"));
}

QString Desktop::RuntimeDir() const
{
    return m_root.filePath(QStringLiteral("runtime"));
}

QString Desktop::StickerIniPath() const
{
    return DataHome() + QStringLiteral("/Pinvale Files/sticker.ini");
}

// No value means the file cannot be opened, for instance because it is not written yet; an empty
// file gives an empty string.
std::optional<QString> Desktop::ReadStickerIni() const
{
    QFile file(StickerIniPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// For an instance with its own settings and data on the same desktop: the five folders under root
// replace the shared ones, while display, cookie and buses stay as ProgramEnvironment sets them.
// Makes the folders if they are missing.
QProcessEnvironment Desktop::ProgramEnvironmentAt(const QString &root) const
{
    const QDir folder(root);
    for (const char *sub : {"home", "data", "config", "cache", "runtime"})
        folder.mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(folder.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = ProgramEnvironment();
    environment.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("runtime")));
    return environment;
}

// Starts from the environment of the test process, takes out what ties it to the surrounding
// session and points the rest at this desktop. Valid only after the display is known.
QProcessEnvironment Desktop::ProgramEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"SESSION_MANAGER", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_SESSION_TYPE",
                             "XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORMTHEME", "DESKTOP_SESSION"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // Holds for the mutter kind too: the program then runs through Xwayland, and the X tools used
    // here can see its windows.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!m_xauthority.isEmpty())
        environment.insert(QStringLiteral("XAUTHORITY"), m_xauthority);
    // The program still gets to see that it is in a Wayland session, although its windows are X
    // windows.
    if (m_kind == DesktopKind::MutterWayland) {
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    }
    environment.insert(QStringLiteral("HOME"), HomePath());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), DataHome());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeDir());
    // No session bus: Qt then docks the tray icon with the XEmbed protocol, and
    // nothing tries to start a bus daemon that would outlive the test.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       m_bus ? m_bus->Address() : QStringLiteral("unix:path=") + m_root.filePath(QStringLiteral("no-bus")));
    // Nor a system bus: the program never announces itself to the machine's
    // zero-configuration daemon.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_root.filePath(QStringLiteral("no-system-bus")));
    // In a build with AddressSanitizer a leak report would change the exit status, and EndWith
    // accepts nothing but 0.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return environment;
}

// Blocks until the tool ends. False covers a tool that did not start, ran out of time, died or
// exited with a status other than 0. In the last two cases output is still filled, which
// SearchWindows makes use of; in the first two it is left as it was. The cookie for Xwayland comes
// along through XAUTHORITY of this process.
bool Desktop::RunTool(const QString &program, const QStringList &arguments, QString *output, int timeoutMs) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(environment);
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(program, arguments);
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(5000);
        return false;
    }
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput());
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

namespace {

// Reads decimal ids, one to a line as xdotool prints them; a line that is no number is skipped.
QList<quint32> ParseWindowIds(const QString &text)
{
    QList<quint32> ids;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint32 id = line.trimmed().toUInt(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

} // namespace

QList<quint32> Desktop::SearchWindows(const QStringList &xdotoolSearchArguments) const
{
    QString output;
    // xdotool answers 1 when nothing matches: that is an empty list, not an error.
    RunTool(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + xdotoolSearchArguments, &output);
    return ParseWindowIds(output);
}

// xdotool compares the process id that a window states in its own _NET_WM_PID property, so a
// window without one is not found.
QList<quint32> Desktop::WindowsOfPid(qint64 pid, bool onlyVisible) const
{
    QStringList arguments;
    if (onlyVisible)
        arguments << QStringLiteral("--onlyvisible");
    arguments << QStringLiteral("--pid") << QString::number(pid);
    return SearchWindows(arguments);
}

std::optional<QRect> Desktop::WindowGeometry(quint32 window) const
{
    QString output;
    if (!RunTool(QStringLiteral("xdotool"),
                 {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)}, &output))
        return std::nullopt;
    QHash<QString, int> values;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line "WIDTH=800" is cut at index 5 into the key "WIDTH" and the value 800. Lines with
        // no name before the sign are passed over.
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1).toInt());
    }
    // Without this check, output lacking a size would turn into an empty rectangle that looks like
    // a real answer.
    if (!values.contains(QStringLiteral("WIDTH")))
        return std::nullopt;
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

// The window manager keeps this list from bottom to top, so the last entry is the topmost window.
// Empty also when the property cannot be read.
QList<quint32> Desktop::StackingOrder() const
{
    QString output;
    if (!RunTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")},
                 &output))
        return {};
    QList<quint32> windows;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const QRegularExpressionMatch &m : id.globalMatch(output))
        windows.append(m.captured().toUInt(nullptr, 16));
    return windows;
}

// Empty both for a window without a title and for one that no longer exists.
QString Desktop::WindowName(quint32 window) const
{
    QString output;
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(window)}, &output);
    return output.trimmed();
}

// Viewable is stricter than mapped: a mapped window inside an unmapped parent does not count. A
// window that is gone gives false.
bool Desktop::IsViewable(quint32 window) const
{
    QString output;
    return RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}, &output)
           && output.contains(QLatin1String("Map State: IsViewable"));
}

// Covers all levels below the window and not just its direct children, since -tree prints the
// whole subtree.
QList<quint32> Desktop::Descendants(quint32 window) const
{
    QString output;
    if (!RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(window)},
                 &output))
        return {};
    // Child lines read "     0x600006 "name": ("class" "Class")  22x22+0+0  +1001+745".
    static const QRegularExpression childLine(QStringLiteral("^\\s+(0x[0-9a-fA-F]+) "));
    QList<quint32> ids;
    const QStringList lines = output.split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(QRegularExpression(QStringLiteral("^\\s+\\d+ child")));
    // A start of -1 becomes 0, so without a heading the whole output is read. The lines on top do
    // no harm: childLine wants the id right after the indent, and there words come first.
    for (qsizetype i = qMax<qsizetype>(start, 0); i < lines.size(); ++i) {
        const QRegularExpressionMatch match = childLine.match(lines[i]);
        if (match.hasMatch())
            ids.append(match.captured(1).toUInt(nullptr, 16));
    }
    return ids;
}

// The class name narrows the search and the title then has to match exactly. 0 means no panel, as
// it is not a valid window id.
quint32 Desktop::TrayPanel() const
{
    // trayer's docked window: instance name "panel", title "panel".
    const QList<quint32> panels = SearchWindows({QStringLiteral("--classname"), QStringLiteral("^panel$")});
    for (quint32 window : panels) {
        if (WindowName(window) == QLatin1String("panel"))
            return window;
    }
    return 0;
}

// An icon that has docked is a window of the program that now sits below the panel. Neither test
// is enough alone: the program has other windows, and the panel may hold icons of others.
QList<quint32> Desktop::TrayIconsOf(qint64 pid) const
{
    const quint32 panel = TrayPanel();
    if (panel == 0)
        return {};
    const QList<quint32> inPanel = Descendants(panel);
    QList<quint32> icons;
    for (quint32 window : WindowsOfPid(pid)) {
        if (inPanel.contains(window))
            icons.append(window);
    }
    return icons;
}

// Takes xdotool's notation, such as "ctrl+c". With no window named, xdotool feeds the keys to the
// server as if typed, so key grabs see them as well.
bool Desktop::SendKeys(const QString &keys) const
{
    return RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

// Move and click travel in one xdotool call, which keeps their order. The point is in root window
// coordinates.
bool Desktop::MouseClick(const QPoint &where, int button) const
{
    return RunTool(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(where.x()), QString::number(where.y()),
                    QStringLiteral("click"), QString::number(button)});
}

bool Desktop::Screenshot(const QString &path) const
{
    return RunTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
}

QImage Desktop::Grab() const
{
    const QString path = m_root.filePath(QStringLiteral("grab.png"));
    // Removes the last picture first, so a failed screenshot cannot pass off an old one as new;
    // the result is then a null image.
    QFile::remove(path);
    if (!Screenshot(path))
        return {};
    return QImage(path);
}

// -------------------------------------------------------------- StickerProgram

StickerProgram::StickerProgram(Desktop &desktop, const QString &logName)
    : m_desktop(desktop), m_logName(logName)
{
}

// The environment given here is used as it is. The other constructor leaves it open, and Start
// then asks the desktop for it at that moment.
StickerProgram::StickerProgram(Desktop &desktop, const QString &logName, const QProcessEnvironment &environment)
    : m_desktop(desktop), m_logName(logName), m_environment(environment)
{
}

// A second start under the same log name adds to the log and does not replace it.
bool StickerProgram::Start(const QStringList &arguments)
{
    return m_process.Start(QStringLiteral(PV_STICKER_PATH), arguments,
                           m_environment ? *m_environment : m_desktop.ProgramEnvironment(),
                           m_desktop.LogFolder() + QLatin1Char('/') + m_logName);
}

QString StickerProgram::LogPath() const
{
    return m_desktop.LogFolder() + QLatin1Char('/') + m_logName;
}

std::string StickerProgram::Report()
{
    // Called for its side effect: it takes in an end that has just happened, so that the status
    // below is not out of date.
    m_process.StillRunning();
    return QStringLiteral("%1 (pid %2) %3; the end of %4:\n%5\n")
        .arg(QStringLiteral(PV_STICKER_PATH))
        .arg(Pid())
        .arg(m_process.Status(), m_logName, LogTail(LogPath()))
        .toStdString();
}

::testing::AssertionResult StickerProgram::StillRunning()
{
    if (m_process.StillRunning())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the program is no longer running: " << Report();
}

// Ready means that the program's tray icon has docked in the panel. The wait stops early if the
// program ends, and the last test turns that into false. On a desktop without a tray panel the
// icon list stays empty and the time runs out.
bool StickerProgram::WaitUntilReady(int timeoutMs)
{
    return WaitUntil([this] { return !m_process.IsRunning() || !m_desktop.TrayIconsOf(Pid()).isEmpty(); },
                     timeoutMs, 100)
           && m_process.IsRunning();
}

::testing::AssertionResult StickerProgram::EndWith(int signalNumber, int timeoutMs)
{
    // Checked first so that an earlier crash is reported as such and not blamed on the signal.
    if (!m_process.StillRunning())
        return ::testing::AssertionFailure() << "the program had ended before signal " << signalNumber
                                             << " was sent: " << Report();
    if (!m_process.Signal(signalNumber))
        return ::testing::AssertionFailure() << "cannot send signal " << signalNumber << ": " << Report();
    if (!m_process.WaitForExit(timeoutMs))
        return ::testing::AssertionFailure() << "the program did not end within " << timeoutMs
                                             << " ms of signal " << signalNumber << ": " << Report();
    // The program has to catch the signal and leave with status 0; being ended by the signal
    // itself counts as a failure.
    if (!m_process.ExitedNormally() || m_process.ExitCode() != 0)
        return ::testing::AssertionFailure() << "after signal " << signalNumber << ": " << Report();
    return ::testing::AssertionSuccess();
}

} // namespace pv::e2e
