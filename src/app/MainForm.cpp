#include "app/MainForm.h"

#include "alarm/AlarmLink.h"
#include "alarm/AlarmWindow.h"
#include "app/AlarmWiring.h"
#include "app/StoreKeeper.h"
#include "attach/AttachWiring.h"
#include "common/Dialogs.h"
#include "core/AlarmSettings.h"
#include "core/ClosedNotes.h"
#include "core/Collection.h"
#include "core/NoteStore.h"
#include "core/NoteStoreWriter.h"
#include "core/Logging.h"

#include "BuildInfo.h"
#include "common/AboutBox.h"
#include "common/ConfirmDialog.h"
#include "common/Help.h"
#include "common/OsInfo.h"
#include "common/ProgramCursor.h"
#include "common/VersionInfo.h"
#include "core/DateTime.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/ShortCut.h"
#include "core/StickerLayout.h"
#include "core/Utils.h"
#include "manager/ManagerWindow.h"
#include "platform/Autostart.h"
#include "platform/DataFolders.h"
#include "platform/GlobalHotKeys.h"
#include "platform/Notifier.h"
#include "platform/PortalShortcuts.h"
#include "platform/SignalWatcher.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"
#include "sticker/StickForm.h"
#include "sticker/StickerPictures.h"
#include "sticker/WindowEffects.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtDebug>

#include <csignal>

namespace pv {

QString StartupHintText(QKeyCombination newNoteShortcut)
{
    // The line break between the two parts is the platform's: a line feed.
    return QStringLiteral("Double-click on the icon or press \n'") + ShortCutToText(newNoteShortcut)
           + QStringLiteral("' to create new note...");
}

QString BugReportSubject(const QString &title, const QString &fileVersion, int osMajor, int osMinor)
{
    return title + QStringLiteral(" (version %1/%2.%3) bug report").arg(fileVersion).arg(osMajor).arg(osMinor);
}

} // namespace pv

TfrmStickerMain::TfrmStickerMain(pv::SignalWatcher *signalWatcher, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmStickerMain"));
    // The notes load while the form is made and let events run meanwhile: a
    // signal then already reaches the form, which defers the end until they are in.
    if (signalWatcher)
        connect(signalWatcher, &pv::SignalWatcher::terminationRequested, this,
                [this](int signal) { WMEndSession(signal); });
    ConnectBoard();
    FormCreate();
}

void TfrmStickerMain::ConnectBoard()
{
    // The manager follows the board's changes itself.
    // A change of any kind is one look for the store keeper.
    const auto touchStore = [this] {
        if (m_storeKeeper)
            m_storeKeeper->Touch();
    };
    connect(&m_board, &pv::StickerBoard::notesChanged, this, touchStore);
    connect(&m_board, &pv::StickerBoard::visibilityChanged, this, &TfrmStickerMain::RefreshTrayHint);
    connect(&m_board, &pv::StickerBoard::notesTouched, this, touchStore);
    connect(&m_board, &pv::StickerBoard::notesSaved, this, [this](const QList<pv::StoredNote> &notes) {
        if (m_storeKeeper)
            m_storeKeeper->Saved(notes);
    });
    connect(&m_board, &pv::StickerBoard::idle, this, &TfrmStickerMain::RunPendingClose);
    connect(&m_board, &pv::StickerBoard::errorRaised, this, &TfrmStickerMain::ShowError);
    connect(&m_board, &pv::StickerBoard::saveFailed, this, [this](const QString &error) {
        if (EndingSession)
            qWarning().noquote() << error; // nobody may be there to answer a message box
        else
            ShowError(error);
    });
    connect(&m_board, &pv::StickerBoard::soundStopRequested, this, [this] { Player->Stop(); });
}

TfrmStickerMain::~TfrmStickerMain()
{
    FormDestroy();
}

void TfrmStickerMain::FormCreate()
{
    // The file-type icons of the attachment views come from the icon
    // provider when those views are made; the address book arrives with the
    // network windows.
    setWindowTitle(ProductTitle());
    setWindowIcon(pv::TrayController::NoteIcon());
    TickCount = 0;
    m_board.SetClosing(false);
    EndingSession = false;
    ComputerName = GetLocalComputerName();
    pv::SeedRandom(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    pv::InstallFontSubstitutions();
    // The form itself is never shown, so it needs no tool-window or topmost style.

    Player = new pv::SoundPlayer(this);
    VersionInfo1 = new TVersionInfo(this);
    VersionInfo1->setObjectName(QStringLiteral("VersionInfo1"));
    VersionInfo1->SetFileName(QCoreApplication::applicationFilePath());

    CreateTray();
    m_network = new pv::NetworkController(Settings, m_board, *m_tray, this);
    connect(m_tray, &pv::TrayController::messageClicked, m_network, &pv::NetworkController::ShowPendingNote);
    connect(m_network, &pv::NetworkController::errorRaised, this, &TfrmStickerMain::ShowError);
    connect(m_network, &pv::NetworkController::soundRequested, this, &TfrmStickerMain::PlaySoundFile);

    HotKeys = new pv::GlobalHotKeys(this);
    connect(HotKeys, &pv::GlobalHotKeys::hotKey, this, &TfrmStickerMain::WMHotKey);
    m_alarms = std::make_unique<pv::AlarmScheduler>();
    m_alarmHost = std::make_unique<pv::StickerListAlarmHost>(&m_board.StickerList());
    m_alarmHost->PlaySound = [this](const QString &file) { PlaySoundFile(file); };
    m_alarmHost->DefaultSound = [this] { return pv::DefaultSoundFile(Settings.DefaultWAV, pv::NetworkController::NotifyWavPath()); };
    m_alarmHost->Refresh = [this] { RefreshManager(); };
    m_alarmHost->Blink = [this](bool blink) { m_tray->Blinker()->SetAnimate(blink); };
    // "Alarm..." and the bell of every sticker. An alarm window left open
    // past this form plays its sound test without it.
    pv::AlarmWindowServices alarmServices;
    const QPointer<TfrmStickerMain> form(this);
    alarmServices.PlaySoundFile = [form](const QString &file) {
        if (form)
            form->PlaySoundFile(file);
    };
    alarmServices.DefaultWAV = [form] { return form ? form->Settings.DefaultWAV : QString(); };
    alarmServices.DefaultSound = [form] {
        return pv::DefaultSoundFile(form ? form->Settings.DefaultWAV : QString(),
                                   pv::NetworkController::NotifyWavPath());
    };
    alarmServices.RefreshManager = [form] {
        if (form)
            form->RefreshManager();
    };
    pv::InstallAlarmWindow(StickerContext().Windows, alarmServices);
    // "Show Attachments" and the attachment icon of every sticker.
    pv::AttachWindowServices attachServices;
    attachServices.ChooseFiles = [form](QWidget *parent) {
        return form ? form->m_board.ChooseAttachFiles(parent) : QStringList();
    };
    pv::InstallAttachmentsWindow(StickerContext().Windows, attachServices);
    // "Send..." of every sticker, F9 in the attachments window and the manager's "Send".
    StickerContext().Windows.RunSendDialog = [this](TfrmStick *sticker) { m_network->RunSendDialog(sticker); };
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10000);
    connect(Timer1, &QTimer::timeout, this, &TfrmStickerMain::Timer1Timer);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, &TfrmStickerMain::Timer2Timer);

    // The data folders, then whether this is the very first run.
    ChooseDataFolders();
    m_paths = pv::AppPaths::Chosen();
    FirstRun = !QFileInfo::exists(m_paths.IniPath);

    ReadConfigurationSection();
    // The shadow setting read at start counts for the whole run.
    StickerContext().Shadow = OsShadowCapable && Settings.Shadow;

    m_network->RemoveLeftoverReceivedFiles();

    Timer1->start();
    Timer2->start();

    if (FirstRun)
        m_board.CreateWelcomeNotes();

    // Saving as the user goes starts once the notes are in: a snapshot taken
    // during the load would store half of them.
    m_storeWriter = new pv::NoteStoreWriter(m_paths.IniPath, this);
    m_storeWriter->setObjectName(QStringLiteral("NoteStoreWriter"));
    m_board.SetStoreWriter(m_storeWriter);
    pv::StoreKeeper::Hooks keeperHooks;
    keeperHooks.Snapshot = [this] { return m_board.StoreSnapshot(); };
    // Not while a modal dialog is open: the alarm and attachments windows make
    // their note a normal window for their file chooser, which must not be
    // stored; the key or click that closes the dialog brings the next check.
    keeperHooks.Enabled = [this] {
        return Settings.AutoSave && !m_board.IsLoading() && !m_board.IsSaving() && !m_board.IsClosing()
               && !QApplication::activeModalWidget();
    };
    keeperHooks.ReportFailure = [this](const QString &message) { ShowStoreFailure(message); };
    m_storeKeeper = new pv::StoreKeeper(*m_storeWriter, keeperHooks, this);

    LoadNotes();
    // What was just read is on disk already: the store is rewritten at the
    // first change, not at the first look (the welcome notes are new).
    if (!FirstRun)
        m_storeKeeper->Saved(m_board.StoreSnapshot());
    m_storeKeeper->WatchInput();
    if (Settings.AutoSave)
        CheckStoreWritable();
    m_board.ClosedNoteStore().Purge(QDateTime::currentDateTimeUtc());

    m_network->LoadAddressBook();
    m_network->LoadPinnedKeys();
    if (Settings.NetworkEnabled)
        m_network->LoadIdentity();

    // The server listens once the notes and the address book are in: a
    // sender must not be let in by a book that is not loaded yet, nor take
    // the ID of a note still to be restored. An explicit listening address
    // is served even on a machine without another network.
    if ((NetworkPresent() || !Settings.ListenAddress.isEmpty()) && Settings.NetworkEnabled
        && Settings.IncomingConnections && !m_network->StartServer()) {
        if (Timer2->isActive())
            PendingServerFailure = m_network->ServerStartFailure;
        else
            m_network->ShowInfoBalloon(m_network->ServerStartFailure);
    }

    // The desktop session ending saves like a signal does: no exit question.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { WMEndSession(0); });
}

void TfrmStickerMain::CreateTray()
{
    m_tray = new pv::TrayController(this);
    connect(m_tray, &pv::TrayController::doubleClicked, this, &TfrmStickerMain::RzTrayIcon1LButtonDblClick);
    connect(m_tray, &pv::TrayController::graceOver, this, &TfrmStickerMain::TrayGraceOver);
    pv::TrayMenu *menu = m_tray->Menu();
    connect(menu, &QMenu::aboutToShow, this, &TfrmStickerMain::PopupMenu1Popup);
    connect(menu, &pv::TrayMenu::aboutChosen, this, [this] { ShowAboutBox(m_about); });
    connect(menu, &pv::TrayMenu::newNoteChosen, this,
            [this] { NewSticker(StickerContext(), pv::TrayPoint(pv::ScreenSize())); });
    connect(menu, &pv::TrayMenu::managerChosen, this, &TfrmStickerMain::ShowManager);
    connect(menu, &pv::TrayMenu::settingsChosen, this, &TfrmStickerMain::Settings1Click);
    connect(menu, &pv::TrayMenu::helpChosen, this, &TfrmStickerMain::Help1Click);
    connect(menu, &pv::TrayMenu::showHiddenChosen, &m_board, &pv::StickerBoard::ShowHiddenNotes);
    connect(menu, &pv::TrayMenu::hideAllChosen, &m_board, &pv::StickerBoard::HideAllNotes);
    connect(menu, &pv::TrayMenu::closeAllChosen, &m_board, &pv::StickerBoard::CloseAllNotes);
    connect(menu, &pv::TrayMenu::restoreClosedChosen, &m_board, [this] { m_board.RestoreClosedNote(); });
    connect(menu, &pv::TrayMenu::recentlyClosedAboutToShow, &m_board, &pv::StickerBoard::FillRecentlyClosedMenu);
    connect(menu, &pv::TrayMenu::exitChosen, this, &TfrmStickerMain::Exit1Click);
}

void TfrmStickerMain::ReadConfigurationSection()
{
    const IniFile ini(m_paths.IniPath);
    pv::ReadConfiguration(ini, Settings);
    SetMenuShortCuts();
    RegisterGlobalHotKey(HotKeyNewNote, Settings.HotKey);
    RegisterGlobalHotKey(HotKeyManager, Settings.ManagerHotKey);
}

void TfrmStickerMain::SetMenuShortCuts()
{
    m_tray->Menu()->SetShortcuts(Settings.HotKey, Settings.ManagerHotKey);
}

void TfrmStickerMain::FormDestroy()
{
    // Nothing is saved as the user goes while the program comes apart.
    delete std::exchange(m_storeKeeper, nullptr);
    // No connection may hand a sticker over while the list goes.
    m_network->StopServer();
    // An open manager goes first: it reads the list and calls this form.
    if (TfrmManager *manager = OpenManager(m_manager)) {
        manager->close();
        delete manager;
    }
    // The settings dialog's example sticker goes with its dialog.
    CloseSettings(m_settings);
    // The stickers still open go with the program.
    m_board.ReleaseAll();
}

bool TfrmStickerMain::RegisterGlobalHotKey(int id, QKeyCombination shortcut)
{
    // The portal's session holds the hot keys once it is there.
    if (Portal)
        Portal->SetShortcut(id, shortcut);
    if (Portal && Portal->IsActive())
        return !IsEmptyShortCut(shortcut);
    if (IsEmptyShortCut(shortcut)) {
        HotKeys->Unregister(id);
        return false;
    }
    return HotKeys->RegisterGlobalHotKey(id, shortcut);
}

void TfrmStickerMain::ApplySettings(const TSettingsRec &n)
{
    Settings.Font = n.Font;
    Settings.FontColor = n.FontColor;
    const bool transparencyChanged =
        n.Transparent != Settings.Transparent || n.TransparentValue != Settings.TransparentValue;
    Settings.Transparent = n.Transparent;
    Settings.TransparentValue = n.TransparentValue;
    // A combination another program holds is not taken: the old one keeps
    // working and the user is told.
    QStringList hotKeyFailures;
    if (n.HotKey != Settings.HotKey) {
        const pv::HotKeyMoveResult moved =
            pv::MoveHotKey(Settings.HotKey, n.HotKey, HotKeys->IsAvailable() || (Portal && Portal->IsActive()),
                           [this](TShortCut s) { return RegisterGlobalHotKey(HotKeyNewNote, s); });
        Settings.HotKey = moved.inForce;
        SetMenuShortCuts();
        if (moved.failed)
            hotKeyFailures.append(pv::HotKeyFailureMessage(n.HotKey, moved.inForce));
    }
    if (n.ManagerHotKey != Settings.ManagerHotKey) {
        const pv::HotKeyMoveResult moved =
            pv::MoveHotKey(Settings.ManagerHotKey, n.ManagerHotKey,
                           HotKeys->IsAvailable() || (Portal && Portal->IsActive()),
                           [this](TShortCut s) { return RegisterGlobalHotKey(HotKeyManager, s); });
        Settings.ManagerHotKey = moved.inForce;
        SetMenuShortCuts();
        if (moved.failed)
            hotKeyFailures.append(pv::HotKeyFailureMessage(n.ManagerHotKey, moved.inForce));
    }
    Settings.AutoSave = n.AutoSave;
    Settings.DefaultWAV = n.DefaultWAV;
    Settings.RunAtStartup = n.RunAtStartup;
    Settings.MultiColor = n.MultiColor;
    Settings.ExitProc = n.ExitProc;
    Settings.CloseAllNotesConfirm = n.CloseAllNotesConfirm;
    Settings.CloseNoteWithAlarm = n.CloseNoteWithAlarm;
    Settings.CloseNoteWithAttach = n.CloseNoteWithAttach;
    Settings.Shadow = n.Shadow;
    Settings.DefaultPort = n.DefaultPort;
    Settings.NetworkEnabled = n.NetworkEnabled;
    Settings.IncomingConnections = n.IncomingConnections;
    Settings.AllowAttachments = n.AllowAttachments;
    Settings.MaxFileSize = n.MaxFileSize;
    Settings.FilesCount = n.FilesCount;
    Settings.ExchangeUnencrypted = n.ExchangeUnencrypted;

    Settings.ListenAddress = n.ListenAddress;
    ApplyServerSettings();

    for (TfrmStick *sticker : m_board.StickerList()) {
        sticker->SetNoteFont(Settings.Font, Settings.FontColor);
        if (transparencyChanged && !OsLayerByHand) {
            sticker->SetAlphaBlend(Settings.Transparent);
            sticker->SetAlphaBlendValue(Settings.TransparentValue & 0xFF);
        }
    }

    if (!hotKeyFailures.isEmpty())
        ShowHotKeyFailure(hotKeyFailures.join(QLatin1Char('\n')));
}

void TfrmStickerMain::ApplyServerSettings()
{
    // StartServer() restarts a running server, so a new port or address takes effect.
    if (Settings.NetworkEnabled && Settings.IncomingConnections) {
        if (!m_network->StartServer())
            ShowError(m_network->ServerStartFailure);
    } else {
        m_network->StopServer();
    }
}

bool TfrmStickerMain::SaveConfiguration()
{
    QMutexLocker lock(&IniFile::WriteMutex());
    IniFile ini(m_paths.IniPath);
    pv::WriteConfiguration(ini, Settings);
    QString error;
    const bool saved = ini.Save(&error);
    lock.unlock();
    if (!saved) {
        ShowError(error);
        return false;
    }
    if (!SetRunAtStartup(Settings.RunAtStartup, &error)) {
        ShowError(error);
        return false;
    }
    return true;
}

bool TfrmStickerMain::WriteConfigurationKey(const QString &key, bool value, QString *error)
{
    const QMutexLocker lock(&IniFile::WriteMutex());
    IniFile ini(m_paths.IniPath);
    ini.WriteBool(pv::ConfigurationSection, key, value);
    return ini.Save(error);
}

void TfrmStickerMain::ShowError(const QString &message)
{
    if (ErrorBox) {
        ErrorBox(message);
        return;
    }
    pv::ShowMessage(nullptr, QMessageBox::Critical, message);
}

// ---- Note store ------------------------------------------------------------------

void TfrmStickerMain::CheckStoreWritable()
{
    const QString folder = QFileInfo(m_paths.IniPath).absolutePath();
    const QString reason = pv::FolderWriteFailure(folder);
    if (reason.isEmpty())
        return;
    qCWarning(pv::lcStore).noquote() << "the notes cannot be saved in" << folder << '(' + reason + ')';
    // After the start, so the notes show first and the message is not lost under them.
    QTimer::singleShot(0, this, [this, folder, reason] {
        ShowStoreFailure(QStringLiteral("Notes cannot be saved in %1:\n%2\n\nYour notes stay open, and saving is "
                                        "tried again as you go.")
                             .arg(QDir::toNativeSeparators(folder), reason));
    });
}

void TfrmStickerMain::ShowStoreFailure(const QString &message)
{
    if (ErrorBox) {
        ErrorBox(message);
        return;
    }
    if (m_storeFailureBox)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, ProductTitle(), message, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("StoreFailureBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint); // above the notes
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Not modal, and it leaves the keys where they are: it comes while the
    // user types (a save follows the input), and a Return meant for a note
    // must not close it unread. The keeper keeps trying meanwhile.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal); // a message box is modal unless told
    m_storeFailureBox = box;
    box->show();
}

void TfrmStickerMain::LoadNotes()
{
    m_board.LoadNotes(m_paths.IniPath);
}

void TfrmStickerMain::RunPendingClose()
{
    if (!m_closePending || m_board.IsLoading() || m_board.IsSaving())
        return;
    m_closePending = false;
    QTimer::singleShot(0, this, [this] {
        if (!m_ended)
            close();
    });
}

// ---- All stickers at once ------------------------------------------------------------

void TfrmStickerMain::RefreshTrayHint()
{
    if (m_board.IsClosing() || !m_tray)
        return;
    m_tray->SetHint(m_board.TrayHint());
}

// ---- Tray icon and menu --------------------------------------------------------------

void TfrmStickerMain::PopupMenu1Popup()
{
    m_tray->Menu()->UpdateEnabling(m_board.ShownCount(), m_board.HiddenCount(), m_board.HasClosedNotes());
}

void TfrmStickerMain::RzTrayIcon1LButtonDblClick()
{
    NewSticker(StickerContext(), pv::TrayPoint(pv::ScreenSize()));
}

void TfrmStickerMain::Settings1Click()
{
    ShowSettings(pv::TrayPoint(pv::ScreenSize()), true, SettingsDialogContext());
}

void TfrmStickerMain::Help1Click()
{
    CallHtmlHelp(this, HelpFilePath(), HH_HELP_CONTEXT, pv::kMainHelpTopic);
}

void TfrmStickerMain::WMHotKey(int id)
{
    switch (id) {
    case HotKeyNewNote:
        NewSticker(StickerContext(), pv::TrayPoint(pv::ScreenSize()));
        break;
    case HotKeyManager:
        HotKeyManagerPressed();
        break;
    default:
        break;
    }
}

void TfrmStickerMain::HotKeyManagerPressed()
{
    ShowManager();
}

void TfrmStickerMain::ShowManager()
{
    ::ShowManager(m_manager, ManagerContextFor());
}

pv::ManagerContext TfrmStickerMain::ManagerContextFor()
{
    pv::ManagerContext c;
    c.Board = &m_board;
    c.Exit = [this] { close(); };
    c.SendBugReport = [this] { SendBugReport(); };
    c.Pulse = [](QWidget *window) { pv::AlarmPulse(window); };
    c.OpenAbout = [this] { ShowAboutBox(m_about); };
    c.RunSendDialog = StickerContext().Windows.RunSendDialog;
    // Opened from the manager: no zoom from the tray.
    c.OpenSettings = OpenSettingsDialog ? OpenSettingsDialog : [this] {
        TfrmManager *manager = OpenManager(m_manager);
        ShowSettings(manager ? manager->geometry().center() : pv::TrayPoint(pv::ScreenSize()), false,
                     SettingsDialogContext());
    };
    c.OpenAddressBook =
        OpenAddressBookEditor ? OpenAddressBookEditor : [this] {
        m_network->ShowAddressBook(false, OpenManager(m_manager));
    };
    return c;
}

void TfrmStickerMain::RefreshManager()
{
    // Called where commands and the alarm tick changed notes: said on the
    // board's behalf, so the store keeper and the manager hear it.
    emit m_board.notesChanged();
}

void TfrmStickerMain::Timer2Timer()
{
    Timer2->stop();
    // A tray may still come: without one the hint waits for the grace time.
    if (m_tray->WithoutTray() && !m_tray->GraceOver()) {
        m_startupHintPending = true;
        return;
    }
    ShowStartupMessage();
}

void TfrmStickerMain::ShowStartupMessage()
{
    // A server that could not listen matters more than the hint, and a
    // second balloon would hide the first.
    if (!PendingServerFailure.isEmpty()) {
        m_network->ShowInfoBalloon(std::exchange(PendingServerFailure, QString()));
        return;
    }
    if (m_board.StickerList().isEmpty())
        m_tray->ShowMessage(pv::StartupHintText(Settings.HotKey));
}

void TfrmStickerMain::ComeForward()
{
    // The form itself is never shown: the visible notes come to the front.
    for (TfrmStick *sticker : m_board.StickerList()) {
        if (sticker->isVisible())
            sticker->raise();
    }
    // Without a tray nothing else leads to the program's commands.
    if (m_tray->WithoutTray())
        ShowManager();
}

// ---- Services ---------------------------------------------------------------------------

void TfrmStickerMain::SendBugReport()
{
    const pv::KernelVersion kernel = pv::CurrentKernelVersion();
    OpenMailTo(QStringLiteral(PV_SUPPORT_ADDRESS),
               pv::BugReportSubject(ProductTitle(), VersionInfo1->FileVersion(), kernel.major, kernel.minor));
}

void TfrmStickerMain::Timer1Timer()
{
    if (m_board.IsClosing())
        return;
    m_alarms->Tick(*m_alarmHost, Now());
    TickCount = m_alarms->TickCount();
    // An alarm that rang changed its note (shown, counted, switched off); the
    // check also catches any change no command announced.
    if (m_storeKeeper)
        m_storeKeeper->Touch();
}

void TfrmStickerMain::PlaySoundFile(const QString &fileName)
{
    Player->Play(fileName);
}

std::optional<QStringList> TfrmStickerMain::ListFolderFiles(const QString &folder) const
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return std::nullopt;
    // An unreadable folder lists nothing.
    return dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
}

// ---- Shutdown ------------------------------------------------------------------------------

void TfrmStickerMain::Exit1Click()
{
    close();
}

void TfrmStickerMain::WMEndSession(int signal)
{
    EndingSession = true;
    m_endingSignal = signal;
    // Nobody will answer an open question: it is answered No, and whatever
    // asked it gives way. An exit question that is open goes on as a save
    // without asking.
    if (TfrmConfirm *question = OpenConfirmation())
        question->reject();
    if (m_inFormClose)
        return;
    close();
}

bool TfrmStickerMain::EndOnRequest()
{
    // A hang-up's rules: no question, and a failed save keeps the program running.
    WMEndSession(SIGHUP);
    return m_ended || m_closePending || m_inFormClose;
}

void TfrmStickerMain::closeEvent(QCloseEvent *event)
{
    if (m_ended) {
        event->accept();
        return;
    }
    bool closeAllowed = false;
    FormClose(closeAllowed);
    if (!closeAllowed) {
        event->ignore();
        return;
    }
    m_ended = true;
    RestartRequested = m_restarting;
    event->accept();
    emit programEnded(ExitStatus);
}

void TfrmStickerMain::FormClose(bool &closeAllowed)
{
    closeAllowed = false;
    if (m_board.IsLoading() || m_board.IsSaving() || m_inFormClose) {
        // Ending in the middle of a load or save would store half the notes:
        // the close runs once it is done.
        m_closePending = true;
        return;
    }
    m_inFormClose = true;
    const auto done = qScopeGuard([this] { m_inFormClose = false; });

    // A restart for the settings ends without the question.
    if (!EndingSession && !m_restarting && Settings.ExitProc) {
        bool dontAskAgain = false;
        const bool yes = AskConfirmation(QStringLiteral("Exit ") + ProductTitle() + QLatin1Char('?'), dontAskAgain);
        // The session may have ended while the question was open: then it
        // was answered No for the user and the exit goes on.
        if (!yes && !EndingSession)
            return;
        if (yes) {
            Settings.ExitProc = !dontAskAgain;
            QString error;
            if (!WriteConfigurationKey(QStringLiteral("ExitProc"), Settings.ExitProc, &error)) {
                ShowError(error);
                return;
            }
        }
    }

    // Its placement is written as it closes.
    if (TfrmManager *manager = OpenManager(m_manager))
        manager->close();

    // Open settings are dropped.
    CloseSettings(m_settings);

    m_board.SetClosing(true);
    if (!SaveNotes(true)) {
        // The previous store is still complete on disk. The user's exit does
        // not complete, so nothing in memory is lost. A hang-up keeps the
        // program running for the same reason and says so in a balloon; an
        // explicit order to stop (SIGTERM, SIGINT, the session's end) is
        // obeyed, with status 1.
        if (!EndingSession || m_endingSignal == SIGHUP) {
            if (EndingSession)
                m_tray->ShowMessage(QStringLiteral("Unable to write to %1").arg(m_paths.IniPath), true);
            m_board.SetClosing(false);
            EndingSession = false;
            m_endingSignal = 0;
            RefreshTrayHint();
            return;
        }
        ExitStatus = 1;
    }

    m_network->StopServer();

    closeAllowed = true;
}
