#include "app/Application.h"

#include "app/MainForm.h"
#include "platform/SignalWatcher.h"
#include "platform/SingleInstance.h"
#include "sticker/StickerPictures.h"

#include <QApplication>
#include <QProcess>

#include <memory>

int RunApplication(int &argc, char **argv)
{
    QApplication app(argc, argv);

    // A second copy only asks the first one to come forward: no tray icon, no windows.
    pv::SingleInstance instance;
    if (instance.Start() == pv::SingleInstance::StartResult::Secondary)
        return 0;

    // Watch the signals before anything is shown, so that an early SIGTERM
    // still ends the program through the orderly path. The form loads its
    // notes while it is being made and lets events run meanwhile: a signal
    // then already reaches it (it defers the end until the notes are in); one
    // that comes before the form exists is handed over once it does.
    pv::SignalWatcher signalWatcher;
    int earlySignal = -1;
    QObject::connect(&signalWatcher, &pv::SignalWatcher::terminationRequested, &app, [&earlySignal](int signal) {
        if (frmStickerMain)
            frmStickerMain->WMEndSession(signal);
        else
            earlySignal = signal;
    });

    QApplication::setApplicationName(QStringLiteral("Pinvale"));
    // Ties the windows to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pinvale.Pinvale"));
    QApplication::setWindowIcon(pv::ApplicationIcon());
    // The form is never shown and sticker windows come and go: only the form's
    // close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    auto form = std::make_unique<TfrmStickerMain>();
    form->SetSingleInstance(&instance);
    QObject::connect(&instance, &pv::SingleInstance::comeForwardRequested, form.get(),
                     &TfrmStickerMain::ComeForward);
    QObject::connect(form.get(), &TfrmStickerMain::programEnded, &app,
                     [](int exitStatus) { QCoreApplication::exit(exitStatus); }, Qt::QueuedConnection);
    if (earlySignal >= 0)
        form->WMEndSession(earlySignal);
    const int status = app.exec();

    // A restart for the settings: the new copy starts once this one has let
    // go of its hot keys and tray icon, so it can take them.
    const bool restart = form->RestartRequested;
    form.reset();
    if (restart)
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    return status;
}
