#pragma once
// The command line: actions a user binds in the desktop's own keyboard
// settings or finds in the menu entry's actions, and the one-line form in
// which a new copy hands them to the copy that already runs.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace pv {

// What the program is asked to do once it runs. None: just run (or, for a
// copy that already runs, come forward).
enum class StartAction { None, NewNote, Manager, Settings, ShowHidden, HideAll, Exit };

struct StartRequest
{
    StartAction action = StartAction::None;
    // The new note's text (NewNote only); empty makes an empty note to type in.
    QString text;
    friend bool operator==(const StartRequest &, const StartRequest &) = default;
};

struct ParsedCommandLine
{
    enum class Outcome { Run, Help, Version, Error };
    Outcome outcome = Outcome::Run;
    StartRequest request;
    // Help: the usage text; Version: the version line; Error: the message
    // followed by the usage text. Each ends with a line break.
    QString output;
};

// Parses the program's arguments (the first one is the program itself).
// Needs no application object, so --help works without a display.
ParsedCommandLine ParseCommandLine(const QStringList &arguments);

// The exit status of a command line the program cannot understand.
inline constexpr int kUsageExitStatus = 2;

// The line that carries a request to the running copy ("come-forward",
// "new-note", "new-note <text>", "manager" ...), with its line break. The
// text is percent-encoded, so line breaks in it do not end the line.
QByteArray EncodeStartRequest(const StartRequest &request);
// The request a line stands for, or nothing when it is no known action (the
// line break may be there or not).
std::optional<StartRequest> DecodeStartRequest(const QByteArray &line);

// How a handed-over "exit" ended, as the running copy tells the copy that
// waits for it: "ended <status>" once it has ended, "failed <status>" when it
// could not save its notes and keeps running. With its line break.
QByteArray EncodeExitOutcome(bool ended, int status);
struct ExitOutcome
{
    int status = 1;
    // What the waiting copy tells its caller; empty when all went well.
    QString message;
};
// The outcome a line stands for; no line (the running copy hung up without
// one) is a failure too.
ExitOutcome ParseExitOutcome(const QByteArray &line);

} // namespace pv
