// Start-up of the real program on a real X server: from starting the
// executable until every stored note is a mapped sticker window, for 100,
// 200 and 1,000 stored notes, on Xvfb with the openbox window manager and on
// a bare Xvfb (no window manager: what the program itself costs). Memory of
// the program at that moment (VmRSS, VmHWM from /proc) is reported as
// counters; "KB_per_note" is the growth over a program with no notes.
//
// Needs Xvfb (and openbox for the managed cases); a case whose tools are
// missing is skipped. Run the Release build: the figures of a sanitizer
// build mean nothing.
#include "app/NoteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kWidth = 225;
constexpr int kHeight = 160;

// Shown, full stickers in place (so each becomes one mapped 225 x 160
// window), with texts, colours and a few alarms like a real store.
QList<pv::StoredNote> ShownNotes(int count)
{
    QRandomGenerator random(20241215);
    QList<pv::StoredNote> notes;
    for (int i = 0; i < count; ++i) {
        pv::StoredNote n;
        const int lines = 1 + random.bounded(4);
        for (int l = 0; l < lines; ++l)
            n.Note += (l ? QStringLiteral("\n") : QString()) + QStringLiteral("note %1 line %2 with some words").arg(i).arg(l);
        n.Left = random.bounded(1024 - kWidth);
        n.Top = random.bounded(768 - kHeight);
        n.Created = QStringLiteral("15.12.2026 (10:%1)").arg(i % 60, 2, 10, QLatin1Char('0'));
        n.ColorIndex = 5 * random.bounded(52);
        n.ID = QString::number(n.ColorIndex) + QStringLiteral("1512261000") + QString::number(i).rightJustified(4, u'0');
        n.AlphaBlend = random.bounded(3) != 0;
        if (i % 4 == 0) {
            n.Alarm.AlarmEnabled = true;
            n.Alarm.AlarmTime = EncodeDateTime(QDate(2030, 1, 1).addDays(i), QTime(9, 0, 0));
        }
        notes.append(n);
    }
    return notes;
}

// A child process in its own group that dies with the benchmark.
class Child
{
public:
    ~Child() { Kill(); }
    bool Start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
               bool readStdout = false)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessEnvironment(environment);
        if (!readStdout)
            m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        m_process.start();
        return m_process.waitForStarted(20000);
    }
    qint64 Pid() const { return m_process.processId(); }
    QProcess &Process() { return m_process; }
    void Kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(-pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
};

// Xvfb, and openbox when asked for, with a connection that sees every
// top-level window being mapped.
class Display
{
public:
    bool Start(bool windowManager, QString *error)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || (windowManager && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())) {
            *error = QStringLiteral("Xvfb or openbox is not installed");
            return false;
        }
        if (!m_xvfb.Start(QStringLiteral("Xvfb"),
                          {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")},
                          QProcessEnvironment::systemEnvironment(), true)
            || !m_xvfb.Process().waitForReadyRead(30000)) {
            *error = QStringLiteral("Xvfb did not start");
            return false;
        }
        m_name = QLatin1Char(':') + QString::fromLatin1(m_xvfb.Process().readLine()).trimmed();
        m_connection = xcb_connect(m_name.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_connection)) {
            *error = QStringLiteral("cannot connect to ") + m_name;
            return false;
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        if (windowManager) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DISPLAY"), m_name);
            if (!m_windowManager.Start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, environment)) {
                *error = QStringLiteral("openbox did not start");
                return false;
            }
            QThread::msleep(1500); // until it manages the screen
        }
        return true;
    }

    ~Display()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    QString Name() const { return m_name; }

    // Drops what happened so far.
    void Drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // Waits until `count` windows of a sticker's size have been mapped on
    // the root window (directly, or as a window manager's frames).
    bool WaitForMappedStickers(int count, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        int mapped = 0;
        while (mapped < count) {
            xcb_generic_event_t *event = xcb_poll_for_event(m_connection);
            if (!event) {
                const qint64 left = timeoutMs - timer.elapsed();
                if (left <= 0 || xcb_connection_has_error(m_connection))
                    return false;
                pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
                ::poll(&fd, 1, int(std::min<qint64>(left, 100)));
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                xcb_get_geometry_reply_t *g =
                    xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, map->window), nullptr);
                if (g && g->width == kWidth && g->height == kHeight)
                    ++mapped;
                std::free(g);
            }
            std::free(event);
        }
        return true;
    }

private:
    Child m_xvfb;
    Child m_windowManager;
    QString m_name;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// kB of a /proc/<pid>/status line such as "VmRSS:".
double StatusKB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

// A private HOME/XDG tree holding a store of `count` notes.
struct Home
{
    explicit Home(int count)
    {
        for (const char *sub : {"home", "data/Pinvale Files", "config", "cache", "runtime", "documents"})
            QDir(dir.path()).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString ini = dir.filePath(QStringLiteral("data/Pinvale Files/sticker.ini"));
        QFile file(ini);
        if (file.open(QIODevice::WriteOnly))
            file.write("[Configuration]\nExitProc=0\n");
        file.close();
        pv::SaveNoteStore(ini, ShownNotes(count), true);
    }

    QProcessEnvironment Environment(const QString &display) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"SESSION_MANAGER", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORMTHEME"})
            e.remove(QString::fromLatin1(name));
        e.insert(QStringLiteral("DISPLAY"), display);
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        e.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        e.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        e.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        e.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("documents")));
        e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                 QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
        return e;
    }

    QTemporaryDir dir;
};

// Memory of the program with no notes at all, per window-manager setting.
double BaselineKB(bool windowManager)
{
    static std::optional<double> cached[2];
    std::optional<double> &slot = cached[windowManager ? 1 : 0];
    if (slot)
        return *slot;
    Display display;
    QString error;
    if (!display.Start(windowManager, &error))
        return 0;
    Home home(0);
    Child program;
    if (!program.Start(QStringLiteral(PV_STICKER_PATH), {}, home.Environment(display.Name())))
        return 0;
    QThread::msleep(2500); // start-up done, start-up balloon shown
    slot = StatusKB(program.Pid(), "VmRSS:");
    program.Process().terminate();
    program.Process().waitForFinished(20000);
    return *slot;
}

void BM_StartUntilEveryStickerIsMapped(benchmark::State &state)
{
    const int count = int(state.range(0));
    const bool windowManager = state.range(1) != 0;
    Display display;
    QString error;
    if (!display.Start(windowManager, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const Home home(count);
    double rss = 0;
    double hwm = 0;
    for (auto _ : state) {
        display.Drain();
        Child program;
        QElapsedTimer timer;
        timer.start();
        if (!program.Start(QStringLiteral(PV_STICKER_PATH), {}, home.Environment(display.Name()))) {
            state.SkipWithError("the program did not start");
            return;
        }
        if (!display.WaitForMappedStickers(count, 120000)) {
            state.SkipWithError("not every sticker was mapped in time");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QThread::msleep(300); // let painting settle before reading memory
        rss = StatusKB(program.Pid(), "VmRSS:");
        hwm = StatusKB(program.Pid(), "VmHWM:");
        // Ended without saving: the store stays as it was for the next round.
        program.Kill();
    }
    const double baseline = BaselineKB(windowManager);
    state.counters["notes"] = count;
    state.counters["VmRSS_MB"] = rss / 1024;
    state.counters["VmHWM_MB"] = hwm / 1024;
    state.counters["base_MB"] = baseline / 1024;
    state.counters["KB_per_note"] = count > 0 && baseline > 0 ? (rss - baseline) / count : 0;
}

// {notes, window manager}
BENCHMARK(BM_StartUntilEveryStickerIsMapped)
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({100, 0})
    ->Args({200, 0})
    ->Args({1000, 0})
    ->ArgNames({"notes", "openbox"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
