#pragma once
// The hidden main form: owns the tray icon, its menu and the global hot keys,
// and runs the orderly end of the program.
#include <QKeyCombination>
#include <QWidget>

class QAction;
class QCloseEvent;
class QMenu;
class QSystemTrayIcon;

namespace pv {
class GlobalHotKeys;
class SingleInstance;
}

// Hot-key ids.
constexpr int HotKeyNewNote = 1;
constexpr int HotKeyManager = 2;

class TfrmStickerMain : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmStickerMain(QWidget *parent = nullptr);
    ~TfrmStickerMain() override;

    // Makes the combination the global hot key of this id (1 or 2); a failure
    // is silent: the combination simply does nothing.
    bool RegisterGlobalHotKey(int id, QKeyCombination shortcut);

    // The guard against a second copy; the settings restart stops it listening.
    void SetSingleInstance(pv::SingleInstance *instance) { Instance = instance; }

    QSystemTrayIcon *RzTrayIcon1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Exit1 = nullptr;
    pv::GlobalHotKeys *HotKeys = nullptr;
    pv::SingleInstance *Instance = nullptr;

    // Set when the program shuts down.
    bool Closing = false;
    // Set when the session (or a termination signal) ends the program: no exit question.
    bool EndingSession = false;

    // Until the configuration is read these are the built-in defaults.
    QKeyCombination HotKey{Qt::ControlModifier | Qt::AltModifier, Qt::Key_N};
    QKeyCombination ManagerHotKey{Qt::ControlModifier | Qt::AltModifier, Qt::Key_M};

    // The generated tray picture (a note square).
    static QIcon NoteIcon();

public slots:
    void WMHotKey(int id);
    void WMEndSession();
    void Exit1Click();
    // Another copy was started: this one is asked to show itself.
    void ComeForward();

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

    // Hot-key actions; they get their work when the sticker and manager windows exist.
    void HotKeyNewNotePressed();
    void HotKeyManagerPressed();
};

// The program-wide reference to the main form; null when there is none.
extern TfrmStickerMain *frmStickerMain;
