#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "platform/PortalShortcuts.h"
#include "platform/Session.h"
#include "platform/SignalWatcher.h"
#include "platform/SingleInstance.h"
#include "platform/Translations.h"
#include "sticker/StickerPictures.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <memory>

int RunApplication(int &argc, char **argv)
{
    // The command line first: --help and a bad option need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const pv::ParsedCommandLine command = pv::ParseCommandLine(arguments);
    switch (command.outcome) {
    case pv::ParsedCommandLine::Outcome::Help:
    case pv::ParsedCommandLine::Outcome::Version:
        std::fputs(command.output.toLocal8Bit().constData(), stdout);
        return 0;
    case pv::ParsedCommandLine::Outcome::Error:
        std::fputs(command.output.toLocal8Bit().constData(), stderr);
        return pv::kUsageExitStatus;
    case pv::ParsedCommandLine::Outcome::Run:
        break;
    }

    QApplication app(argc, argv);

    // A second copy only hands its request to the first one: no tray icon, no windows.
    pv::SingleInstance instance;
    instance.SetRequestFilter([](const QByteArray &line) { return pv::DecodeStartRequest(line).has_value(); });
    // "--exit" returns once the running copy has ended, so a script (a
    // package upgrade) can rely on it.
    const auto isExit = [](const QByteArray &line) {
        const std::optional<pv::StartRequest> request = pv::DecodeStartRequest(line);
        return request && request->action == pv::StartAction::Exit;
    };
    instance.SetWaitingFilter(isExit);
    const bool waitForEnd = command.request.action == pv::StartAction::Exit;
    if (instance.Start(pv::EncodeStartRequest(command.request), waitForEnd)
        == pv::SingleInstance::StartResult::Secondary) {
        if (!waitForEnd)
            return 0;
        const pv::ExitOutcome outcome = pv::ParseExitOutcome(instance.FinalAnswer());
        if (!outcome.message.isEmpty())
            std::fputs((outcome.message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        return outcome.status;
    }
    if (waitForEnd) {
        // Nothing to end: a first copy would only start to end at once.
        std::fputs("Pinvale is not running.\n", stderr);
        return 0;
    }

    // Watch the signals before anything is shown, so that an early SIGTERM
    // still ends the program through the orderly path. The form takes the
    // signals over from its first line on (it loads its notes while it is
    // being made and lets events run meanwhile); one that came before the
    // form existed is handed over once it does.
    pv::SignalWatcher signalWatcher;
    int earlySignal = -1;
    const QMetaObject::Connection early = QObject::connect(
        &signalWatcher, &pv::SignalWatcher::terminationRequested, &app,
        [&earlySignal](int signal) { earlySignal = signal; });

    QApplication::setApplicationName(QStringLiteral("Pinvale"));
    pv::InstallTranslations(app);
    // Ties the windows to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pinvale.Pinvale"));
    QApplication::setWindowIcon(pv::ApplicationIcon());
    // The form is never shown and sticker windows come and go: only the form's
    // close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // Signals come through the event loop: none can slip in between these two lines.
    QObject::disconnect(early);
    auto form = std::make_unique<TfrmStickerMain>(&signalWatcher);
    form->SetSingleInstance(&instance);
    // Desktops without a tray (GNOME's default) reach the program through a
    // new start and notifications; a Wayland session's global shortcuts go
    // through the desktop portal where it offers them.
    form->Tray().StartWatch();
    if (pv::IsWaylandSession())
        form->UsePortalShortcuts(new pv::PortalShortcuts);
    QObject::connect(&instance, &pv::SingleInstance::requestReceived, form.get(),
                     [form = form.get(), &instance](const QByteArray &line) {
                         const std::optional<pv::StartRequest> request = pv::DecodeStartRequest(line);
                         if (!request)
                             return;
                         if (request->action == pv::StartAction::Exit) {
                             // Saved and ending: the waiting copy hears the status at the end.
                             if (!form->EndOnRequest())
                                 instance.AnswerWaitingPeers(pv::EncodeExitOutcome(false, 1));
                             return;
                         }
                         form->RunStartRequest(*request);
                     });
    QObject::connect(form.get(), &TfrmStickerMain::programEnded, &app,
                     [](int exitStatus) { QCoreApplication::exit(exitStatus); }, Qt::QueuedConnection);
    if (earlySignal >= 0)
        form->WMEndSession(earlySignal);
    // The action of this copy's own command line, once the notes are in.
    if (command.request.action != pv::StartAction::None)
        QTimer::singleShot(0, form.get(), [form = form.get(), request = command.request] {
            form->RunStartRequest(request);
        });
    const int status = app.exec();

    // A restart for the settings: the new copy starts once this one has let
    // go of its hot keys and tray icon, so it can take them.
    const bool restart = form->RestartRequested;
    form.reset();
    instance.AnswerWaitingPeers(pv::EncodeExitOutcome(true, status));
    if (restart)
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    return status;
}
