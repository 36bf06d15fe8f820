#include "app/Application.h"

#include "app/MainForm.h"
#include "platform/SignalWatcher.h"
#include "platform/SingleInstance.h"
#include "sticker/StickerPictures.h"

#include <QApplication>

int RunApplication(int &argc, char **argv)
{
    QApplication app(argc, argv);

    // A second copy only asks the first one to come forward: no tray icon, no windows.
    pv::SingleInstance instance;
    if (instance.Start() == pv::SingleInstance::StartResult::Secondary)
        return 0;

    // Watch the signals before anything is shown, so that an early SIGTERM
    // still ends the program through the orderly path.
    pv::SignalWatcher signalWatcher;

    QApplication::setApplicationName(QStringLiteral("Pinvale"));
    QApplication::setWindowIcon(pv::ApplicationIcon());
    // The form is never shown and sticker windows come and go: only the form's
    // close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    TfrmStickerMain form;
    form.SetSingleInstance(&instance);
    QObject::connect(&instance, &pv::SingleInstance::comeForwardRequested, &form,
                     &TfrmStickerMain::ComeForward);
    QObject::connect(&signalWatcher, &pv::SignalWatcher::terminationRequested, &form,
                     &TfrmStickerMain::WMEndSession);
    QObject::connect(&form, &TfrmStickerMain::programEnded, &app, [] { QCoreApplication::exit(0); },
                     Qt::QueuedConnection);
    return app.exec();
}
