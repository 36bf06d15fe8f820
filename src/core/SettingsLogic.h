#pragma once
// What the settings dialog decides without a window: the values its controls
// hold, loading them from the settings record and turning them back into one,
// the enabling rules, "Defaults...", the size field's typing filter and where
// the example sticker floats. TfrmSettings only wires its controls to these.
#include "core/Configuration.h"

#include <QColor>
#include <QKeyCombination>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pv {

// The controls of the dialog as plain values, one member per control that
// feeds the record.
struct SettingsControlValues
{
    // General
    TShortCut HotKey;
    TShortCut ManagerHotKey;
    bool RunAtStartup = false;
    bool AutoSave = true;
    QString DefaultWAV;
    // Font
    QString FontName;
    int StyleIndex = 0;      // row of the style list: Regular, Italic, Bold, Bold Italic
    QString FontSizeText;    // the size field's text
    QColor FontColor;
    // Screen
    bool Transparent = true;
    int TransparentValue = 220; // track bar position
    bool MultiColor = true;
    bool Shadow = false;
    // Confirmations
    bool ExitProc = true;
    bool CloseAllNotesConfirm = true;
    bool CloseNoteWithAlarm = true;
    bool CloseNoteWithAttach = true;
    // Network
    bool NetworkEnabled = false;
    int Port = 6090;
    bool IncomingConnections = false;
    bool AllowAttachments = false;
    int MaxFileSize = 500;
    int FilesCount = 10;
    bool ExchangeUnencrypted = true;

    friend bool operator==(const SettingsControlValues &, const SettingsControlValues &) = default;
};

// Texts of the style list, in row order.
QStringList FontStyleNames();
// Texts of the size list: "7" to "18".
QStringList FontSizeNames();
// Row of the size list showing this size, or -1 when the list has none.
int FontSizeRow(int pointSize);

// Limits of the spin edits and the track bar.
inline constexpr int MinPort = 1;
inline constexpr int MaxPort = 65000;
inline constexpr int MinFileSizeLimit = 1;
inline constexpr int MaxFileSizeLimit = 99999;
inline constexpr int MinFilesCountLimit = 1;
inline constexpr int MaxFilesCountLimit = 100;
inline constexpr int TrackBarMin = 100;
inline constexpr int TrackBarMax = 255;
inline constexpr int TrackBarTicks = 10;

// The controls loaded from the settings in force; runAtStartup is what the
// autostart entry says. Values outside a control's range are brought into it.
SettingsControlValues ControlValuesFrom(const TSettingsRec &settings, bool runAtStartup);

// The size field as a point size: a whole number of at least 1, or nothing.
std::optional<int> FontSizeFromText(const QString &text);

// The record the controls make on "OK", or nothing when the size field does
// not hold a whole number (OK then beeps and stays). `current` gives what no
// control shows (nothing at present, but the record is whole either way).
std::optional<TSettingsRec> SettingsRecordFrom(const SettingsControlValues &values, const TSettingsRec &current);

// Values that contradict each other or make no sense, refused on "OK" with a
// message that names the conflict; the dialog shows the page and focuses the
// field named.
enum class SettingsField {
    ManagerHotKey, // RzHotKeyEdit2, General page
    FontSize,      // edFontSize, Font page
};
struct SettingsProblem
{
    SettingsField Field = SettingsField::FontSize;
    int Page = 0;
    QString Message;
    friend bool operator==(const SettingsProblem &, const SettingsProblem &) = default;
};
// The first problem of the controls' values, or nothing when "OK" can take
// them: one key for both hot keys (the manager's key would never be heard),
// a size that is not a whole number of at least 1.
std::optional<SettingsProblem> SettingsValuesProblem(const SettingsControlValues &values);

// "Defaults...": the values after a "Yes". The sound file, the three network
// boxes and the two attachment limits keep theirs; where the system layers
// windows by hand, transparency is unticked and the track bar stays.
SettingsControlValues DefaultsApplied(SettingsControlValues values, bool osLayerByHand);

// The network page's enabling for a given "Enabled" state.
struct NetworkEnabling
{
    bool port = false;        // edPort and lblPort
    bool incoming = false;    // chbIncoming
    bool attachments = false; // cbxAttachments
    bool limits = false;      // edFileSize, edFilesCount, lblSize, lblCount
    friend bool operator==(const NetworkEnabling &, const NetworkEnabling &) = default;
};
NetworkEnabling NetworkEnablingFor(bool enabled, bool incomingTicked, bool attachmentsTicked);

// The screen page's enabling.
struct ScreenEnabling
{
    bool transparency = false; // cbTransparency
    bool trackBar = false;     // RzTrackBar1
    bool shadow = false;       // cbShadow
    friend bool operator==(const ScreenEnabling &, const ScreenEnabling &) = default;
};
ScreenEnabling ScreenEnablingFor(bool osShadowCapable, bool transparentTicked);

// Whether a key pressed in the size field goes through. Characters other
// than the digits and "." are dropped; backspace, editing and movement keys
// (which type nothing) pass.
bool FontSizeKeyAccepted(int key, const QString &text, Qt::KeyboardModifiers modifiers);
// Whether the size field may hold this text: digits and "." only. Guards what
// no key press brings in (a paste, a drop); a text with anything else is
// refused whole.
bool FontSizeTextAccepted(const QString &text);
// How many characters the size field takes: two, as typed sizes need, or
// more when the shown size is longer, so a stored 120 shows (and is kept) whole.
inline constexpr int FontSizeTypedLength = 2;
int FontSizeFieldLength(const QString &shown);

// Whether a combination can be recorded as a hot key: it needs Ctrl, Alt or
// Meta, or a function key; a plain letter would take that letter from every
// other program.
bool IsHotKeyCombination(QKeyCombination combination);
// What the hot-key field does with a key press.
enum class HotKeyEditAction {
    Record,  // the combination becomes the field's value
    Clear,   // Backspace or Delete alone: no hot key
    Pass,    // Tab, Esc, Enter alone, Ctrl+Tab: the dialog's keys
    Partial, // modifiers alone, or a combination that cannot be a hot key: shown while held
};
HotKeyEditAction HotKeyEditActionFor(QKeyCombination combination);
// The field's text for modifiers still held without a key ("Ctrl+Alt+").
QString PartialHotKeyText(Qt::KeyboardModifiers modifiers);

// Where the example sticker goes: its left edge at the dialog's right edge,
// its top `dropPixels` below the dialog's top. The frame counts when the
// dialog is shown; its moves report the client area.
QPoint PreviewPosition(const QRect &dialogFrame, int dropPixels);

// The question asked on "OK" when "Enable Shadows" changed.
QString ShadowRestartQuestion(const QString &title);
// The question of "Defaults...".
inline const QString DefaultsQuestion = QStringLiteral("Reset to default settings?");
// The message when a new hot key cannot be taken (another program holds it).
QString HotKeyFailureMessage(TShortCut wanted, TShortCut kept);

// The General page's line where hot keys cannot work on this desktop: the
// command to bind in the desktop's own keyboard settings.
QString HotKeyHintText();
// Its tool tip: where to bind the commands.
QString HotKeyHintToolTip();

// Help topics of the pages, in page order; 0 = none (the "Network" page).
int SettingsPageHelpTopic(int page);

} // namespace pv

namespace pv {

// Moving a hot key id from `current` to `wanted`. `grab` registers a
// combination for the id (releasing its old one; an empty combination only
// releases) and tells whether it took. Where key grabs work at all and the
// new combination cannot be taken (another program holds it), the old one is
// grabbed again and stays in force, and the move counts as failed. Without
// grabs (no X11) the new combination is simply taken: nothing is grabbed anyway.
struct HotKeyMoveResult
{
    TShortCut inForce;
    bool failed = false;
};
HotKeyMoveResult MoveHotKey(TShortCut current, TShortCut wanted, bool grabsAvailable,
                            const std::function<bool(TShortCut)> &grab);

} // namespace pv
