#pragma once
// Notes closed lately, kept so that a slip of the mouse can be undone.
//
// A note closed by the user (not the notes put away at exit) is kept in a
// folder of its own beside the store, one entry per closed note:
//
//   <folder>/<entry>/note.ini    [Closed] ClosedAt (UTC, ISO 8601 with ms),
//                                then the note as a one-note store
//                                (Configuration/wincount=1, Winlist group 0),
//                                written by WriteNoteStore, so the exact
//                                text survives as it does in sticker.ini
//   <folder>/<entry>/files/      the note's attachment folder, moved here
//
// Entries are named by the closing moment (milliseconds since the epoch, 13
// digits) and a three-digit counter, so names sort by age and two notes
// closed in the same millisecond (Close All) never share one.
//
// Restoring moves the files back into the attachment folder of a free ID
// (the note's own when nobody took it meanwhile) and removes the entry.
// Purging keeps the newest KeepCount entries and every entry younger than
// KeepDays; older ones go, files and all.
//
// Plain code over files: no widgets, no program globals; the caller passes
// the folder, the clock and where attachment folders are.
#include "core/NoteRecord.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pv {

struct ClosedNote
{
    QString Entry;      // the entry's folder name
    QDateTime ClosedAt; // UTC
    NoteRecord Record;  // as the note was when it was closed
    QStringList Files;  // the kept attachment files, in the lists' order
};

class ClosedNotes
{
public:
    static constexpr int KeepCount = 100;
    static constexpr int KeepDays = 30;
    // File names inside an entry.
    static constexpr QLatin1StringView NoteFile{"note.ini"};
    static constexpr QLatin1StringView FilesFolder{"files"};

    // `folder`: where the entries live (made when the first note is kept).
    explicit ClosedNotes(QString folder);

    QString Folder() const { return m_folder; }

    // Keeps `note`, moving the attachment folder `attachments` (when it
    // exists) into the new entry. False when the note is not worth keeping
    // (no text and no files: *error stays empty) or when it could not be
    // kept (*error says why); in both cases nothing was moved and the caller
    // deals with the attachments as before.
    bool Keep(const NoteRecord &note, const QString &attachments, const QDateTime &closedAt,
              QString *error = nullptr);

    // Every kept note, newest first. Read from the folder on the first call
    // and after Reload(); Keep and Restore update it.
    const QList<ClosedNote> &List();
    // Reads the folder again.
    void Reload();

    // Brings the entry back: its files go to folderFor(id), where id is the
    // note's own ID unless `taken` claims it, else the first free one after it
    // (FirstFreeStickerID). The entry is removed and the record returned with
    // that ID. Nothing on failure (unknown entry, files that cannot be moved);
    // the entry then stays as it was.
    std::optional<NoteRecord> Restore(const QString &entry, const std::function<bool(const QString &id)> &taken,
                                      const std::function<QString(const QString &id)> &folderFor,
                                      QString *error = nullptr);

    // Removes the entries beyond the newest KeepCount that were closed more
    // than KeepDays before `now`, and entries that are damaged (no readable
    // closing time). Returns how many went.
    int Purge(const QDateTime &now);

private:
    QString EntryPath(const QString &entry) const;
    std::optional<ClosedNote> ReadEntry(const QString &entry) const;
    QString NewEntryName(const QDateTime &closedAt) const;
    void Insert(const ClosedNote &note);

    QString m_folder;
    QList<ClosedNote> m_list;
    bool m_listed = false;
};

// Moves a folder with everything in it: a rename where the two are on one
// file system, else a copy (keeping each file's last-write time, which an
// attachment carries) and then the removal of the original. On failure the
// original stays whole and nothing is left at `to`. `renameFirst` false
// goes straight to the copy (tests).
bool MoveFolder(const QString &from, const QString &to, QString *error = nullptr, bool renameFirst = true);

// The caption of a closed note in a menu: its first line that is not blank,
// cut to `maxChars` with "...", or "(empty note)"; then the number of
// attached files when there are some; "&" doubled, so it shows as itself;
// then a tab and the closing time in the locale's short form (a menu shows
// the part after the tab in its own column).
QString ClosedNoteCaption(const ClosedNote &note, const QLocale &locale = QLocale(), int maxChars = 40);

} // namespace pv
