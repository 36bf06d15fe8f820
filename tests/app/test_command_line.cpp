// The command line and the one-line requests a new copy hands to the
// running one.
#include "app/CommandLine.h"

#include "BuildInfo.h"

#include <gtest/gtest.h>

using pv::ParsedCommandLine;
using pv::StartAction;
using pv::StartRequest;

namespace {

// Takes the list by value, so putting the program path in front changes only this copy; the cases'
// own lists stay as written and can still be joined for failure messages.
ParsedCommandLine Parse(QStringList arguments)
{
    // The cases hold only what follows the program name; {} therefore reaches the parser as a list
    // of one element, a plain start.
    arguments.prepend(QStringLiteral("/usr/bin/sticker"));
    return pv::ParseCommandLine(arguments);
}

} // namespace

TEST(CommandLine, EachActionAndTheNewNotesText)
{
    // The first row pairs no arguments with a value-initialised StartRequest, so a plain start
    // must equal the default request. Separate words are joined by one space: "call" and "Anna"
    // give "call Anna". After "--" even a word with leading dashes is text.
    const struct
    {
        QStringList arguments;
        StartRequest request;
    } cases[] = {
        {{}, {}},
        {{QStringLiteral("--new-note")}, {StartAction::NewNote, QString()}},
        {{QStringLiteral("--new-note"), QStringLiteral("buy milk")}, {StartAction::NewNote, QStringLiteral("buy milk")}},
        // Unquoted words make one text; the option may come after them.
        {{QStringLiteral("call"), QStringLiteral("Anna"), QStringLiteral("--new-note")},
         {StartAction::NewNote, QStringLiteral("call Anna")}},
        {{QStringLiteral("--new-note"), QStringLiteral("--"), QStringLiteral("--not an option")},
         {StartAction::NewNote, QStringLiteral("--not an option")}},
        {{QStringLiteral("--manager")}, {StartAction::Manager, QString()}},
        {{QStringLiteral("--settings")}, {StartAction::Settings, QString()}},
        {{QStringLiteral("--show-hidden")}, {StartAction::ShowHidden, QString()}},
        {{QStringLiteral("--hide-all")}, {StartAction::HideAll, QString()}},
        {{QStringLiteral("--exit")}, {StartAction::Exit, QString()}},
    };
    for (const auto &c : cases) {
        const ParsedCommandLine parsed = Parse(c.arguments);
        // EXPECT, not ASSERT, so a failing row is reported by its arguments and the remaining rows
        // still run.
        EXPECT_EQ(parsed.outcome, ParsedCommandLine::Outcome::Run) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.request, c.request) << c.arguments.join(' ').toStdString();
    }
}

// The parser returns its text in output together with an outcome instead of ending the process,
// which lets one test go through help and version in turn.
TEST(CommandLine, HelpAndVersionNeedNoApplication)
{
    for (const QString &option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const ParsedCommandLine help = Parse({option});
        EXPECT_EQ(help.outcome, ParsedCommandLine::Outcome::Help);
        EXPECT_TRUE(help.output.startsWith(QStringLiteral("Usage: sticker"))) << help.output.toStdString();
        for (const char *action : {"--new-note", "--manager", "--settings", "--show-hidden", "--hide-all", "--exit",
                                   "--version"})
            EXPECT_TRUE(help.output.contains(QLatin1String(action))) << action;
    }
    const ParsedCommandLine version = Parse({QStringLiteral("--version")});
    EXPECT_EQ(version.outcome, ParsedCommandLine::Outcome::Version);
    // QStringLiteral needs PV_VERSION to be a string literal, not a variable. Only containment is
    // checked, so other words may stand around the version.
    EXPECT_TRUE(version.output.contains(QStringLiteral(PV_VERSION))) << version.output.toStdString();
}

TEST(CommandLine, WhatItCannotUnderstandIsAUsageError)
{
    // The option takes no attached value: the text has to follow as words of its own, so
    // "--new-note=text" is refused while "--new-note text" is not.
    const QList<QStringList> bad = {
        {QStringLiteral("--bogus")},
        {QStringLiteral("--manager"), QStringLiteral("--exit")}, // one action at a time
        {QStringLiteral("stray text")},                          // text without --new-note
        {QStringLiteral("--manager"), QStringLiteral("text")},
        {QStringLiteral("--new-note=text")},
        // The Qt platform may not be chosen on the command line either.
        {QStringLiteral("-platform"), QStringLiteral("wayland")},
    };
    for (const QStringList &arguments : bad) {
        const ParsedCommandLine parsed = Parse(arguments);
        EXPECT_EQ(parsed.outcome, ParsedCommandLine::Outcome::Error) << arguments.join(' ').toStdString();
        // Help must start with the usage line; here it need only occur, which leaves room for a
        // message before it.
        EXPECT_TRUE(parsed.output.contains(QStringLiteral("Usage: sticker"))) << arguments.join(' ').toStdString();
    }
    // Pins the number itself, so changing the constant fails here.
    EXPECT_EQ(pv::kUsageExitStatus, 2);
}

TEST(StartRequestLine, EveryRequestGoesOverAndComesBack)
{
    // The texts are ones a careless encoding would damage: LF and CR LF would split the line, a
    // bare "%" could be mistaken for an escape, and trimming would lose the outer spaces.
    const QList<StartRequest> requests = {
        {},
        {StartAction::NewNote, QString()},
        {StartAction::NewNote, QStringLiteral("two\nlines, 100% ünïcode and a\r\nCR LF")},
        {StartAction::NewNote, QStringLiteral(" leading and trailing spaces ")},
        {StartAction::Manager, QString()},
        {StartAction::Settings, QString()},
        {StartAction::ShowHidden, QString()},
        {StartAction::HideAll, QString()},
        {StartAction::Exit, QString()},
    };
    for (const StartRequest &request : requests) {
        const QByteArray line = pv::EncodeStartRequest(request);
        ASSERT_TRUE(line.endsWith('\n'));
        // One line, whatever the text holds.
        EXPECT_EQ(line.count('\n'), 1) << line.constData();
        // The decoder gets the line with its '\n' still on, just as the encoder made it.
        const std::optional<StartRequest> back = pv::DecodeStartRequest(line);
        // Must be ASSERT: the next check dereferences the optional, which is undefined when it is
        // empty.
        ASSERT_TRUE(back.has_value()) << line.constData();
        EXPECT_EQ(*back, request) << line.constData();
    }
    // A plain start asks the running copy to come forward, as before.
    EXPECT_EQ(pv::EncodeStartRequest({}), QByteArrayLiteral("come-forward\n"));
    // The round trip would still pass if encoder and decoder changed a word together; comparing
    // with literals fixes the spelling.
    EXPECT_EQ(pv::EncodeStartRequest({StartAction::Manager, QString()}), QByteArrayLiteral("manager\n"));
}

TEST(StartRequestLine, UnknownLinesAreNoRequest)
{
    // Words match by exact case and without the option's dashes, and only new-note may carry an
    // argument. A raw space or tab inside its text is refused too, so the encoder has to escape
    // blanks.
    for (const QByteArray &line :
         {QByteArrayLiteral(""), QByteArrayLiteral("hello\n"), QByteArrayLiteral("MANAGER\n"),
          QByteArrayLiteral("manager now\n"), QByteArrayLiteral("exit 1\n"), QByteArrayLiteral("come-forward x\n"),
          QByteArrayLiteral("new-note a b\n"), QByteArrayLiteral("new-note a\tb\n"), QByteArrayLiteral("--manager\n"),
          QByteArrayLiteral("rm -rf\n")}) {
        // The result must be empty rather than a default StartRequest, because that one is a valid
        // request and would read as come-forward.
        EXPECT_FALSE(pv::DecodeStartRequest(line).has_value()) << line.constData();
    }
}

TEST(ExitOutcomeLine, StatusAndMessageForEachOutcome)
{
    struct Case {
        QByteArray line;
        int status;
        bool saysSomething;
    };
    // The first three rows pass through EncodeExitOutcome, so writer and parser are checked
    // together; the others are spelled by hand. Only true with 0 gives status 0 and no message;
    // every other row must give 1 and a message.
    const Case cases[] = {
        {pv::EncodeExitOutcome(true, 0), 0, false},
        {pv::EncodeExitOutcome(true, 1), 1, true},
        {pv::EncodeExitOutcome(false, 1), 1, true},
        {"failed 0", 1, true}, // a failure is never a success
        {"", 1, true},         // the running copy hung up without saying
        {"ended", 1, true},
        {"ended x", 1, true},
        {"bye 0", 1, true},
    };
    for (const Case &c : cases) {
        // trimmed() returns a copy without any line end, so the parser sees the bare line and
        // c.line stays whole for the failure text.
        const pv::ExitOutcome outcome = pv::ParseExitOutcome(c.line.trimmed());
        EXPECT_EQ(outcome.status, c.status) << c.line.constData();
        // Compares only whether there is a message, so its wording may change freely.
        EXPECT_EQ(!outcome.message.isEmpty(), c.saysSomething) << c.line.constData();
    }
}
