/*
 * Turns a settings record into plain control values and back, and answers the dialog's questions
 * about typing, enabling, hot keys and messages. ControlValuesFrom fills the values,
 * DefaultsApplied may overwrite part of them, SettingsValuesProblem looks for a conflict, and
 * SettingsRecordFrom builds the new record on top of the current one. Both of the last two read
 * the size through FontSizeFromText, so a size that passes the check also converts. The functions
 * keep no state between calls; MoveHotKey acts on the outside only through the grab function it is
 * given.
 */
#include "core/SettingsLogic.h"

#include "BuildInfo.h"
#include "core/Colour.h"
#include "core/Utils.h"

namespace pv {

// The order is a contract: StyleIndex is a row of this list, and DefaultsApplied relies on row 0
// being Regular.
QStringList FontStyleNames()
{
    return {QStringLiteral("Regular"), QStringLiteral("Italic"), QStringLiteral("Bold"),
            QStringLiteral("Bold Italic")};
}

QStringList FontSizeNames()
{
    QStringList names;
    for (int size = 7; size <= 18; ++size)
        names.append(QString::number(size));
    return names;
}

// Inverse of FontSizeNames, so the bounds 7 and 18 must change in both: 7 gives row 0, 18 gives
// row 11, 20 gives -1.
int FontSizeRow(int pointSize)
{
    return pointSize >= 7 && pointSize <= 18 ? pointSize - 7 : -1;
}

SettingsControlValues ControlValuesFrom(const TSettingsRec &s, bool runAtStartup)
{
    SettingsControlValues v;
    v.HotKey = s.HotKey;
    v.ManagerHotKey = s.ManagerHotKey;
    // Comes from the argument, not from s.RunAtStartup, so the box shows the real autostart state
    // even where the record differs.
    v.RunAtStartup = runAtStartup;
    v.AutoSave = s.AutoSave;
    v.DefaultWAV = s.DefaultWAV;
    v.FontName = s.Font.family();
    v.StyleIndex = IndexFromStyle(s.Font);
    // QFont reports a point size of -1 when the font was set in pixels; the default size stands
    // in, as "-1" would be refused on the way back.
    v.FontSizeText = QString::number(s.Font.pointSize() > 0 ? s.Font.pointSize() : DefaultFontSize);
    v.FontColor = s.FontColor;
    v.Transparent = s.Transparent;
    v.TransparentValue = qBound(TrackBarMin, s.TransparentValue, TrackBarMax);
    v.MultiColor = s.MultiColor;
    v.Shadow = s.Shadow;
    v.ExitProc = s.ExitProc;
    v.CloseAllNotesConfirm = s.CloseAllNotesConfirm;
    v.CloseNoteWithAlarm = s.CloseNoteWithAlarm;
    v.CloseNoteWithAttach = s.CloseNoteWithAttach;
    v.NetworkEnabled = s.NetworkEnabled;
    // A stored port of 0 shows as 1 and 65535 shows as 65000. The cast gives qBound three
    // arguments of one type.
    v.Port = qBound(MinPort, int(s.DefaultPort), MaxPort);
    v.IncomingConnections = s.IncomingConnections;
    v.AllowAttachments = s.AllowAttachments;
    v.MaxFileSize = qBound(MinFileSizeLimit, s.MaxFileSize, MaxFileSizeLimit);
    v.FilesCount = qBound(MinFilesCountLimit, s.FilesCount, MaxFilesCountLimit);
    v.ExchangeUnencrypted = s.ExchangeUnencrypted;
    return v;
}

std::optional<int> FontSizeFromText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Compares with ASCII digits, so signs, blanks and "." all fail: "10.5" may be typed in the
    // field but yields no size here.
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // toInt returns 0 when the number does not fit an int, so an overlong row of digits is turned
    // away by the same test as "0". Leading zeros are harmless: "012" gives 12.
    const int size = text.toInt();
    // A size of 0 would be no size at all: the note text would vanish.
    if (size < 1)
        return std::nullopt;
    return size;
}

std::optional<TSettingsRec> SettingsRecordFrom(const SettingsControlValues &v, const TSettingsRec &current)
{
    const std::optional<int> size = FontSizeFromText(v.FontSizeText);
    if (!size)
        return std::nullopt;
    // Starting from a copy means a field added to TSettingsRec later keeps its current value until
    // it is assigned here.
    TSettingsRec r = current;
    r.Font = NoteFont(v.FontName, v.StyleIndex, *size);
    // An invalid QColor means no colour was set, so the default font colour goes into the record
    // instead.
    r.FontColor = v.FontColor.isValid() ? v.FontColor : ToQColor(DefaultFontColor);
    r.Transparent = v.Transparent;
    r.TransparentValue = v.TransparentValue;
    r.HotKey = v.HotKey;
    r.ManagerHotKey = v.ManagerHotKey;
    r.DefaultWAV = v.DefaultWAV;
    r.AutoSave = v.AutoSave;
    r.RunAtStartup = v.RunAtStartup;
    r.MultiColor = v.MultiColor;
    r.Shadow = v.Shadow;
    r.ExitProc = v.ExitProc;
    r.CloseAllNotesConfirm = v.CloseAllNotesConfirm;
    r.CloseNoteWithAlarm = v.CloseNoteWithAlarm;
    r.CloseNoteWithAttach = v.CloseNoteWithAttach;
    // The narrowing keeps the value as long as the port lies within MinPort to MaxPort; above
    // 65535 it would wrap around.
    r.DefaultPort = quint16(v.Port);
    r.NetworkEnabled = v.NetworkEnabled;
    r.IncomingConnections = v.IncomingConnections;
    r.AllowAttachments = v.AllowAttachments;
    r.MaxFileSize = v.MaxFileSize;
    r.FilesCount = v.FilesCount;
    r.ExchangeUnencrypted = v.ExchangeUnencrypted;
    return r;
}

std::optional<SettingsProblem> SettingsValuesProblem(const SettingsControlValues &v)
{
    // Two empty hot keys are equal as well but do not clash, hence the test for empty first. This
    // conflict is reported before a bad font size; the second is found only once the first is
    // gone.
    if (!IsEmptyShortCut(v.HotKey) && v.HotKey == v.ManagerHotKey)
        return SettingsProblem{SettingsField::ManagerHotKey, 0,
                               QStringLiteral("The new note hot key and the manager hot key are both %1. "
                                              "Choose another key for one of them.")
                                   .arg(ShortCutToText(v.HotKey))};
    if (!FontSizeFromText(v.FontSizeText)) {
        const QString message =
            v.FontSizeText.isEmpty()
                ? QStringLiteral("The font size is empty. Type a whole number of at least 1.")
                : QStringLiteral("The font size \"%1\" is not a size. Type a whole number of at least 1.")
                      .arg(v.FontSizeText);
        return SettingsProblem{SettingsField::FontSize, 1, message};
    }
    return std::nullopt;
}

// Works on its own copy, so whatever is not assigned below stays as the caller passed it,
// ExchangeUnencrypted included.
SettingsControlValues DefaultsApplied(SettingsControlValues v, bool osLayerByHand)
{
    v.HotKey = TextToShortCut(DefaultHotKeyText);
    v.ManagerHotKey = TextToShortCut(DefaultManagerHotKeyText);
    v.FontName = DefaultFontName;
    v.StyleIndex = 0;
    v.FontSizeText = QString::number(DefaultFontSize);
    v.FontColor = ToQColor(DefaultFontColor);
    v.RunAtStartup = true;
    v.AutoSave = true;
    if (!osLayerByHand)
        v.TransparentValue = DefaultTransparentValue;
    v.Transparent = !osLayerByHand;
    v.MultiColor = true;
    v.Shadow = false;
    v.ExitProc = true;
    v.CloseAllNotesConfirm = true;
    v.CloseNoteWithAlarm = true;
    v.CloseNoteWithAttach = true;
    v.Port = DefaultPortNumber;
    return v;
}

// Each level needs the ones above it: with enabled and attachmentsTicked set but incomingTicked
// clear, port and incoming are on while attachments and limits are off. The ticks themselves are
// not changed.
NetworkEnabling NetworkEnablingFor(bool enabled, bool incomingTicked, bool attachmentsTicked)
{
    NetworkEnabling e;
    e.port = enabled;
    e.incoming = enabled;
    e.attachments = enabled && incomingTicked;
    e.limits = enabled && incomingTicked && attachmentsTicked;
    return e;
}

ScreenEnabling ScreenEnablingFor(bool osShadowCapable, bool transparentTicked)
{
    ScreenEnabling e;
    e.transparency = osShadowCapable;
    e.shadow = osShadowCapable;
    e.trackBar = osShadowCapable && transparentTicked;
    return e;
}

// The order of the tests matters: keys that type nothing are let through before the characters are
// judged, since the last loop would refuse a Tab or a Ctrl+A that carries a control character.
bool FontSizeKeyAccepted(int key, const QString &text, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Backspace)
        return true;
    // Shortcuts (select all, copy, undo ...) type nothing into the field.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier))
        return true;
    if (text.isEmpty())
        return true; // movement, Delete, Home, End ...
    for (QChar c : text) {
        if (!c.isPrint())
            return true; // Tab, Enter, Esc: the dialog's keys
    }
    for (QChar c : text) {
        if (c != u'.' && (c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

bool FontSizeTextAccepted(const QString &text)
{
    for (QChar c : text) {
        if (c != u'.' && (c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

// "8" gives 2 and "120" gives 3, so a limit set from this never cuts the shown text.
int FontSizeFieldLength(const QString &shown)
{
    return qMax(FontSizeTypedLength, int(shown.size()));
}

namespace {

bool IsModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

bool IsFunctionKey(int key)
{
    return key >= Qt::Key_F1 && key <= Qt::Key_F35;
}

} // namespace

// Qt reports a held Ctrl as a key of its own with the Ctrl modifier set, so modifier keys must be
// ruled out before the modifier test or Ctrl alone would count. F5 passes bare; Shift+A does not,
// as Shift is not among the modifiers tested.
bool IsHotKeyCombination(QKeyCombination combination)
{
    const int key = int(combination.key());
    if (key == 0 || key == Qt::Key_unknown || IsModifierKey(key))
        return false;
    if (IsFunctionKey(key))
        return true;
    return bool(combination.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

HotKeyEditAction HotKeyEditActionFor(QKeyCombination combination)
{
    const int key = int(combination.key());
    // Drops flags such as the keypad one, so Enter on the number pad still counts as Enter without
    // modifiers.
    const Qt::KeyboardModifiers mods =
        combination.keyboardModifiers()
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            return HotKeyEditAction::Clear;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return HotKeyEditAction::Pass;
        default:
            break;
        }
    }
    // Qt delivers Shift+Tab as Key_Backtab with Shift held. It must still move the focus
    // backwards.
    if (key == Qt::Key_Backtab && mods == Qt::ShiftModifier)
        return HotKeyEditAction::Pass;
    // Ctrl+Tab and Ctrl+Shift+Tab turn the dialog's pages.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab)
        && (mods & ~Qt::ShiftModifier) == Qt::ControlModifier)
        return HotKeyEditAction::Pass;
    // Comes last so that the dialog's keys are never recorded: Ctrl+Tab would qualify as a hot
    // key, yet has already been passed on. Ctrl+Alt+Tab gets this far and is recorded.
    if (IsHotKeyCombination(QKeyCombination(mods, Qt::Key(key))))
        return HotKeyEditAction::Record;
    return HotKeyEditAction::Partial;
}

QString PartialHotKeyText(Qt::KeyboardModifiers modifiers)
{
    QString text;
    if (modifiers & Qt::ShiftModifier)
        text += QLatin1String("Shift+");
    if (modifiers & Qt::ControlModifier)
        text += QLatin1String("Ctrl+");
    if (modifiers & Qt::AltModifier)
        text += QLatin1String("Alt+");
    if (modifiers & Qt::MetaModifier)
        text += QLatin1String("Meta+");
    return text;
}

QPoint PreviewPosition(const QRect &dialogFrame, int dropPixels)
{
    // Adds the width instead of using QRect::right(), which is one pixel less: a frame at x 100
    // and 400 wide gives 500, not 499.
    return QPoint(dialogFrame.x() + dialogFrame.width(), dialogFrame.y() + dropPixels);
}

QString ShadowRestartQuestion(const QString &title)
{
    return QStringLiteral("You need to restart %1 to take \"Shadow\" effect. Restart now?").arg(title);
}

QString HotKeyFailureMessage(TShortCut wanted, TShortCut kept)
{
    QString text =
        QStringLiteral("The hot key %1 cannot be used: another program holds it.").arg(ShortCutToText(wanted));
    // With no text for the kept key, the sentence about it is left out.
    const QString keptText = ShortCutToText(kept);
    if (!keptText.isEmpty())
        text += QStringLiteral(" %1 stays in use.").arg(keptText);
    return text;
}

int SettingsPageHelpTopic(int page)
{
    static constexpr int topics[] = {100, 90, 150, 80, 0};
    // A page number outside the table gives 0, the same as a page without a topic.
    return page >= 0 && page < int(std::size(topics)) ? topics[page] : 0;
}

} // namespace pv

namespace pv {

HotKeyMoveResult MoveHotKey(TShortCut current, TShortCut wanted, bool grabsAvailable,
                            const std::function<bool(TShortCut)> &grab)
{
    // Runs even for an empty combination, because that call releases the old key. An empty wish or
    // a desktop without grabs therefore succeeds whatever grab returns.
    const bool taken = grab(wanted);
    if (taken || IsEmptyShortCut(wanted) || !grabsAvailable)
        return {wanted, false};
    // The failed attempt has already released the old combination, so it must be taken again. With
    // no old key there is nothing to restore.
    if (!IsEmptyShortCut(current))
        grab(current);
    return {current, true};
}

QString HotKeyHintText()
{
    // The name is joined to the text at compile time, so PV_EXECUTABLE_NAME must be a string
    // literal.
    return QStringLiteral("No hot keys on this desktop: bind \"" PV_EXECUTABLE_NAME " --new-note\"");
}

QString HotKeyHintToolTip()
{
    return QStringLiteral("This desktop does not pass global hot keys on. Bind a key to \"" PV_EXECUTABLE_NAME
                          " --new-note\" (and one to \"" PV_EXECUTABLE_NAME
                          " --manager\") in the desktop's keyboard settings.");
}

} // namespace pv
