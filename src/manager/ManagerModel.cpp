/*
 * Turns the notes into the plain data the manager window displays, and reads and writes that
 * window's placement. BuildManagerListing is the main path: it flattens each note's text, filters
 * it by the search and formats the alarm, while counting shown and hidden notes for the status
 * panes. The enabling and show-action functions are pure decisions on the values passed in, so
 * nothing here touches a widget or keeps state between calls.
 */
#include "manager/ManagerModel.h"

#include "platform/IniFile.h"

namespace pv {

namespace {
const QString kState = QStringLiteral("State");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kToolBar = QStringLiteral("ToolBar");
const QString kStatusBar = QStringLiteral("StatusBar");
} // namespace

QString ManagerNoteText(const QString &note)
{
    // The pair goes before the lone newline: "a\r\nb" becomes "a b", whereas the other order would
    // leave the carriage return in the row.
    QString text = note;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString ManagerAlarmText(bool alarmEnabled, TDateTime alarmTime, const QLocale &locale)
{
    if (!alarmEnabled || alarmTime == 0)
        return QString();
    return DateToStr(alarmTime, locale) + QStringLiteral(" (") + FormatDateTime(QStringLiteral("HH:mm"), alarmTime)
           + QLatin1Char(')');
}

bool MatchesSearch(const QString &rowText, const QString &search)
{
    return search.isEmpty() || rowText.contains(search, Qt::CaseInsensitive);
}

ManagerListing BuildManagerListing(const QList<ManagerNote> &notes, const QString &search)
{
    ManagerListing listing;
    for (int i = 0; i < notes.size(); ++i) {
        // Counting comes before the search test, so the totals cover every note and not just the
        // matching rows.
        const ManagerNote &n = notes[i];
        (n.visible ? listing.shown : listing.hidden)++;
        ManagerRow row;
        // The position in the input list, kept so that a row still finds its note after filtering
        // and sorting.
        row.sticker = i;
        row.text = ManagerNoteText(n.note);
        if (!MatchesSearch(row.text, search))
            continue;
        row.status = n.visible ? QStringLiteral("V") : QStringLiteral("H");
        row.created = n.created;
        row.alarmSymbol = n.alarmEnabled;
        row.alarmText = ManagerAlarmText(n.alarmEnabled, n.alarmTime);
        listing.rows.append(row);
    }
    return listing;
}

QString ShownPaneText(int shown)
{
    return QStringLiteral("Shown:") + QString::number(shown);
}

QString HiddenPaneText(int hidden)
{
    return QStringLiteral("Hidden:") + QString::number(hidden);
}

ManagerEnabling ManagerEnablingFor(bool rowSelected, bool canSend, int shown, int hidden)
{
    ManagerEnabling e;
    // With one shown note and none hidden, closing all and hiding all are on, while ordering,
    // which needs two notes, is off.
    const int count = shown + hidden;
    e.show = rowSelected;
    e.send = rowSelected && canSend;
    e.closeAll = count > 0;
    e.showHidden = hidden > 0;
    e.hideAll = count > 0 && shown > 0;
    e.order = count > 1;
    return e;
}

ShowAction ShowActionFor(bool visible, int posStatus, int formStatus, int stickerCount)
{
    if (!visible)
        return ShowAction::ShowHidden;
    if (posStatus == 1 && formStatus == 1)
        return stickerCount < 2 ? ShowAction::Raise : ShowAction::Pulse;
    return ShowAction::Restore;
}

QPoint AlarmSettingsCorner(QSize screen, QSize body)
{
    // Half the body is taken off before halving: a screen 1920 wide and a body 300 wide give x =
    // (1920 - 150) / 2 = 885.
    return QPoint((screen.width() - body.width() / 2) / 2, (screen.height() - body.height() / 2) / 2);
}

ManagerPlacement ReadManagerPlacement(const IniFile &ini, const QRect &current)
{
    ManagerPlacement p;
    const int state = ini.ReadInteger(ManagerSection, kState, 0);
    if (state == 0) {
        // A stored Left decides whether there are bounds at all; any other missing value falls
        // back to the current one.
        if (ini.ValueExists(ManagerSection, kLeft)) {
            p.bounds = QRect(ini.ReadInteger(ManagerSection, kLeft, current.x()),
                             ini.ReadInteger(ManagerSection, kTop, current.y()),
                             ini.ReadInteger(ManagerSection, kWidth, current.width()),
                             ini.ReadInteger(ManagerSection, kHeight, current.height()));
        }
    } else if (state == 2) {
        p.maximised = true;
    }
    p.toolBar = ini.ReadBool(ManagerSection, kToolBar, true);
    p.statusBar = ini.ReadBool(ManagerSection, kStatusBar, true);
    return p;
}

void WriteManagerPlacement(IniFile &ini, bool maximised, const QRect &bounds, bool toolBar, bool statusBar)
{
    if (maximised) {
        // The bounds are not written here, so this call leaves the ones from an earlier ordinary
        // close alone.
        ini.WriteInteger(ManagerSection, kState, 2);
    } else {
        ini.WriteInteger(ManagerSection, kState, 0);
        ini.WriteInteger(ManagerSection, kLeft, bounds.x());
        ini.WriteInteger(ManagerSection, kTop, bounds.y());
        ini.WriteInteger(ManagerSection, kWidth, bounds.width());
        ini.WriteInteger(ManagerSection, kHeight, bounds.height());
    }
    ini.WriteBool(ManagerSection, kToolBar, toolBar);
    ini.WriteBool(ManagerSection, kStatusBar, statusBar);
}

} // namespace pv
