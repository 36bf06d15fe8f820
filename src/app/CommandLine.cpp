/*
 * Turns the command line into one start request and carries it between two copies of the program
 * as a single line of text; the exit outcome travels back the same way. ParseCommandLine works
 * before the application object exists and reports help, version and errors as text for the caller
 * to print. One table of actions feeds the parser, the encoder and the decoder, so the three agree
 * on which actions there are. The decoding side accepts exact forms and reports other input as
 * invalid or unknown.
 */
#include "app/CommandLine.h"

#include "BuildInfo.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QUrl>

#include <array>

namespace pv {

namespace {

struct ActionName
{
    StartAction action;
    const char *option; // the command-line option without its dashes
    const char *word;   // the word on the single-instance channel
    const char *description;
};

// A new row is enough to add the option, its help text and its channel word. A word must contain
// no space, as the decoder splits there, and must differ from the come-forward word.
constexpr std::array kActions = {
    ActionName{StartAction::NewNote, "new-note", "new-note",
               "Make a new note; the text after the option, if any, is the note's text."},
    ActionName{StartAction::Manager, "manager", "manager", "Open the manager window."},
    ActionName{StartAction::Settings, "settings", "settings", "Open the settings dialog."},
    ActionName{StartAction::ShowHidden, "show-hidden", "show-hidden", "Show the hidden notes."},
    ActionName{StartAction::HideAll, "hide-all", "hide-all", "Hide all notes."},
    ActionName{StartAction::Exit, "exit", "exit", "End the running copy (the notes are saved)."},
};

// Sent for a request whose action has no row in the table; it decodes to a default StartRequest.
const QByteArray kComeForward = QByteArrayLiteral("come-forward");

} // namespace

ParsedCommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(PV_PRODUCT_TITLE " - desktop sticky notes.\n"
                                                    "With a copy running, the action goes to that copy."));
    // Reads -exit as --exit instead of as the bundled letters -e -x -i -t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and end."));
    parser.addOption(help);
    parser.addOption(version);
    for (const ActionName &a : kActions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(a.option), QString::fromLatin1(a.description)));
    parser.addPositionalArgument(QStringLiteral("text"), QStringLiteral("The new note's text (with --new-note)."),
                                 QStringLiteral("[text...]"));

    // The parser names the program after the application object, which does
    // not exist yet: the usage line names it after the command instead.
    const QString program = arguments.isEmpty() ? QStringLiteral(PV_EXECUTABLE_NAME)
                                                : QFileInfo(arguments.first()).fileName();
    QString usage = parser.helpText();
    // Swaps the first line of the help text and keeps the rest from its line break on. Started as
    // /opt/bin/notes, the line reads "Usage: notes [options] [text...]".
    usage = QStringLiteral("Usage: %1 [options] [text...]").arg(program) + usage.mid(usage.indexOf(QLatin1Char('\n')));
    ParsedCommandLine result;
    auto fail = [&](const QString &message) {
        result.outcome = ParsedCommandLine::Outcome::Error;
        result.output = message + QStringLiteral("\n\n") + usage;
        return result;
    };
    // An unknown option is refused here, even when --help is also given. After that help wins over
    // version, and both win over an action.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        result.outcome = ParsedCommandLine::Outcome::Help;
        result.output = usage;
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = ParsedCommandLine::Outcome::Version;
        result.output = QStringLiteral(PV_PRODUCT_TITLE " " PV_VERSION "\n");
        return result;
    }

    // Counts different actions: the same option given twice counts once. The last match overwrites
    // the earlier ones, which does no harm because more than one is refused below.
    int actions = 0;
    for (const ActionName &a : kActions) {
        if (parser.isSet(QString::fromLatin1(a.option))) {
            ++actions;
            result.request.action = a.action;
        }
    }
    if (actions > 1)
        return fail(QStringLiteral("Give one action at a time."));
    const QStringList text = parser.positionalArguments();
    if (!text.isEmpty()) {
        if (result.request.action != StartAction::NewNote)
            return fail(QStringLiteral("Unexpected argument '%1'.").arg(text.first()));
        // The shell has already split the words, so they are joined by single spaces: --new-note
        // buy milk gives "buy milk".
        result.request.text = text.join(QLatin1Char(' '));
    }
    return result;
}

QByteArray EncodeStartRequest(const StartRequest &request)
{
    QByteArray line = kComeForward;
    for (const ActionName &a : kActions) {
        if (a.action == request.action)
            line = a.word;
    }
    // Percent-encoding keeps the request on one line: "buy milk" is sent as "new-note buy%20milk",
    // and a line break in the text becomes %0A.
    if (request.action == StartAction::NewNote && !request.text.isEmpty())
        line += ' ' + QUrl::toPercentEncoding(request.text);
    return line + '\n';
}

std::optional<StartRequest> DecodeStartRequest(const QByteArray &line)
{
    QByteArray body = line;
    if (body.endsWith('\n'))
        body.chop(1);
    const qsizetype space = body.indexOf(' ');
    const QByteArray word = space < 0 ? body : body.left(space);
    const QByteArray argument = space < 0 ? QByteArray() : body.mid(space + 1);
    // With an argument the word falls through to the loop, matches no row and is refused.
    if (word == kComeForward && space < 0)
        return StartRequest{};
    for (const ActionName &a : kActions) {
        if (word != a.word)
            continue;
        if (space >= 0 && a.action != StartAction::NewNote)
            return std::nullopt;
        StartRequest request{a.action, QString()};
        if (space >= 0) {
            // Percent-encoded text has no spaces or control bytes of its own.
            for (const char c : argument) {
                // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be
                // negative and be taken for control bytes.
                if (static_cast<unsigned char>(c) <= ' ')
                    return std::nullopt;
            }
            // Decoded after the check, so the text itself may hold spaces and line breaks.
            request.text = QString::fromUtf8(QByteArray::fromPercentEncoding(argument));
        }
        return request;
    }
    return std::nullopt;
}

QByteArray EncodeExitOutcome(bool ended, int status)
{
    return (ended ? QByteArrayLiteral("ended ") : QByteArrayLiteral("failed ")) + QByteArray::number(status) + '\n';
}

ExitOutcome ParseExitOutcome(const QByteArray &line)
{
    const QList<QByteArray> parts = line.trimmed().split(' ');
    bool numeric = false;
    // Needs exactly two parts, the second a number. An empty or garbled answer leaves numeric
    // false and ends in the last return with status 1.
    const int status = parts.size() == 2 ? parts.at(1).toInt(&numeric) : 0;
    if (numeric && parts.at(0) == "ended") {
        if (status == 0)
            return {0, QString()};
        return {status, QStringLiteral("Pinvale has ended, but could not save its notes.")};
    }
    // A failure sent with status 0 is turned into 1, so a script cannot mistake it for success.
    if (numeric && parts.at(0) == "failed")
        return {status == 0 ? 1 : status,
                QStringLiteral("Pinvale could not save its notes and keeps running, so that nothing is lost.")};
    return {1, QStringLiteral("The running copy of Pinvale did not say whether it has ended.")};
}

} // namespace pv
