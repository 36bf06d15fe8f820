#pragma once
// The hidden main form: reads the settings at start, owns the board of open
// stickers, the tray and the global hot keys, connects them, and runs the
// orderly end of the program.
#include "app/CommandLine.h"
#include "app/NetworkController.h"
#include "app/TrayController.h"
#include "app/TrayMenu.h"
#include "core/AppPaths.h"
#include "core/Collection.h"
#include "core/Configuration.h"
#include "core/NoteStore.h"
#include "settings/SettingsDialog.h"
#include "sticker/StickerBoard.h"
#include "sticker/StickerContext.h"

#include <QKeyCombination>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCloseEvent;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TfrmAbout;
class TfrmManager;
class TfrmStick;
class TVersionInfo;

namespace pv::net {
class ReceivingServer;
struct ReceivedNote;
}

namespace pv {
struct ManagerContext;
class AlarmScheduler;
class ClosedNotes;
class StickerListAlarmHost;
class TrayIconBlinker;
class NoteStoreWriter;
class StoreKeeper;
class GlobalHotKeys;
class Notifier;
class PortalShortcuts;
class ServiceAnnouncer;
class SignalWatcher;
class SingleInstance;
class SoundPlayer;
}

// Hot-key ids.
constexpr int HotKeyNewNote = 1;
constexpr int HotKeyManager = 2;

class TfrmStickerMain : public QWidget
{
    Q_OBJECT
public:
    // A given signal watcher's termination requests end the program
    // (WMEndSession) from the start on, the loading of the notes included.
    explicit TfrmStickerMain(pv::SignalWatcher *signalWatcher = nullptr, QWidget *parent = nullptr);
    ~TfrmStickerMain() override;

    // Makes the combination the global hot key of this id (1 or 2), releasing
    // the id's old one; no shortcut only releases. A failure is silent: the
    // combination simply does nothing.
    bool RegisterGlobalHotKey(int id, QKeyCombination shortcut);

    // The guard against a second copy; the settings restart stops it listening.
    void SetSingleInstance(pv::SingleInstance *instance) { Instance = instance; }

    // Takes the settings confirmed in the settings dialog and passes them on
    // to the hot keys and the open stickers.
    void ApplySettings(const TSettingsRec &newSettings);
    // Writes every Configuration key, then the autostart entry. On a write
    // failure the error box shows and false comes back.
    bool SaveConfiguration();

    // ---- Settings dialog ----------------------------------------------------------
    // What the settings dialog uses of the main form.
    pv::SettingsContext SettingsDialogContext();
    // Lets go of both hot keys (a hot-key field records keys) or takes the
    // ones in force again.
    void SuspendHotKeys(bool suspend);
    // Ends this copy with its notes saved, without the exit question, so that
    // a new copy starts (a changed shadow setting). The single-instance guard
    // stops listening first. When the notes cannot be saved the program keeps
    // running (the error shows) and guards again.
    void RestartProgram();
    // The program ended through RestartProgram: a new copy is to be started
    // once this one has let go of its hot keys and tray icon.
    bool RestartRequested = false;

    // ---- The notes --------------------------------------------------------------
    // The open stickers and every command on all of them; their host.
    pv::StickerBoard &Board() { return m_board; }
    const pv::StickerBoard &Board() const { return m_board; }
    // Writes the store through the board; a failure shows ("Unable to write
    // to <file>"), or is only logged while the session ends.
    bool SaveNotes(bool closeAll) { return m_board.SaveNotes(closeAll); }
    // Saves the store as the user goes (AutoSave on); null before the notes are in.
    pv::StoreKeeper *StoreKeeper() const { return m_storeKeeper; }
    // Makes a sticker of every note in the store, in stored order.
    void LoadNotes();

    // The tray icon, its menu, the balloons and the watch for a missing tray.
    pv::TrayController &Tray() { return *m_tray; }
    // Puts the current hint on the tray icon (not while closing).
    void RefreshTrayHint();
    // Refreshes the manager's list when the manager window is open.
    void RefreshManager();

    // ---- Manager window -----------------------------------------------------------
    // Opens the manager window or brings it forward.
    void ShowManager();
    // What the manager window is given of this form.
    pv::ManagerContext ManagerContextFor();
    // Windows of other parts that the manager opens; an empty one leaves its
    // command greyed. (The send dialog comes from the sticker context.)
    std::function<void()> OpenSettingsDialog;    // the settings dialog, without its zoom
    std::function<void()> OpenAddressBookEditor; // the address book in its editing mode, modal

    // ---- Services ---------------------------------------------------------------
    // Opens a new mail to the support address with the bug-report subject.
    void SendBugReport();
    // Starts playing a WAV file and returns at once; a new sound replaces the old.
    void PlaySoundFile(const QString &fileName);
    // The plain files of a folder (names only, in the order the file system
    // lists them, hidden ones included, no folders); none when it does not exist.
    std::optional<QStringList> ListFolderFiles(const QString &folder) const;

    // ---- Network ------------------------------------------------------------------
    // The receiving server, received notes, the address book, the keys and
    // the send dialog.
    pv::NetworkController &Network() { return *m_network; }

    // ---- Desktops without a tray; command line; portal shortcuts ------------------
    // Carries out a command-line action: this copy's own, or one a new copy handed over.
    void RunStartRequest(const pv::StartRequest &request);
    // Global shortcuts through the desktop portal on a Wayland session where
    // it offers them; null elsewhere. Once its session is there it holds the
    // hot keys instead of the X11 grabs.
    void UsePortalShortcuts(pv::PortalShortcuts *portal);
    pv::PortalShortcuts *Portal = nullptr;
    // Whether the hot keys reach the program from any window: X11 grabs
    // outside a Wayland session, or the portal's shortcuts.
    bool HotKeysWork() const;
    // The first start without a tray says once how to reach the program.
    static QString NoTrayHintText(QKeyCombination managerShortcut);
    static inline const QString NoTrayHintShownKey = QStringLiteral("NoTrayHintShown");

    // ---- Components ---------------------------------------------------------------
    // Every 10 s: the alarm scheduler's tick.
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    TVersionInfo *VersionInfo1 = nullptr;
    pv::GlobalHotKeys *HotKeys = nullptr;
    pv::SingleInstance *Instance = nullptr;
    pv::SoundPlayer *Player = nullptr;
    // Shows a failure to the user (a message box; tests catch it).
    std::function<void(const QString &message)> ErrorBox;

    // The settings in force.
    TSettingsRec Settings;
    QString ComputerName;
    // A failed start of the server at start-up, shown where the start-up
    // hint would go (the tray icon has settled by then, and the hint would
    // replace an earlier balloon).
    QString PendingServerFailure;
    // No sticker.ini existed when the program started.
    bool FirstRun = false;
    // Owned by the alarm scheduler.
    quint8 TickCount = 0;

    // Set when the session (or a termination signal) ends the program: no exit question.
    bool EndingSession = false;
    // Status the program ends with: 0, or 1 when a termination request
    // ended it although its notes could not be saved.
    int ExitStatus = 0;

    // The context every sticker of this form is made with: the board as the
    // host, the windows a sticker opens, the shadow decided at start.
    pv::StickerContext &StickerContext() { return m_board.Context(); }

public slots:
    void WMHotKey(int id);
    // The session ends or a termination signal came (0 = the session
    // manager): save without asking and end. Any open question is answered No.
    void WMEndSession(int signal = 0);
    // "--exit" from another start: save without asking and end. A store that
    // cannot be written keeps the program running (nothing in memory is lost)
    // and says so. True when the program is ending.
    bool EndOnRequest();
    // Another copy was started: this one is asked to show itself.
    void ComeForward();
    // The start-up hint balloon, once, half a second after start.
    void Timer2Timer();
    void ShowStartupMessage();
    // One alarm tick with the current time.
    void Timer1Timer();

signals:
    // The form closed for good: the event loop should end with this status.
    void programEnded(int exitStatus);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    // Decides whether the close goes ahead and performs the shutdown.
    void FormClose(bool &closeAllowed);
    void FormDestroy();
    void ReadConfigurationSection();
    // Connects the board's announcements to the tray, the manager and the store keeper.
    void ConnectBoard();
    // Makes the tray and connects its icon and menu.
    void CreateTray();
    void SetMenuShortCuts();
    // Tray icon and menu.
    void PopupMenu1Popup();
    void RzTrayIcon1LButtonDblClick();
    void Settings1Click();
    void Help1Click();
    void Exit1Click();
    void ShowError(const QString &message);
    // Writes one boolean Configuration key; false (with the message) on failure.
    bool WriteConfigurationKey(const QString &key, bool value, QString *error);
    // A close that came while notes were loading or saving runs once they are done.
    void RunPendingClose();

    void HotKeyManagerPressed();
    // Starts or stops the receiving server after the settings changed.
    void ApplyServerSettings();
    // Shows that a new hot key could not be taken.
    void ShowHotKeyFailure(const QString &message);

    // Where the files are: filled in once the data folders are chosen at
    // start; the board, made before that, reads it from then on.
    pv::AppPaths m_paths;

    // The stickers it lists are deleted at exit, in list order. A member, not
    // a child: a sticker whose deletion was posted (the settings preview)
    // still reads its context on the way out.
    pv::StickerBoard m_board{Settings, m_paths};
    pv::TrayController *m_tray = nullptr;
    pv::NetworkController *m_network = nullptr;
    // A child: its thread ends (after a last waiting write) with the form.
    pv::NoteStoreWriter *m_storeWriter = nullptr;
    pv::StoreKeeper *m_storeKeeper = nullptr;
    // Says that the store's folder cannot be written (once, at start).
    void CheckStoreWritable();
    // A failed save as the user goes: a box that does not wait for an answer.
    void ShowStoreFailure(const QString &message);
    QPointer<QWidget> m_storeFailureBox;
    std::unique_ptr<pv::AlarmScheduler> m_alarms;
    std::unique_ptr<pv::StickerListAlarmHost> m_alarmHost;

    // The windows shown at most once.
    QPointer<TfrmAbout> m_about;
    QPointer<TfrmManager> m_manager;
    QPointer<TfrmSettings> m_settings;

    bool m_inFormClose = false;
    bool m_closePending = false;
    bool m_restarting = false;
    bool m_ended = false;
    // The signal that asked the program to end (0: the session manager).
    int m_endingSignal = 0;

    // Without a tray the start-up hint waits for the end of the tray's grace time.
    void TrayGraceOver();
    bool m_startupHintPending = false;
};

namespace pv {

// The start-up hint's text, quoting the new-note shortcut.
QString StartupHintText(QKeyCombination newNoteShortcut);

// The bug report's subject: "<title> (version <file version>/<major>.<minor>) bug report".
QString BugReportSubject(const QString &title, const QString &fileVersion, int osMajor, int osMinor);

} // namespace pv
