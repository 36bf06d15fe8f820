// Random-action soak test of the real program (scripts/soak runs it). A seed
// drives a copy of Pinvale on a private desktop (Xvfb, openbox, trayer) for
// a set time with what a user does: notes made by hot key, tray and command
// line, typing, edits kept and dropped with Esc, the sticker's commands and
// menu by keyboard, the manager, settings, alarm and attachments windows,
// files attached and extracted, notes sent to a second copy on another
// loopback address, command-line actions and second starts; and at random
// moments a SIGKILL and a restart. It stops at the first fault:
//  - a copy ends without being told to (a crash);
//  - a command-line action gets no answer (a hang);
//  - a note that was there, with its text, 2 seconds before a kill is not in
//    the store the next start reads (a lost note), or any note after an
//    orderly end;
//  - a sanitizer report in a copy's log.
// The same seed makes the same choices, so a failure can be replayed; what
// happened is printed step by step and the logs are kept.
#include "Desktop.h"

#include "core/PeerKeys.h"
#include "net/ComputerIdentity.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

using namespace pv::e2e;

namespace {

// A full sticker (not rolled up, not slid).
constexpr QSize kFullSticker(225, 160);
// What a restart must bring back: notes as they were this long before the kill.
constexpr qint64 kSaveWindowMs = 2000;
// How long a command-line action may take beyond the program's own start.
constexpr qint64 kAnswerMs = 5000;

struct Failure
{
    QString what;
};

struct Options
{
    double minutes = 3;
    quint64 seed = 0;
    QString artifacts;
};

// One note the test made and follows.
struct Note
{
    QString text;
    // Texts it may still have in the store: an edit the test typed but could
    // not see land.
    QStringList earlier;
    qint64 changedAt = 0; // soak clock, ms
    quint32 window = 0;   // its window in this run of the program; 0 when not known
    bool attached = false;
};

// A note as sticker.ini holds it.
struct StoredNote
{
    QString text;
    int left = -1;
    int top = -1;
};

std::vector<StoredNote> ReadStore(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::map<int, StoredNote> notes;
    bool inList = false;
    static const QRegularExpression keyLine(QStringLiteral("^(Note|Left|Top)(\\d+)=(.*)$"));
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inList = line == QLatin1String("[Winlist]");
            continue;
        }
        const QRegularExpressionMatch m = keyLine.match(line);
        if (!inList || !m.hasMatch())
            continue;
        StoredNote &note = notes[m.captured(2).toInt()];
        if (m.captured(1) == QLatin1String("Note"))
            note.text = m.captured(3);
        else if (m.captured(1) == QLatin1String("Left"))
            note.left = m.captured(3).toInt();
        else
            note.top = m.captured(3).toInt();
    }
    std::vector<StoredNote> list;
    for (auto &[index, note] : notes)
        list.push_back(note);
    return list;
}

QByteArray Configuration(quint16 port, const QString &address, bool hotKeys)
{
    QByteArray text = "[Configuration]\nExitProc=0\nNetworkEnabled=1\nIncomingConnections=1\nAllowAttachments=1\n"
                      "DefaultPort=" + QByteArray::number(port) + "\nListenAddress=" + address.toUtf8() + "\n";
    // Only one copy may hold the global hot keys.
    if (!hotKeys)
        text += "HotKey=none\nManagerHotKey=none\n";
    return text + "wincount=0\n";
}

class Soak
{
public:
    explicit Soak(const Options &options) : m_options(options), m_random(options.seed) {}

    int Run()
    {
        m_clock.start();
        std::cout << "soak: seed " << m_options.seed << ", " << m_options.minutes << " minute(s), program "
                  << PV_STICKER_PATH << std::endl;
        QDir(m_options.artifacts).removeRecursively();
        QDir().mkpath(m_options.artifacts);
        m_log.setFileName(m_options.artifacts + QStringLiteral("/soak.log"));
        m_log.open(QIODevice::WriteOnly | QIODevice::Text);
        int status = 0;
        try {
            SetUp();
            const qint64 end = qint64(m_options.minutes * 60000);
            while (m_clock.elapsed() < end)
                Step();
            Say(QStringLiteral("time is up: orderly ends"));
            Tidy();
            ExitAndCheck();
            EndReceiver();
            CheckLogs();
            Say(QStringLiteral("passed: %1 steps, %2 kills, %3 orderly ends, %4 notes sent")
                    .arg(m_steps)
                    .arg(m_kills)
                    .arg(m_exits)
                    .arg(m_sent));
        } catch (const Failure &failure) {
            status = 1;
            Say(QStringLiteral("FAILED: ") + failure.what);
            if (m_desktop)
                m_desktop->Screenshot(m_options.artifacts + QStringLiteral("/failure.png"));
            Say(QStringLiteral("replay with --minutes %1 --seed %2 (logs kept in %3)")
                    .arg(m_options.minutes)
                    .arg(m_options.seed)
                    .arg(m_options.artifacts));
        }
        m_program.reset();
        m_receiver.reset();
        m_desktop.reset();
        if (status == 0)
            QDir(m_options.artifacts).removeRecursively();
        return status;
    }

private:
    // ------------------------------------------------------------ plumbing

    void Say(const QString &text)
    {
        const QString line =
            QStringLiteral("[%1 s] %2").arg(double(m_clock.elapsed()) / 1000.0, 7, 'f', 1).arg(text);
        std::cout << line.toStdString() << std::endl;
        if (m_log.isOpen()) {
            m_log.write(line.toUtf8() + '\n');
            m_log.flush();
        }
    }

    [[noreturn]] void Fail(const QString &what) { throw Failure{what}; }

    int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(m_random); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_random) < p; }

    void Pause(int ms) { WaitUntil([] { return false; }, ms); }

    Desktop &D() { return *m_desktop; }

    bool Tool(const QStringList &arguments) { return D().RunTool(QStringLiteral("xdotool"), arguments); }
    void Keys(const QString &keys) { D().SendKeys(keys); }
    void Type(const QString &text)
    {
        Tool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("25"), text});
    }
    bool Activate(quint32 window)
    {
        const bool ok = D().RunTool(QStringLiteral("xdotool"),
                                    {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)},
                                    nullptr, 3000);
        Pause(150);
        return ok;
    }

    QString NewText()
    {
        static const char *const words[] = {"milk", "call", "Anna", "meeting", "rent", "dentist", "keys",
                                            "bread", "report", "friday", "gift", "train", "plants", "invoice"};
        QString text = QStringLiteral("n%1").arg(++m_counter);
        const int count = 1 + Pick(3);
        for (int i = 0; i < count; ++i)
            text += QLatin1Char(' ') + QLatin1String(words[Pick(int(std::size(words)))]);
        return text;
    }

    QString PrimaryRoot() const { return m_desktop->HomePath(); }
    QString ReceiverIni() const { return m_receiverRoot + QStringLiteral("/data/Pinvale Files/sticker.ini"); }

    // ------------------------------------------------------------ set-up

    void SetUp()
    {
        if (!Desktop::XvfbInstalled())
            Fail(QStringLiteral("Xvfb is not installed (scripts/install-deps)"));
        m_desktop = std::make_unique<Desktop>();
        QString error;
        if (!m_desktop->Start(m_options.artifacts, &error, DesktopKind::X11WithTray))
            Fail(QStringLiteral("no desktop: ") + error);
        QTcpServer probe;
        if (!probe.listen(QHostAddress(QStringLiteral("127.0.0.3")), 0))
            Fail(QStringLiteral("cannot listen on 127.0.0.3"));
        m_port = probe.serverPort();
        probe.close();

        // This copy listens on 127.0.0.2 and holds the hot keys.
        WriteFile(D().StickerIniPath(), Configuration(m_port, QStringLiteral("127.0.0.2"), true));
        QDir().mkpath(D().HomePath() + QStringLiteral("/Documents/Pinvale Files"));
        QDir().mkpath(D().HomePath() + QStringLiteral("/out"));
        WriteFile(D().HomePath() + QStringLiteral("/small.txt"), "a small attached file\n");
        QByteArray data;
        for (int i = 0; i < 70000; ++i)
            data.append(char((i * 131 + i / 3) & 0xff));
        WriteFile(D().HomePath() + QStringLiteral("/data.bin"), data);

        // The second copy, on 127.0.0.3 with a home of its own.
        m_receiverRoot = m_roots.filePath(QStringLiteral("receiver"));
        m_receiverEnvironment = D().ProgramEnvironmentAt(m_receiverRoot);
        QDir().mkpath(m_receiverRoot + QStringLiteral("/home/Documents/Pinvale Files"));
        WriteFile(ReceiverIni(), Configuration(m_port, QStringLiteral("127.0.0.3"), false));
        // The two copies have met: each has its key and has pinned the
        // other's, so notes go encrypted without a question to answer.
        const QString senderData = QFileInfo(D().StickerIniPath()).path() + QLatin1Char('/');
        const QString receiverData = QFileInfo(ReceiverIni()).path() + QLatin1Char('/');
        const pv::net::IdentityLoad from = pv::net::LoadOrCreateIdentity(senderData + QStringLiteral("identity"));
        const pv::net::IdentityLoad to = pv::net::LoadOrCreateIdentity(receiverData + QStringLiteral("identity"));
        if (!from.Identity || !to.Identity)
            Fail(QStringLiteral("cannot make the two copies' keys"));
        if (!pv::net::WritePinnedKeys(receiverData + pv::net::PinnedKeysFileName,
                                      {{from.Identity->Fingerprint, GetLocalComputerName().toUpper(),
                                        QStringLiteral("127.0.0.2")}})
            || !pv::net::WritePinnedKeys(senderData + pv::net::PinnedKeysFileName,
                                         {{to.Identity->Fingerprint, QString(), QStringLiteral("127.0.0.3")}}))
            Fail(QStringLiteral("cannot pin the two copies' keys"));

        // The program's own start-up time, so that a second start's answer is
        // timed apart from loading the program.
        QElapsedTimer timer;
        timer.start();
        ChildProcess version;
        version.Start(QStringLiteral(PV_STICKER_PATH), {QStringLiteral("--version")}, D().ProgramEnvironment(),
                      QString());
        version.WaitForExit(60000);
        m_startCost = timer.elapsed();
        Say(QStringLiteral("desktop %1, port %2, program start %3 ms").arg(D().Display()).arg(m_port).arg(m_startCost));

        StartPrimary();
        StartReceiver();
    }

    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            throw Failure{QStringLiteral("cannot write ") + path};
    }

    void StartPrimary()
    {
        ++m_starts;
        m_program = std::make_unique<StickerProgram>(D(), QStringLiteral("sticker-%1.log").arg(m_starts));
        if (!m_program->Start())
            Fail(QStringLiteral("the program does not start"));
        if (!m_program->WaitUntilReady(60000))
            Fail(QStringLiteral("the program did not get ready (tray icon) after start %1").arg(m_starts) + Ended(*m_program));
        // The notes zoom open.
        Pause(1500);
        MapWindows();
    }

    void StartReceiver()
    {
        m_receiver = std::make_unique<StickerProgram>(D(), QStringLiteral("receiver.log"), m_receiverEnvironment);
        if (!m_receiver->Start() || !m_receiver->WaitUntilReady(60000))
            Fail(QStringLiteral("the second copy did not get ready") + Ended(*m_receiver));
    }

    // How a copy ended, for a message.
    static QString Ended(StickerProgram &program)
    {
        ChildProcess &p = program.Process();
        if (p.IsRunning())
            return QString();
        if (p.ExitedNormally())
            return QStringLiteral(" (it ended with status %1)").arg(p.ExitCode());
        return QStringLiteral(" (it died from signal %1)").arg(p.Process().exitCode());
    }

    // After a start: the followed notes' windows, found by their stored places.
    void MapWindows()
    {
        const std::vector<StoredNote> stored = ReadStore(D().StickerIniPath());
        std::map<std::pair<int, int>, quint32> byPlace;
        for (quint32 window : D().WindowsOfPid(m_program->Pid(), true)) {
            const std::optional<QRect> g = D().WindowGeometry(window);
            if (g && g->size() == kFullSticker)
                byPlace[{g->x(), g->y()}] = window;
        }
        int mapped = 0;
        for (Note &note : m_notes) {
            note.window = 0;
            for (const StoredNote &s : stored) {
                if (s.text != note.text)
                    continue;
                auto it = byPlace.find({s.left, s.top});
                if (it != byPlace.end()) {
                    note.window = it->second;
                    ++mapped;
                }
            }
        }
        Say(QStringLiteral("ready (start %1): %2 notes followed, %3 windows known").arg(m_starts).arg(m_notes.size()).arg(mapped));
    }

    // ------------------------------------------------------------ checks

    void CheckAlive()
    {
        if (!m_program->Process().IsRunning())
            Fail(QStringLiteral("crash: the program ended by itself") + Ended(*m_program) + LogTail(*m_program));
        if (!m_receiver->Process().IsRunning())
            Fail(QStringLiteral("crash: the second copy ended by itself") + Ended(*m_receiver));
    }

    QString LogTail(StickerProgram &)
    {
        QFile log(m_options.artifacts + QStringLiteral("/sticker-%1.log").arg(m_starts));
        if (!log.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray text = log.readAll();
        return QStringLiteral("; end of its log:\n") + QString::fromUtf8(text.right(3000));
    }

    void CheckLogs()
    {
        const QDir folder(m_options.artifacts);
        for (const QString &name : folder.entryList({QStringLiteral("*.log")}, QDir::Files)) {
            QFile log(folder.filePath(name));
            if (!log.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = log.readAll();
            for (const char *marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
                const qsizetype at = text.indexOf(marker);
                if (at >= 0)
                    Fail(QStringLiteral("sanitizer report in %1:\n%2").arg(name, QString::fromUtf8(text.mid(at, 3000))));
            }
        }
    }

    // The store the next start reads holds every followed note with one of
    // its texts; a note changed less than `graceMs` ago may be missing (and
    // is then no longer followed).
    void CheckStore(qint64 graceMs, const QString &after)
    {
        const std::vector<StoredNote> stored = ReadStore(D().StickerIniPath());
        QStringList texts;
        for (const StoredNote &s : stored)
            texts.append(s.text);
        const qint64 now = m_clock.elapsed();
        std::vector<Note> kept;
        for (Note &note : m_notes) {
            QString found;
            for (const QString &candidate : QStringList{note.text} + note.earlier)
                if (texts.contains(candidate))
                    found = candidate;
            const qint64 age = now - note.changedAt;
            if (found.isEmpty()) {
                if (age >= graceMs)
                    Fail(QStringLiteral("lost note after %1: \"%2\" (last changed %3 s before) is not in sticker.ini, "
                                        "which holds: %4")
                             .arg(after, note.text)
                             .arg(double(age) / 1000.0, 0, 'f', 1)
                             .arg(texts.isEmpty() ? QStringLiteral("no notes") : texts.join(QStringLiteral(" | "))));
                Say(QStringLiteral("  \"%1\", changed %2 ms before, not stored yet: no longer followed").arg(note.text).arg(age));
                continue;
            }
            note.text = found;
            note.earlier.clear();
            kept.push_back(note);
        }
        m_notes = kept;
    }

    // ------------------------------------------------------------ windows

    QList<quint32> VisibleWindows() { return D().WindowsOfPid(m_program->Pid(), true); }

    bool IsFullSticker(quint32 window)
    {
        const std::optional<QRect> g = D().WindowGeometry(window);
        return g && g->size() == kFullSticker;
    }

    bool Exists(quint32 window) { return D().WindowGeometry(window).has_value(); }

    // A note's window is named after its creation time (digits); the
    // program's other windows have word captions ("Pinvale Manager",
    // "Alarm Settings" ...), menus and tips none or the program's name.
    static bool IsNoteCaption(const QString &name)
    {
        static const QRegularExpression digit(QStringLiteral("\\d"));
        return name.contains(digit) && !name.startsWith(QLatin1String("Pinvale"));
    }

    // Windows of the program that are open besides its notes and tray icon
    // (dialogs, menus, tips).
    QList<quint32> OpenDialogs()
    {
        const QList<quint32> icons = D().TrayIconsOf(m_program->Pid());
        QList<quint32> found;
        for (quint32 window : VisibleWindows()) {
            if (!icons.contains(window) && !m_unclosable.contains(window) && !IsNoteCaption(D().WindowName(window)))
                found.append(window);
        }
        return found;
    }

    quint32 WaitForWindow(const QString &caption, int timeoutMs = 10000)
    {
        quint32 found = 0;
        WaitUntil([&] {
            for (quint32 window : VisibleWindows())
                if (D().WindowName(window) == caption && !D().TrayIconsOf(m_program->Pid()).contains(window))
                    found = window;
            return found != 0;
        }, timeoutMs, 100);
        return found;
    }

    // Closes whatever dialog or menu is open: Esc first, then the window
    // manager's close (Alt+F4), as a user would. A menu holds the keyboard
    // and takes Esc without being activated (nor can it be).
    void Tidy()
    {
        for (int round = 0; round < 3; ++round) {
            const QList<quint32> open = OpenDialogs();
            if (open.isEmpty())
                return;
            for (quint32 window : open) {
                const QString name = D().WindowName(window);
                const bool dialog = !name.isEmpty() && name != QLatin1String("Pinvale") && name != QLatin1String("sticker");
                if (dialog || round >= 1)
                    Activate(window);
                Keys(dialog && round >= 1 ? QStringLiteral("alt+F4") : QStringLiteral("Escape"));
                Pause(300);
            }
            CheckAlive();
        }
        // What neither closes (a balloon, a tip) is left alone from now on.
        QStringList left;
        for (quint32 window : OpenDialogs()) {
            left.append(QStringLiteral("\"%1\"").arg(D().WindowName(window)));
            m_unclosable.append(window);
        }
        if (!left.isEmpty())
            Say(QStringLiteral("  still open after tidying: ") + left.join(QStringLiteral(", ")));
    }

    // A note whose window went away may only have been closed on purpose
    // (Ctrl+Del, the menu's Close): the caller says so. Otherwise it is still
    // followed, its window unknown (a change of window flags makes a new
    // one), and the store must hold it at the next kill.
    void LoseVanishedWindows()
    {
        for (Note &note : m_notes) {
            if (note.window != 0 && !Exists(note.window)) {
                Say(QStringLiteral("  the window of \"%1\" went away").arg(note.text));
                note.window = 0;
            }
        }
    }

    // A followed note with a full, visible window; nullptr when there is none.
    Note *PickShownNote()
    {
        std::vector<Note *> candidates;
        for (Note &note : m_notes)
            if (note.window != 0 && D().IsViewable(note.window) && IsFullSticker(note.window))
                candidates.push_back(&note);
        if (candidates.empty())
            return nullptr;
        return candidates[size_t(Pick(int(candidates.size())))];
    }

    // A new note window after `before`: 0 when none came.
    quint32 WaitForNewNote(const QList<quint32> &before, int timeoutMs = 15000)
    {
        quint32 found = 0;
        WaitUntil([&] {
            for (quint32 window : VisibleWindows())
                if (!before.contains(window) && IsFullSticker(window))
                    found = window;
            return found != 0;
        }, timeoutMs, 100);
        return found;
    }

    // The new note is being edited: types its text and ends with Enter (kept)
    // or Esc (an empty new note goes away).
    void TypeIntoNewNote(quint32 window, const QString &how)
    {
        Activate(window);
        const QString text = NewText();
        Type(text);
        if (Chance(0.15)) {
            Keys(QStringLiteral("Escape"));
            Say(QStringLiteral("  %1: typed \"%2\", Esc: dropped").arg(how, text));
            return;
        }
        Keys(QStringLiteral("Return"));
        m_notes.push_back(Note{text, {}, m_clock.elapsed(), window, false});
        Say(QStringLiteral("  %1: \"%2\"").arg(how, text));
    }

    // ------------------------------------------------------------ command line

    // Runs `sticker ARGS` as a second start; fails on a hang or an error status.
    void Command(const QStringList &arguments)
    {
        ChildProcess command;
        QElapsedTimer timer;
        timer.start();
        if (!command.Start(QStringLiteral(PV_STICKER_PATH), arguments, D().ProgramEnvironment(),
                           m_options.artifacts + QStringLiteral("/commands.log")))
            Fail(QStringLiteral("cannot start sticker ") + arguments.join(QLatin1Char(' ')));
        const qint64 limit = kAnswerMs + 2 * m_startCost;
        if (!command.WaitForExit(int(limit)))
            Fail(QStringLiteral("hang: `sticker %1` got no answer within %2 ms").arg(arguments.join(QLatin1Char(' '))).arg(limit));
        if (!command.ExitedNormally() || command.ExitCode() != 0)
            Fail(QStringLiteral("`sticker %1` ended with status %2").arg(arguments.join(QLatin1Char(' '))).arg(command.ExitCode()));
        Say(QStringLiteral("  `sticker %1` answered in %2 ms").arg(arguments.join(QLatin1Char(' '))).arg(timer.elapsed()));
    }

    // ------------------------------------------------------------ actions

    void NewByHotKey()
    {
        const QList<quint32> before = VisibleWindows();
        Keys(QStringLiteral("ctrl+alt+n"));
        const quint32 window = WaitForNewNote(before);
        if (window == 0)
            return Say(QStringLiteral("  no note came from the hot key"));
        TypeIntoNewNote(window, QStringLiteral("hot key"));
    }

    bool OpenTrayMenu()
    {
        const QList<quint32> icons = D().TrayIconsOf(m_program->Pid());
        if (icons.size() != 1)
            return false;
        const std::optional<QRect> icon = D().WindowGeometry(icons[0]);
        if (!icon || !D().MouseClick(icon->center(), 3))
            return false;
        return WaitUntil([&] {
            for (quint32 window : VisibleWindows()) {
                const std::optional<QRect> g = D().WindowGeometry(window);
                if (!icons.contains(window) && g && g->size() != kFullSticker && g->height() > 200)
                    return true;
            }
            return false;
        }, 5000);
    }

    // The tray menu: About..., New Note..., Manager..., Settings..., Help...,
    // then items greyed while there is nothing to act on (so Down counts
    // below them change: those are reached by the command line instead).
    void TrayMenu()
    {
        const QList<quint32> before = VisibleWindows();
        if (!OpenTrayMenu())
            return Say(QStringLiteral("  the tray menu did not open"));
        struct Item { int downs; const char *name; };
        static const Item items[] = {{2, "New Note..."}, {2, "New Note..."}, {3, "Manager..."},
                                     {4, "Settings..."}, {1, "About..."},    {0, "(Esc)"}};
        const Item item = items[Pick(int(std::size(items)))];
        Say(QStringLiteral("  tray menu: %1").arg(QLatin1String(item.name)));
        if (item.downs == 0)
            return Keys(QStringLiteral("Escape"));
        for (int i = 0; i < item.downs; ++i)
            Keys(QStringLiteral("Down"));
        Keys(QStringLiteral("Return"));
        if (item.downs == 2) {
            const quint32 window = WaitForNewNote(before);
            if (window == 0)
                return Say(QStringLiteral("  no note came from the tray"));
            TypeIntoNewNote(window, QStringLiteral("tray"));
        } else {
            Pause(800);
        }
    }

    void NewByCommandLine()
    {
        const QList<quint32> before = VisibleWindows();
        if (Chance(0.3)) {
            Command({QStringLiteral("--new-note")});
            const quint32 window = WaitForNewNote(before);
            if (window == 0)
                return Say(QStringLiteral("  no note came from --new-note"));
            return TypeIntoNewNote(window, QStringLiteral("--new-note, typed"));
        }
        const QString text = NewText();
        Command({QStringLiteral("--new-note"), text});
        const quint32 window = WaitForNewNote(before);
        m_notes.push_back(Note{text, {}, m_clock.elapsed(), window, false});
        Say(QStringLiteral("  --new-note \"%1\"%2").arg(text, window ? QString() : QStringLiteral(" (no window seen)")));
    }

    void OtherCommand()
    {
        static const char *const actions[] = {"--manager", "--settings", "--show-hidden", "--hide-all", "", ""};
        const QString action = QLatin1String(actions[Pick(int(std::size(actions)))]);
        Command(action.isEmpty() ? QStringList() : QStringList{action});
        Pause(500);
    }

    void EditNote()
    {
        Note *note = PickShownNote();
        if (!note)
            return Say(QStringLiteral("  no note to edit"));
        Activate(note->window);
        Keys(QStringLiteral("ctrl+e"));
        Pause(200);
        if (Chance(0.3)) {
            Type(QStringLiteral(" never kept"));
            Keys(QStringLiteral("Escape"));
            return Say(QStringLiteral("  edit of \"%1\" dropped with Esc").arg(note->text));
        }
        const QString text = NewText();
        Keys(QStringLiteral("ctrl+a"));
        Type(text);
        Keys(QStringLiteral("Return"));
        Say(QStringLiteral("  \"%1\" now says \"%2\"").arg(note->text, text));
        note->earlier.append(note->text);
        note->text = text;
        note->changedAt = m_clock.elapsed();
    }

    // A command of the note's own keys, or one picked from its menu.
    void NoteCommand()
    {
        Note *note = PickShownNote();
        if (!note)
            return Say(QStringLiteral("  no note for a command"));
        static const char *const keys[] = {"ctrl+r", "ctrl+r", "ctrl+s", "ctrl+t", "ctrl+h", "alt+End",
                                           "ctrl+a", "F1",     "menu",   "menu",   "menu",   "ctrl+Delete"};
        const QString key = QLatin1String(keys[Pick(int(std::size(keys)))]);
        Activate(note->window);
        if (key == QLatin1String("menu")) {
            // The menu, then an item some steps down picked by keyboard, or none.
            if (!OpenNoteMenu(note->window))
                return Say(QStringLiteral("  no menu on \"%1\"").arg(note->text));
            const int downs = Pick(16);
            for (int i = 0; i < downs; ++i)
                Keys(QStringLiteral("Down"));
            Keys(downs == 0 ? QStringLiteral("Escape") : QStringLiteral("Return"));
            Say(QStringLiteral("  \"%1\": menu item %2 down").arg(note->text).arg(downs));
        } else {
            Keys(key);
            Say(QStringLiteral("  \"%1\": %2").arg(note->text, key));
        }
        Pause(600);
        const bool closing = key == QLatin1String("ctrl+Delete") || key == QLatin1String("menu");
        if (closing && !Exists(note->window)) {
            Say(QStringLiteral("  \"%1\" was closed").arg(note->text));
            const QString text = note->text;
            std::erase_if(m_notes, [&](const Note &n) { return n.text == text; });
            return;
        }
        // Rolled up or slid: back to full most of the time, so it can be
        // edited again.
        if (Exists(note->window) && D().IsViewable(note->window) && !IsFullSticker(note->window) && Chance(0.7)) {
            Activate(note->window);
            Keys(key == QLatin1String("ctrl+s") ? QStringLiteral("ctrl+s") : QStringLiteral("ctrl+r"));
            Pause(400);
        }
    }

    void OpenWindow()
    {
        switch (Pick(4)) {
        case 0:
            Say(QStringLiteral("  manager by hot key"));
            Keys(QStringLiteral("ctrl+alt+m"));
            WaitForWindow(QStringLiteral("Pinvale Manager"), 5000);
            break;
        case 1:
            Command({QStringLiteral("--manager")});
            WaitForWindow(QStringLiteral("Pinvale Manager"), 5000);
            break;
        case 2:
            Command({QStringLiteral("--settings")});
            WaitForWindow(QStringLiteral("Pinvale Settings"), 5000);
            break;
        default: {
            Note *note = PickShownNote();
            if (!note)
                return;
            Activate(note->window);
            Keys(QStringLiteral("ctrl+a"));
            Say(QStringLiteral("  alarm window of \"%1\"").arg(note->text));
            WaitForWindow(QStringLiteral("Alarm Settings"), 5000);
            break;
        }
        }
        Pause(300 + Pick(1000));
    }

    // Types a path into the open file dialog and accepts it.
    bool AnswerFileDialog(const QString &title, const QString &path)
    {
        const quint32 dialog = WaitForWindow(title);
        if (dialog == 0)
            return false;
        Pause(400);
        Activate(dialog);
        Keys(QStringLiteral("ctrl+a"));
        Type(path);
        for (int i = 0; i < 3 && WaitForWindow(title, 200) != 0; ++i) {
            Keys(QStringLiteral("Return"));
            WaitUntil([&] { return WaitForWindow(title, 0) == 0; }, 3000);
        }
        return WaitForWindow(title, 0) == 0;
    }

    // The sticker's menu, by a right click on it (Alt+Space is the window
    // manager's); true once the menu shows.
    bool OpenNoteMenu(quint32 window)
    {
        const std::optional<QRect> place = D().WindowGeometry(window);
        if (!place)
            return false;
        Activate(window);
        const QList<quint32> before = VisibleWindows();
        if (!D().MouseClick(place->topLeft() + QPoint(100, 80), 3))
            return false;
        return WaitUntil([&] {
            for (quint32 w : VisibleWindows())
                if (!before.contains(w) && !IsNoteCaption(D().WindowName(w)))
                    return true;
            return false;
        }, 3000, 100);
    }

    // The sticker menu's n-th enabled item from the top: Alarm..., Send...,
    // Attach..., then Show Attachments when the note has files.
    void MenuItem(quint32 window, int downs)
    {
        if (!OpenNoteMenu(window))
            return;
        for (int i = 0; i < downs; ++i)
            Keys(QStringLiteral("Down"));
        Keys(QStringLiteral("Return"));
    }

    void Attachments()
    {
        Note *note = PickShownNote();
        if (!note)
            return Say(QStringLiteral("  no note for files"));
        if (!note->attached || Chance(0.4)) {
            const QString file = D().HomePath() + (Chance(0.5) ? QStringLiteral("/small.txt") : QStringLiteral("/data.bin"));
            MenuItem(note->window, 3);
            const bool ok = AnswerFileDialog(QStringLiteral("Add files"), file);
            Say(QStringLiteral("  attach %1 to \"%2\": %3").arg(QFileInfo(file).fileName(), note->text,
                                                                 ok ? QStringLiteral("done") : QStringLiteral("no dialog")));
            if (ok)
                note->attached = true;
            Pause(500);
            return;
        }
        // Show Attachments, the first file selected, F12, saved.
        MenuItem(note->window, 4);
        const quint32 window = WaitForWindow(QStringLiteral("Attachments"), 5000);
        if (window == 0)
            return Say(QStringLiteral("  no attachments window for \"%1\"").arg(note->text));
        Pause(400);
        Tool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), QString::number(window),
              QStringLiteral("30"), QStringLiteral("29"), QStringLiteral("click"), QStringLiteral("1")});
        Pause(200);
        Keys(QStringLiteral("F12"));
        const QString target = D().HomePath() + QStringLiteral("/out/extracted-%1").arg(++m_counter);
        const bool ok = AnswerFileDialog(QStringLiteral("Save As"), target);
        const bool written = ok && WaitUntil([&] { return QFileInfo(target).size() > 0; }, 5000);
        Say(QStringLiteral("  extract from \"%1\": %2").arg(note->text, written ? QStringLiteral("written")
                                                                                : QStringLiteral("nothing written")));
        if (Chance(0.5)) {
            Activate(window);
            Keys(QStringLiteral("Escape"));
        }
    }

    // F9, the second copy's address, Enter; the outcome box closed.
    void Send()
    {
        Note *note = PickShownNote();
        if (!note)
            return Say(QStringLiteral("  no note to send"));
        Activate(note->window);
        Keys(QStringLiteral("F9"));
        const quint32 dialog = WaitForWindow(QStringLiteral("Delivery Manager"));
        if (dialog == 0)
            return Say(QStringLiteral("  no Delivery Manager"));
        Pause(400);
        Activate(dialog);
        Keys(QStringLiteral("ctrl+a"));
        Type(QStringLiteral("127.0.0.3"));
        Keys(QStringLiteral("Return"));
        const QList<quint32> icons = D().TrayIconsOf(m_program->Pid());
        quint32 box = 0;
        WaitUntil([&] {
            for (quint32 window : VisibleWindows())
                if (!icons.contains(window) && D().WindowName(window) == QLatin1String("Pinvale"))
                    box = window;
            return box != 0 || !m_program->Process().IsRunning();
        }, 40000, 200);
        CheckAlive();
        if (box == 0)
            return Say(QStringLiteral("  send of \"%1\": no outcome box").arg(note->text));
        ++m_sent;
        Say(QStringLiteral("  \"%1\" sent to 127.0.0.3").arg(note->text));
        Activate(box);
        Keys(QStringLiteral("Return"));
    }

    // SIGKILL at once or a moment after the last step; the store must hold
    // every note as it was 2 s before; then a new start.
    void KillAndRestart()
    {
        Pause(Pick(2500));
        const qint64 at = m_clock.elapsed();
        Say(QStringLiteral("SIGKILL (%1 notes followed)").arg(m_notes.size()));
        CheckAlive();
        m_program->Process().Signal(SIGKILL);
        m_program->Process().WaitForExit(10000);
        ++m_kills;
        CheckStore(m_clock.elapsed() - at + kSaveWindowMs, QStringLiteral("SIGKILL"));
        CheckLogs();
        StartPrimary();
    }

    // `sticker --exit`: an orderly end, after which every note is stored.
    void ExitAndCheck()
    {
        Say(QStringLiteral("orderly end with --exit (%1 notes followed)").arg(m_notes.size()));
        Command({QStringLiteral("--exit")});
        if (!m_program->Process().WaitForExit(30000))
            Fail(QStringLiteral("hang: the program did not end within 30 s of --exit"));
        if (!m_program->Process().ExitedNormally() || m_program->Process().ExitCode() != 0)
            Fail(QStringLiteral("the program ended badly on --exit") + Ended(*m_program) + LogTail(*m_program));
        ++m_exits;
        CheckStore(0, QStringLiteral("--exit"));
    }

    void EndReceiver()
    {
        if (!m_receiver->Process().IsRunning())
            Fail(QStringLiteral("crash: the second copy ended by itself") + Ended(*m_receiver));
        if (!m_receiver->EndWith(SIGTERM))
            Fail(QStringLiteral("the second copy did not end orderly on SIGTERM") + Ended(*m_receiver));
    }

    void Step()
    {
        ++m_steps;
        CheckAlive();
        Tidy();
        LoseVanishedWindows();
        struct Action { int weight; const char *name; void (Soak::*run)(); };
        // Fewer new notes once many are followed: every step looks at them all.
        const int grow = m_notes.size() > 14 ? 2 : 12;
        const Action actions[] = {
            {grow, "new note by hot key", &Soak::NewByHotKey},
            {grow / 2, "new note from the command line", &Soak::NewByCommandLine},
            {5, "tray menu", &Soak::TrayMenu},
            {14, "edit", &Soak::EditNote},
            {12, "note command", &Soak::NoteCommand},
            {6, "command-line action", &Soak::OtherCommand},
            {7, "open a window", &Soak::OpenWindow},
            {5, "attachments", &Soak::Attachments},
            {4, "send", &Soak::Send},
            {5, "SIGKILL and restart", &Soak::KillAndRestart},
            {1, "orderly end and restart", &Soak::ExitAndRestart},
        };
        int total = 0;
        for (const Action &a : actions)
            total += a.weight;
        int roll = Pick(total);
        for (const Action &a : actions) {
            if (roll < a.weight) {
                Say(QStringLiteral("#%1 %2").arg(m_steps).arg(QLatin1String(a.name)));
                (this->*a.run)();
                break;
            }
            roll -= a.weight;
        }
        CheckAlive();
        Pause(Pick(400));
    }

    void ExitAndRestart()
    {
        Tidy();
        ExitAndCheck();
        CheckLogs();
        StartPrimary();
    }

    Options m_options;
    std::mt19937_64 m_random;
    QElapsedTimer m_clock;
    QFile m_log;
    QTemporaryDir m_roots;
    std::unique_ptr<Desktop> m_desktop;
    std::unique_ptr<StickerProgram> m_program;
    std::unique_ptr<StickerProgram> m_receiver;
    QString m_receiverRoot;
    QProcessEnvironment m_receiverEnvironment;
    quint16 m_port = 0;
    qint64 m_startCost = 0;
    std::vector<Note> m_notes;
    QList<quint32> m_unclosable;
    int m_counter = 0;
    int m_steps = 0;
    int m_starts = 0;
    int m_kills = 0;
    int m_exits = 0;
    int m_sent = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    bool seeded = false;
    const QStringList arguments = app.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const QString value = arguments.value(i + 1);
        bool ok = true;
        if (a == QLatin1String("--minutes"))
            options.minutes = value.toDouble(&ok), ++i;
        else if (a == QLatin1String("--seed"))
            options.seed = value.toULongLong(&ok), seeded = true, ++i;
        else if (a == QLatin1String("--artifacts"))
            options.artifacts = value, ++i;
        else
            ok = false;
        if (!ok || options.minutes <= 0) {
            std::cerr << "usage: " << argv[0] << " [--minutes N] [--seed S] [--artifacts FOLDER]\n";
            return 2;
        }
    }
    if (!seeded)
        options.seed = std::random_device()() % 1000000;
    if (options.artifacts.isEmpty())
        options.artifacts = QDir::temp().filePath(QStringLiteral("pinvale-soak-%1").arg(options.seed));
    options.artifacts = QFileInfo(options.artifacts).absoluteFilePath();
    return Soak(options).Run();
}
