// Start-up of the real program on a real X server: from starting the
// executable until every stored note is a mapped sticker window, for 1, 200
// and 1,000 stored notes, on Xvfb with the openbox window manager and on a
// bare Xvfb (no window manager: what the program itself costs). Memory of
// the program once it is idle (VmRSS, VmHWM from /proc) is reported as
// counters; "KB_per_note" is the growth over a program with no notes.
//
// Each case runs twice: the program, then its floor (StartupFloor.cpp, the
// same windows in the barest Qt). A table at the end sets the two side by
// side with their ratios (medians of PV_STARTUP_ROUNDS rounds, default 3).
// PV_STARTUP_STICKER names another build of the program to measure instead.
// Memory is read once the process has gone idle: mapped is not yet painted.
//
// Needs Xvfb (and openbox for the managed cases); a case whose tools are
// missing is skipped. Run the Release build: the figures of a sanitizer
// build mean nothing.
#include "core/NoteStore.h"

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

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>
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

// CPU time (user + system, in clock ticks) the process has used so far.
qint64 CpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// Waits until the process has been idle for a while: every window mapped
// need not be painted yet, and memory is read once everything is drawn.
void WaitUntilIdle(qint64 pid, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    qint64 last = CpuTicks(pid);
    int quiet = 0;
    while (quiet < 2 && timer.elapsed() < timeoutMs) {
        QThread::msleep(250);
        const qint64 now = CpuTicks(pid);
        quiet = now - last <= 1 ? quiet + 1 : 0;
        last = now;
    }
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

enum class Program { Pinvale, Floor };

QString ProgramPath(Program program)
{
    if (program == Program::Floor)
        return QString::fromUtf8(PV_FLOOR_PATH);
    // Another build of the program (an older one, to compare) when asked for.
    const QString other = qEnvironmentVariable("PV_STARTUP_STICKER");
    return other.isEmpty() ? QString::fromUtf8(PV_STICKER_PATH) : other;
}

QStringList ProgramArguments(Program program, int count)
{
    return program == Program::Pinvale ? QStringList() : QStringList{QString::number(count)};
}

// Memory of a program with no notes at all, per program and window-manager setting.
double BaselineKB(Program program, bool windowManager)
{
    static std::optional<double> cached[2][2];
    std::optional<double> &slot = cached[int(program)][windowManager ? 1 : 0];
    if (slot)
        return *slot;
    Display display;
    QString error;
    if (!display.Start(windowManager, &error))
        return 0;
    Home home(0);
    Child child;
    if (!child.Start(ProgramPath(program), ProgramArguments(program, 0), home.Environment(display.Name())))
        return 0;
    QThread::msleep(2500); // start-up done, start-up balloon shown
    WaitUntilIdle(child.Pid());
    slot = StatusKB(child.Pid(), "VmRSS:");
    child.Process().terminate();
    child.Process().waitForFinished(20000);
    return *slot;
}

struct Figures
{
    double seconds = 0; // median of the rounds
    double rssKB = 0;   // median of the rounds
    double baseKB = 0;
    double PerNoteKB(int count) const { return count > 0 && baseKB > 0 ? (rssKB - baseKB) / count : 0; }
};

// What each case measured, for the side-by-side table printed at the end.
std::map<std::tuple<int, bool, Program>, Figures> &Results()
{
    static std::map<std::tuple<int, bool, Program>, Figures> results;
    return results;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_StartUntilEveryWindowIsMapped(benchmark::State &state, Program program)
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
    std::vector<double> seconds;
    std::vector<double> rss;
    double hwm = 0;
    for (auto _ : state) {
        display.Drain();
        Child child;
        QElapsedTimer timer;
        timer.start();
        if (!child.Start(ProgramPath(program), ProgramArguments(program, count), home.Environment(display.Name()))) {
            state.SkipWithError("the program did not start");
            return;
        }
        if (!display.WaitForMappedStickers(count, 180000)) {
            state.SkipWithError("not every window was mapped in time");
            return;
        }
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        state.SetIterationTime(seconds.back());
        WaitUntilIdle(child.Pid()); // every window painted before memory is read
        rss.push_back(StatusKB(child.Pid(), "VmRSS:"));
        hwm = StatusKB(child.Pid(), "VmHWM:");
        // Ended without saving: the store stays as it was for the next round.
        child.Kill();
    }
    Figures figures;
    figures.seconds = Median(seconds);
    figures.rssKB = Median(rss);
    figures.baseKB = BaselineKB(program, windowManager);
    Results()[{count, windowManager, program}] = figures;
    state.counters["notes"] = count;
    state.counters["VmRSS_MB"] = figures.rssKB / 1024;
    state.counters["VmHWM_MB"] = hwm / 1024;
    state.counters["base_MB"] = figures.baseKB / 1024;
    state.counters["KB_per_note"] = figures.PerNoteKB(count);
}

// Pinvale and its floor side by side, with the ratios the aims are set in.
void PrintComparison()
{
    const auto &results = Results();
    std::printf("\n%-6s %-8s | %-21s | %-23s | %-21s\n", "notes", "manager", "mapped after (s)",
                "KB per note", "VmRSS (MB)");
    std::printf("%-6s %-8s | %6s %6s %7s | %7s %7s %7s | %6s %6s %7s | %s\n", "", "", "ours", "floor", "ratio", "ours",
                "floor", "ratio", "ours", "floor", "ratio", "ours/floor");
    for (const auto &[key, ours] : results) {
        const auto &[count, windowManager, program] = key;
        if (program != Program::Pinvale)
            continue;
        const auto floorIt = results.find({count, windowManager, Program::Floor});
        if (floorIt == results.end())
            continue;
        const Figures &floor = floorIt->second;
        auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("%-6d %-8s | %6.2f %6.2f %6.2fx | %7.0f %7.0f %6.2fx | %6.1f %6.1f %6.2fx | %.1f/%.1f\n", count,
                    windowManager ? "openbox" : "none", ours.seconds, floor.seconds, ratio(ours.seconds, floor.seconds),
                    ours.PerNoteKB(count), floor.PerNoteKB(count),
                    ratio(ours.PerNoteKB(count), floor.PerNoteKB(count)), ours.rssKB / 1024, floor.rssKB / 1024,
                    ratio(ours.rssKB, floor.rssKB), ours.baseKB / 1024, floor.baseKB / 1024);
    }
}

// Rounds per case: PV_STARTUP_ROUNDS, 3 unless set.
int Rounds()
{
    const int rounds = qEnvironmentVariableIntValue("PV_STARTUP_ROUNDS");
    return rounds > 0 ? rounds : 3;
}

void RegisterCases()
{
    // {notes, window manager}; each case for the program and then its floor.
    const std::pair<int, int> cases[] = {{1, 0}, {200, 0}, {1000, 0}, {1, 1}, {200, 1}, {1000, 1}};
    for (const auto &[count, windowManager] : cases) {
        for (const Program program : {Program::Pinvale, Program::Floor}) {
            const char *name = program == Program::Pinvale ? "BM_StartPinvale" : "BM_StartFloor";
            benchmark::RegisterBenchmark(name, [program](benchmark::State &state) {
                BM_StartUntilEveryWindowIsMapped(state, program);
            })
                ->Args({count, windowManager})
                ->ArgNames({"notes", "openbox"})
                ->UseManualTime()
                ->Iterations(Rounds())
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RegisterCases();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    PrintComparison();
    ::benchmark::Shutdown();
    return 0;
}
