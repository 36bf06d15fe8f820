#pragma once
// Decisions of the manager window that need no window: the rows of its list
// and their search filter, the counts, which commands are enabled, what
// "Show" does with a sticker, and the placement kept in sticker.ini.
#include "core/DateTime.h"
#include "core/NoteRecord.h"

#include <QList>
#include <QLocale>
#include <QRect>
#include <QString>

#include <optional>

class IniFile;

namespace pv {

// What the list shows of one sticker: its note (the text, with CR LF or LF
// line breaks, the creation text and the alarm) and whether its window is visible.
struct ManagerNote
{
    NoteRecord record;
    bool visible = true;
};

// One row of the list.
struct ManagerRow
{
    int sticker = 0;       // index of the sticker in the list of all stickers
    QString text;          // "Note"
    QString status;        // "Status": "V" or "H"
    QString created;       // "Created"
    QString alarmText;     // "Alarm Time"
    bool alarmSymbol = false; // the state image: the alarm is on
    // What "Created" and "Alarm Time" sort by: 0 when the creation text does
    // not read as a date, or when no alarm text shows.
    TDateTime createdTime = 0;
    TDateTime alarmTime = 0;

    bool operator==(const ManagerRow &) const = default;
};

struct ManagerListing
{
    QList<ManagerRow> rows; // the rows that match the search, in list order
    int shown = 0;          // every visible sticker, matching or not
    int hidden = 0;

    bool operator==(const ManagerListing &) const = default;
};

// The note on one line: each CR LF pair, then each remaining LF, becomes a space.
QString ManagerNoteText(const QString &note);
// "<short date> (HH:mm)" when the alarm is on and set; empty otherwise.
QString ManagerAlarmText(bool alarmEnabled, TDateTime alarmTime, const QLocale &locale = QLocale());
// The creation text read back: "<date> (HH:mm)" as a new note shows it, or
// "<date> <time>" as the welcome notes and older stores have it; nothing
// when it reads as neither.
std::optional<TDateTime> ManagerCreatedTime(const QString &created, const QLocale &locale = QLocale());
// The "Created" column in one format, "<short date> (HH:mm)" as a new note
// shows it (and as "Alarm Time" reads); a text that does not read stays as it is.
QString ManagerCreatedText(const QString &created, const QLocale &locale = QLocale());
// Whether a row's text is found by the search box: an empty search finds
// everything; otherwise the text contains it, whatever the case and the
// diacritics (pv::ContainsFolded).
bool MatchesSearch(const QString &rowText, const QString &search);
// The rows and counts for the stickers, narrowed by the search text.
ManagerListing BuildManagerListing(const QList<ManagerNote> &notes, const QString &search = QString());

// The order of the rows: by a column once its header is clicked, in list
// order until then (column -1).
struct ManagerSort
{
    int column = -1; // 0 "Note", 1 "Status", 2 "Created", 3 "Alarm Time"
    Qt::SortOrder order = Qt::AscendingOrder;

    bool operator==(const ManagerSort &) const = default;
};
// A click on a header: a new column sorts ascending, the same column again
// turns the order round.
ManagerSort NextManagerSort(ManagerSort current, int clickedColumn);
// Sorts the rows: "Note" by text (case and digits read as a person would),
// "Status" by its letter, "Created" and "Alarm Time" by date and time with
// the rows that have none last either way. Equal rows keep list order.
void SortManagerRows(QList<ManagerRow> &rows, ManagerSort sort);

// "Shown:3", "Hidden:1".
QString ShownPaneText(int shown);
QString HiddenPaneText(int hidden);

// Which commands can be used.
struct ManagerEnabling
{
    bool show = false;          // also Hide, Close and Alarm Settings...
    bool send = false;
    bool closeAll = false;
    bool showHidden = false;
    bool hideAll = false;
    bool order = false;

    bool operator==(const ManagerEnabling &) const = default;
};
// rowSelected: a row is selected; canSend: networking is on and the send
// dialog is part of the program; shown/hidden count every sticker.
ManagerEnabling ManagerEnablingFor(bool rowSelected, bool canSend, int shown, int hidden);

// What "Show" does with the selected sticker.
enum class ShowAction
{
    Raise,          // visible, in place and full, the only sticker: brought above the others
    Pulse,          // visible, in place and full: brought above with the centre pulse
    Restore,        // visible but slid or rolled: raised, slid back and unrolled
    ShowHidden,     // hidden: zooms out of the manager and shows
};
ShowAction ShowActionFor(bool visible, int posStatus, int formStatus, int stickerCount);

// Where the sticker's top-left corner ends after "Alarm Settings...": the
// glide centres a rectangle of half the body picture's size, so the corner
// lands at ((screen width - width / 2) / 2, (screen height - height / 2) / 2).
QPoint AlarmSettingsCorner(QSize screen, QSize body);

// The manager's placement in the "frmManager" section.
inline const QString ManagerSection = QStringLiteral("frmManager");
struct ManagerPlacement
{
    bool maximised = false;
    std::optional<QRect> bounds; // normal bounds, when stored (state 0 with "Left")
    bool toolBar = true;
    bool statusBar = true;
};
// `current` gives the defaults of the four bounds keys (the window's bounds now).
ManagerPlacement ReadManagerPlacement(const IniFile &ini, const QRect &current);
// Maximised: "State" = 2 only, the stored bounds stay; otherwise "State" = 0
// and the bounds. Then both bars.
void WriteManagerPlacement(IniFile &ini, bool maximised, const QRect &bounds, bool toolBar, bool statusBar);

} // namespace pv
