#pragma once
// The hidden main form: reads the settings at start, owns the tray icon, its
// menu, the global hot keys and the list of open stickers, makes the welcome
// notes of the first run, and runs the orderly end of the program.
#include "sticker/Configuration.h"
#include "sticker/StickerHost.h"

#include <QKeyCombination>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QCloseEvent;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TfrmStick;

namespace pv {
class GlobalHotKeys;
class SingleInstance;
class SoundPlayer;
}

// Hot-key ids.
constexpr int HotKeyNewNote = 1;
constexpr int HotKeyManager = 2;

class TfrmStickerMain : public QWidget, public pv::StickerHost
{
    Q_OBJECT
public:
    explicit TfrmStickerMain(QWidget *parent = nullptr);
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

    // Puts the current hint on the tray icon (not while closing).
    void RefreshTrayHint();
    // The tray hint for the stickers now open (the title and the counts).
    QString BuildTrayHint() const;

    QSystemTrayIcon *RzTrayIcon1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Exit1 = nullptr;
    // Tray menu items that show the hot keys; set when the menu has them.
    QAction *miNewSticker = nullptr;
    QAction *miManager = nullptr;
    QTimer *Timer2 = nullptr;
    pv::GlobalHotKeys *HotKeys = nullptr;
    pv::SingleInstance *Instance = nullptr;
    pv::SoundPlayer *Player = nullptr;
    // Shows a failure to the user (a message box; tests catch it).
    std::function<void(const QString &message)> ErrorBox;

    // The settings in force.
    TSettingsRec Settings;
    // Scratch alarm record for loading notes (all zero for the welcome notes).
    TAlarmRecord LoadAlarm;
    // Every open sticker, in creation order; the list does not own them.
    QList<TfrmStick *> Stickers;
    QString ComputerName;
    // ID of the received hidden note the last balloon announced.
    QString PendingBalloonNoteId;
    // No sticker.ini existed when the program started.
    bool FirstRun = false;
    // Owned by the alarm scheduler.
    quint8 TickCount = 0;

    // Set when the program shuts down.
    bool Closing = false;
    // Set when the session (or a termination signal) ends the program: no exit question.
    bool EndingSession = false;

    // The generated tray picture.
    static QIcon NoteIcon();

    // What the stickers need of the shell.
    TSettingsRec &StickerSettings() override { return Settings; }
    QList<TfrmStick *> &StickerList() override { return Stickers; }
    void StickersChanged() override;
    void HideNoteToTray(TfrmStick *sticker) override;
    bool IsClosing() const override { return Closing; }
    void StopSound() override;
    void WriteConfigurationBool(const QString &key, bool value) override;

public slots:
    void WMHotKey(int id);
    void WMEndSession();
    void Exit1Click();
    // Another copy was started: this one is asked to show itself.
    void ComeForward();
    // The start-up hint balloon, once, half a second after start.
    void Timer2Timer();
    void RzTrayIcon1LButtonDblClick();

signals:
    // The form closed for good: the event loop should end with status 0.
    void programEnded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    // Decides whether the close goes ahead and performs the shutdown.
    void FormClose(bool &closeAllowed);
    void FormDestroy();
    void ReadConfigurationSection();
    void CreateWelcomeNotes();
    void SetMenuShortCuts();
    void ShowError(const QString &message);

    void HotKeyManagerPressed();
};

// The program-wide reference to the main form; null when there is none.
extern TfrmStickerMain *frmStickerMain;

namespace pv {

// The start-up hint's text, quoting the new-note shortcut.
QString StartupHintText(QKeyCombination newNoteShortcut);

// One welcome note of the first run.
struct WelcomeNote
{
    QString text; // stored form: "^^" for line breaks
    int colorIndex = 0;
    bool alphaBlend = true;
};
// The three welcome notes, in the order they are made.
QList<WelcomeNote> WelcomeNotes(const QString &title);

} // namespace pv
