#pragma once
// The alarm settings window: a small borderless stay-on-top window that hangs
// at the left side of its sticker, in the sticker's colours, and edits that
// sticker's alarm. All of its arithmetic (opening values, enabling, OK checks,
// expiry) is in alarm/AlarmSettings.h; this file only wires controls to it.
//
// The window knows its sticker only through pv::AlarmStickerLink, so it does
// not depend on the sticker window's class; pv::AlarmLinkFor (alarm/AlarmLink.h)
// makes the link of a TfrmStick, and the sticker opens the window through
// the alarm opener of its context.
//
// The writing callbacks are only called while `Window` exists; when the
// sticker window is destroyed first, the alarm window closes without saving.
// The window follows its sticker's moves by itself (it watches the sticker
// window's move events); the sticker's move handler may also call
// FollowSticker().
//
// Program services (the configured default sound, the sound player, the
// shared open dialog, the manager refresh, the beep and the clock) are
// passed in with pv::AlarmWindowServices; the main form fills in what it
// owns at start-up (see alarm/AlarmLink.h).
#include "core/AlarmSettings.h"
#include "core/Colour.h"
#include "core/DateTime.h"
#include "sticker/StickerContext.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TGradientLabel;

namespace pv {

// The sticker an alarm window edits, as the window sees it.
struct AlarmStickerLink
{
    // The sticker's window: the alarm window opens at its left side, follows
    // its moves, shares its form style while the file dialog is open, and
    // closes unsaved when it is destroyed.
    QPointer<QWidget> Window;
    // Whether the sticker is rolled up (FormStatus 2): the window then sits
    // 13 pixels further right, in line with the caption bar. Empty = never.
    std::function<bool()> RolledUp;
    // The sticker's colours (its MC) and the hue of its button pictures.
    StickerScheme Scheme;
    int ButtonHue = PlainButtonHue;

    // The sticker's alarm fields as they are now.
    std::function<AlarmFields()> ReadAlarm;
    // The sticker's operations of the same names.
    std::function<void(bool)> SetAlarmEnabled;
    std::function<void(TDateTime)> SetAlarmTime;
    std::function<void(const QString &)> SetSoundFile;
    // Writes the plain fields of `fields`: PlaySound, ScreenCenter, BlinkIcon,
    // ExpIndex and the end condition (NoticeCount, ExpiredTime, NoticesShown).
    std::function<void(const AlarmFields &fields)> StoreAlarmFields;
    // The window is closing, by any route: the sticker forgets it.
    std::function<void()> Closed;

    // The sticker's form style. Empty: read and switched through the
    // window's stay-on-top flag (showing the window again after the switch).
    std::function<bool()> StayOnTop;
    std::function<void(bool)> SetStayOnTop;
};

// What the alarm windows use of the program around them.
struct AlarmWindowServices
{
    // The configured default sound (DefaultWAV). Default: none.
    std::function<QString()> DefaultWAV;
    // The sound of an alarm that names no file: DefaultWAV when it exists,
    // else the program's notify.wav. Default: worked out from DefaultWAV.
    std::function<QString()> DefaultSound;
    // Plays a WAV file asynchronously. Default: a player owned by the application.
    std::function<void(const QString &)> PlaySoundFile;
    // The shared open dialog: returns the chosen file, or an empty text when
    // the user cancels. `filter` is in Qt's form. Default: QFileDialog.
    std::function<QString(QWidget *parent, const QString &title, const QString &filter)> ChooseFile;
    // Refreshes the manager's list when the manager window exists. Default:
    // nothing.
    std::function<void()> RefreshManager;
    // Says why OK was refused. Default: a warning box above the notes.
    std::function<void(QWidget *parent, const QString &message)> ShowProblem;
    // The current date-time. Default: Now().
    std::function<TDateTime()> CurrentTime;
};

// Texts of the sound file dialog.
inline const QString SoundDialogTitle = QStringLiteral("Open Sound File");
inline const QString SoundDialogFilter = QStringLiteral("WAV files (*.wav)");

// Help topic of the window (F1).
inline constexpr int AlarmHelpTopic = 70;

} // namespace pv

class TfrmAlarm : public QWidget, public pv::StickerFollower
{
    Q_OBJECT
public:
    // The design state: the window before it is opened for a sticker.
    explicit TfrmAlarm(pv::AlarmWindowServices services = {}, QWidget *parent = nullptr);
    ~TfrmAlarm() override;

    // Client size.
    static constexpr int ClientWidth = 219;
    static constexpr int ClientHeight = 226;

    // ---- Controls (objectName = member name) ----------------------------------
    TGradientLabel *GradientLabel1 = nullptr;
    QLabel *AlarmImage = nullptr;
    QLabel *btnClose = nullptr;
    QCheckBox *cbAlarmEnabled = nullptr;
    QDateEdit *dtp1 = nullptr;
    QLabel *Label1 = nullptr;
    QDateTimeEdit *dtp2 = nullptr;
    QCheckBox *cbSound = nullptr;
    QLineEdit *edSoundFile = nullptr;
    QToolButton *btnSelectSound = nullptr;
    QToolButton *btnTest = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *cbExpList = nullptr;
    QCheckBox *cbScreenCenter = nullptr;
    QCheckBox *cbBlink = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *bntCancel = nullptr;

    // Fills the window from its sticker, places it at the sticker's left side
    // and shows it in front (ShowAlarmSettings calls it).
    void OpenFor(pv::AlarmStickerLink link);

    // Puts the window back at its sticker's left side, when it is visible
    // (the sticker's move handler).
    void FollowSticker() override;

    // The time picker's date-time: its time of day on the date picker's date.
    TDateTime AlarmPickerTime() const;

    // The sticker's window, or null when it is gone or the window was never opened.
    QWidget *StickerWindow() const { return m_link.Window.data(); }

    // Handlers, named after their events.
    void cbAlarmEnabledClick();
    void cbSoundClick();
    void edSoundFileChange();
    void dtpChange();
    void btnSelectSoundClick();
    void btnTestClick();
    void btnOkClick();
    void bntCancelClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void ApplyScheme();
    void ApplyEnabling();
    bool FormKeyDown(QKeyEvent *event);
    bool StickerStayOnTop() const;
    pv::AlarmWindowValues Values() const;

    pv::AlarmWindowServices m_services;
    pv::AlarmStickerLink m_link;
    pv::AlarmControlsState m_controls;
    QPixmap m_closeNormal;
    QPixmap m_closePressed;
    bool m_syncingPickers = false;
    bool m_closedNotified = false;
};

// Opens a new alarm window for the sticker and returns it; the sticker keeps
// it as its AlarmWindow. The window frees itself when it closes.
TfrmAlarm *ShowAlarmSettings(pv::AlarmStickerLink link, pv::AlarmWindowServices services = {});
