#pragma once
// The settings dialog and the example sticker that floats at its right edge.
// Edits live in the controls until "OK", which hands a settings record to the
// program (ApplySettings, then SaveConfiguration); "Cancel", Esc and the
// close button drop them. What the dialog computes is in SettingsLogic.h.
//
// The dialog sees the program only through pv::SettingsContext, so tests can
// open it over settings of their own; the main form makes the real one.
#include "core/SettingsLogic.h"
#include "sticker/StickForm.h"

#include <QColor>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class TGradientLabel;
class TfrmSettings;

namespace pv {

// What the dialog needs of the program. Members left empty fall back to a
// working default where one exists (noted below).
struct SettingsContext
{
    // Where the open dialog is kept, so that there is at most one: a member
    // of the owner, which closes it when it goes. Required by ShowSettings.
    QPointer<TfrmSettings> *Window = nullptr;
    // The settings in force. Required.
    std::function<const TSettingsRec &()> Settings;
    // The context the example sticker is made in. Required.
    StickerContext *Stickers = nullptr;
    // The program takes the confirmed record, then writes the configuration
    // (false when the write failed; the program has said so). Required.
    std::function<void(const TSettingsRec &)> ApplySettings;
    std::function<bool()> SaveConfiguration;
    // Whether the autostart entry starts this program. Default: ::IsRunAtStartup().
    std::function<bool()> IsRunAtStartup;
    // Sound of the "Play" button, and its end when the dialog goes. Default: nothing.
    std::function<void(const QString &)> PlaySoundFile;
    std::function<void()> StopSound;
    // The shared open dialog: the chosen file, or empty on Cancel. Default: QFileDialog.
    std::function<QString(QWidget *parent, const QString &title, const QString &filter)> ChooseFile;
    // A Yes/No question; true on Yes. Default: a message box.
    std::function<bool(QWidget *parent, const QString &question)> Ask;
    // Ends this copy with its notes saved and starts a new one (the shadow
    // change). Default: nothing.
    std::function<void()> Restart;
    // While a hot-key field has the focus the program's own hot keys are let
    // go, so that pressing them reaches the field. Default: nothing.
    std::function<void(bool suspend)> SuspendHotKeys;
    // Whether hot keys reach the program from any window on this desktop;
    // when not, the General page names the command to bind instead.
    // Default: they do.
    std::function<bool()> HotKeysWork;
    // A refusal of values that cannot be taken. Default: a warning box.
    std::function<void(QWidget *parent, const QString &message)> ShowProblem;
    // This computer's key fingerprint as people read it (the Network page
    // shows it); empty: no key, `KeyProblem` says why. Default: none.
    std::function<QString()> KeyFingerprint;
    std::function<QString()> KeyProblem;
    // The zoom outline. Default: pv::DrawAnimatedRects.
    std::function<void(const QRect &from, const QRect &to)> Zoom;
};

// A field that records a key combination as the user presses it: modifiers
// show while held, a combination with Ctrl, Alt or Meta (or a function key)
// becomes the value, Backspace or Delete alone clears it. Tab, Esc and Enter
// alone, and Ctrl+Tab, keep their usual meaning.
class HotKeyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit HotKeyEdit(QWidget *parent = nullptr);
    TShortCut ShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut shortCut);

signals:
    void shortCutChanged(TShortCut shortCut);
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    void ShowValue();
    TShortCut m_shortCut;
};

// A colour button: a swatch of the colour, a menu of common colours and
// "Custom..." for any other.
class ColorEdit : public QToolButton
{
    Q_OBJECT
public:
    explicit ColorEdit(QWidget *parent = nullptr);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);
    // Opens the custom-colour chooser (tests replace it).
    std::function<QColor(QWidget *parent, const QColor &initial)> ChooseCustom;

signals:
    void colorChanged(const QColor &color);

private:
    void UpdateSwatch();
    QColor m_color;
};

} // namespace pv

class TfrmSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSettings(pv::SettingsContext context, QWidget *parent = nullptr);
    ~TfrmSettings() override;

    static constexpr int ClientWidth = 345;
    // 52 pixels taller than the design: the Network page's key and setting.
    static constexpr int ClientHeight = 346;
    // The example sticker's top below the dialog's when the dialog shows.
    static constexpr int PreviewDrop = 20;

    // ---- Controls (objectName = member name) ----------------------------------
    QLabel *imgHeader = nullptr;
    TGradientLabel *lSettings = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QPushButton *btnReset = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *btnHelp = nullptr;
    // General
    pv::HotKeyEdit *RzHotKeyEdit1 = nullptr;
    pv::HotKeyEdit *RzHotKeyEdit2 = nullptr;
    // Shown only where hot keys cannot work: what to bind instead.
    QLabel *lblHotKeyHint = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QLineEdit *edWAVFile = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *btnPlay = nullptr;
    // Font
    QLineEdit *edFontName = nullptr;
    QListWidget *RzFontListBox1 = nullptr;
    QLineEdit *edFontStyle = nullptr;
    QListWidget *ListBox1 = nullptr;
    QLineEdit *edFontSize = nullptr;
    QListWidget *ListBox2 = nullptr;
    pv::ColorEdit *RzColorEdit1 = nullptr;
    // Screen
    QCheckBox *cbTransparency = nullptr;
    QSlider *RzTrackBar1 = nullptr;
    QCheckBox *cbColored = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QCheckBox *cbShadow = nullptr;
    // Confirmations
    QCheckBox *cbExitProc = nullptr;
    QCheckBox *cbCloseAllNotes = nullptr;
    QCheckBox *cbCloseNoteWithAlarm = nullptr;
    QCheckBox *cbCloseNoteWithAttach = nullptr;
    // Network
    QCheckBox *chbNetEnabled = nullptr;
    QLabel *lblPort = nullptr;
    QSpinBox *edPort = nullptr;
    QCheckBox *chbIncoming = nullptr;
    QCheckBox *cbxAttachments = nullptr;
    QLabel *lblSize = nullptr;
    QSpinBox *edFileSize = nullptr;
    QLabel *lblCount = nullptr;
    QSpinBox *edFilesCount = nullptr;
    QCheckBox *chbUnencrypted = nullptr;
    QLabel *lblFingerprint = nullptr;

    // The example sticker, or null when there is none.
    TfrmStick *Preview() const { return m_preview.data(); }

    // The controls as plain values, and back.
    pv::SettingsControlValues ControlValues() const;
    void SetControlValues(const pv::SettingsControlValues &values);

    // Makes the example sticker if there is none, prepares it from the
    // settings in force, and places it at the dialog's right edge.
    void PreparePreview();
    void PlacePreview();

    // Handlers, named after their events.
    void RzFontListBox1Click();
    void ListBox1Click();
    void ListBox2Click();
    void edFontSizeChange();
    void RzColorEdit1Change();
    void RzTrackBar1Change();
    void cbTransparencyClick();
    void cbColoredClick();
    void NetworkClick();
    void edWAVFileChange();
    void SpeedButton1Click();
    void btnPlayClick();
    void btnResetClick();
    void OKBtnClick();
    void CancelBtnClick();
    void HelpRequest();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void CreateGeneralPage();
    void CreateFontPage();
    void CreateScreenPage();
    void CreateConfirmationsPage();
    void CreateNetworkPage();
    void ApplyNetworkRule(bool enabled);
    void ApplyScreenRule();
    void UpdatePreviewFont();
    void SetPreviewOpacity();
    void ClosePreview();
    void HotKeyFocus(bool focused);
    bool Ask(const QString &question);
    const TSettingsRec &Settings() const;

    pv::SettingsContext m_context;
    QPointer<TfrmStick> m_preview;
    // The font of the record handed over on "OK".
    QFont m_font;
    bool m_hotKeysSuspended = false;
    bool m_loading = false;
};

// Opens the dialog with its example sticker into `*context.Window`, or brings
// the one there forward. With `animate`, a dialog that is new zooms out of `origin`.
TfrmSettings *ShowSettings(QPoint origin, bool animate, const pv::SettingsContext &context);

// Closes the dialog in `open` (discarding its edits) with its example sticker, if there is one.
void CloseSettings(QPointer<TfrmSettings> &open);
