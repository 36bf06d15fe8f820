#pragma once
// The cached computer list of the computer browser, network.res, without
// the walk that fills it (net/ComputerBrowser.h).
//
// network.res is plain text, one line per computer, each ended by CR LF, in
// the order the computers were found: two backslashes and the computer's host
// name, ", ", its comment. The file is rewritten only when a walk found at
// least one computer.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pv {

inline const QString NetworkCacheFileName = QStringLiteral("network.res");
// A cache this many days old is still used without walking the network.
inline constexpr int CacheDays = 15;

// One computer as the walk found it.
struct TNetworkComputer
{
    QString Host;    // "desk.local"
    QString Comment; // the announced name; marks a Pinvale copy
    bool operator==(const TNetworkComputer &) const = default;
};

// One row of the browser's list, as read back from network.res.
struct TComputerRow
{
    QString ComputerName;
    QString Note;
    bool operator==(const TComputerRow &) const = default;
};

// "\\desk.local, comment"
QString ComputerLine(const TNetworkComputer &computer);
// The computer name is the text from the third character up to the first
// ","; the note is everything after that "," without surrounding blanks and
// control characters. A line without "," is all note.
TComputerRow ParseComputerLine(const QString &line);
// Every non-empty line of the file's text (CR LF or LF).
QList<TComputerRow> ParseComputerList(const QByteArray &text);
// Reads network.res; nothing when it cannot be read (error says why).
std::optional<QList<TComputerRow>> ReadComputerList(const QString &path, QString *error = nullptr);
// Replaces network.res with the list, all or nothing. An empty list writes
// nothing and returns false.
bool WriteComputerList(const QString &path, const QList<TNetworkComputer> &computers, QString *error = nullptr);
// A cache written at `lastWrite` is used when it is not older than CacheDays
// counted back from the start of `now`'s day.
bool CacheIsFresh(const QDateTime &lastWrite, const QDateTime &now);

} // namespace pv
