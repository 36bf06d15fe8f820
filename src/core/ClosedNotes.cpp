/*
 * Keeps closed notes as folders on disk, each holding a small ini file and, when the note had
 * attachments, their folder, and brings them back or lets them expire. Keep writes the ini file
 * and then moves the attachments in through MoveFolder; Restore reads the entry, moves the files
 * out and deletes it; Purge drops damaged and outdated entries. The disk is the source of truth:
 * the in-memory list is a cache filled by the first List call, and m_listed tells the other
 * methods whether there is a cache to keep in step.
 */
#include "core/ClosedNotes.h"

#include "core/Attachments.h"
#include "core/DateTime.h"
#include "core/IniFile.h"
#include "core/NoteStore.h"
#include "core/StickerLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace pv {

namespace {

// Keep writes this section and key, and both ReadEntry and Purge look for them. Changing either
// string makes entries already on disk unreadable, and Purge deletes entries without a readable
// closing time.
const QString ClosedSection = QStringLiteral("Closed");
const QString ClosedAtKey = QStringLiteral("ClosedAt");

// The alarm times of a kept note are written in one fixed form, so a note
// closed under one locale comes back under another.
QLocale EntryLocale()
{
    return QLocale::c();
}

// A lone "/" stays as it is. MoveFolder relies on the cut: the parent of "/a/b" is "/a", while Qt
// gives "/a/b" as the path of "/a/b/", so making the parent would create the target itself.
QString WithoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// An entry name as this class makes it; anything else (a stray file, "..",
// a name with a slash) is never read, restored or removed.
bool IsEntryName(const QString &name)
{
    // 13 digits, a dash and 3 digits make 17 characters; the size test comes first so that at(13)
    // stays in range.
    if (name.size() != 17 || name.at(13) != QLatin1Char('-'))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (i != 13 && !name.at(i).isDigit())
            return false;
    return true;
}

// Both the sort in Reload and the binary search in Insert use this order, so they must keep
// sharing it. Notes closed in the same millisecond are told apart by the counter: "-001" comes
// before "-000".
bool NewestFirst(const ClosedNote &a, const ClosedNote &b)
{
    if (a.ClosedAt != b.ClosedAt)
        return a.ClosedAt > b.ClosedAt;
    return a.Entry > b.Entry;
}

// Stops at the first failure and leaves what it has copied so far; MoveFolder clears that away.
bool CopyTree(const QString &from, const QString &to, QString *error)
{
    if (!QDir().mkpath(to)) {
        if (error)
            *error = QStringLiteral("Can not create folder '%1'").arg(to);
        return false;
    }
    const QDir source(from);
    // Hidden and system entries are listed too, because MoveFolder deletes the original after the
    // copy and whatever is left out here goes with it.
    const QFileInfoList entries =
        source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString target = QDir(to).filePath(entry.fileName());
        // A link is not followed: an attachment folder holds plain files only.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (!CopyTree(entry.filePath(), target, error))
                return false;
            continue;
        }
        QFile file(entry.filePath());
        if (!file.copy(target)) {
            if (error)
                *error = QStringLiteral("Can not copy '%1': %2").arg(entry.filePath(), file.errorString());
            return false;
        }
        // The copy gets a new time of its own, so the source's is set afterwards, which needs an
        // open file. ReadWrite does not truncate, so the copied bytes stay. A time that cannot be
        // set does not fail the move.
        QFile copy(target);
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(entry.lastModified(), QFileDevice::FileModificationTime);
    }
    return true;
}

} // namespace

bool MoveFolder(const QString &fromPath, const QString &toPath, QString *error, bool renameFirst)
{
    const QString from = WithoutTrailingSlash(fromPath);
    const QString to = WithoutTrailingSlash(toPath);
    const QFileInfo source(from);
    if (from.isEmpty() || to.isEmpty() || source.isSymLink() || !source.isDir()) {
        if (error)
            *error = QStringLiteral("No folder '%1'").arg(fromPath);
        return false;
    }
    // exists() follows links and is false for one whose target is gone, so the link itself is
    // tested as well. Refusing a taken target also means that the cleanup after a failed copy
    // removes only what this call made.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        if (error)
            *error = QStringLiteral("'%1' exists already").arg(toPath);
        return false;
    }
    // A rename does not create missing parents, so they are made first.
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (renameFirst && QDir().rename(from, to))
        return true;
    // Another file system (the documents folder may be elsewhere): copy, then
    // remove the original only once the copy is whole.
    if (!CopyTree(from, to, error)) {
        QDir(to).removeRecursively();
        return false;
    }
    // Here *error may be filled although the result is true, so callers must go by the return
    // value and not by the text.
    if (!QDir(from).removeRecursively() && error)
        *error = QStringLiteral("Can not remove '%1'").arg(fromPath); // the copy is whole: still a success
    return true;
}

ClosedNotes::ClosedNotes(QString folder)
    : m_folder(WithoutTrailingSlash(std::move(folder)))
{
}

QString ClosedNotes::EntryPath(const QString &entry) const
{
    return m_folder + QLatin1Char('/') + entry;
}

QString ClosedNotes::NewEntryName(const QDateTime &closedAt) const
{
    // Padding with zeros makes text order equal time order. A note closed at 1700000000000 ms
    // becomes "1700000000000-000", and a second one in that millisecond "1700000000000-001". With
    // all 1000 counters taken the name is empty, which Keep reports as a failure.
    const QString stamp = QStringLiteral("%1").arg(closedAt.toMSecsSinceEpoch(), 13, 10, QLatin1Char('0'));
    for (int n = 0; n < 1000; ++n) {
        const QString name = stamp + QStringLiteral("-%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(EntryPath(name)) && !QFileInfo(EntryPath(name)).isSymLink())
            return name;
    }
    return QString();
}

bool ClosedNotes::Keep(const NoteRecord &note, const QString &attachments, const QDateTime &closedAt,
                       QString *error)
{
    // Cleared first, so that false with an empty text can only mean that the note held nothing to
    // keep.
    if (error)
        error->clear();
    const QFileInfo files(WithoutTrailingSlash(attachments));
    // An empty attachment folder counts as no files: it neither makes a blank note worth keeping
    // nor gets moved.
    const bool hasFiles = !attachments.isEmpty() && files.isDir() && !files.isSymLink()
                          && !QDir(files.filePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // An empty note closed straight away (Esc on a new one) holds nothing to bring back.
    if (note.Note.trimmed().isEmpty() && !hasFiles)
        return false;

    if (m_folder.isEmpty()) {
        if (error)
            *error = QStringLiteral("No folder for closed notes");
        return false;
    }
    const QDateTime when = closedAt.toUTC();
    const QString entry = NewEntryName(when);
    if (entry.isEmpty() || !QDir().mkpath(EntryPath(entry))) {
        if (error)
            *error = QStringLiteral("Can not create folder '%1'").arg(m_folder);
        return false;
    }

    // The note is saved before the files move, so a failed save can drop the new entry while the
    // attachments are still in their old place.
    IniFile ini(EntryPath(entry) + QLatin1Char('/') + NoteFile);
    ini.WriteString(ClosedSection, ClosedAtKey, when.toString(Qt::ISODateWithMs));
    WriteNoteStore(ini, {note}, true, EntryLocale());
    if (!ini.Save(error)) {
        QDir(EntryPath(entry)).removeRecursively();
        return false;
    }
    if (hasFiles && !MoveFolder(files.filePath(), EntryPath(entry) + QLatin1Char('/') + FilesFolder, error)) {
        QDir(EntryPath(entry)).removeRecursively();
        return false;
    }
    // Without a cache there is nothing to update; the first List call will find the entry on disk.
    if (m_listed) {
        ClosedNote kept{entry, when, note, {}};
        if (hasFiles)
            kept.Files = AttachmentFiles(EntryPath(entry) + QLatin1Char('/') + FilesFolder).value_or(QStringList());
        Insert(kept);
    }
    return true;
}

void ClosedNotes::Insert(const ClosedNote &note)
{
    m_list.insert(std::lower_bound(m_list.begin(), m_list.end(), note, NewestFirst), note);
}

std::optional<ClosedNote> ClosedNotes::ReadEntry(const QString &entry) const
{
    const QString path = EntryPath(entry) + QLatin1Char('/') + NoteFile;
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const IniFile ini(path);
    const QDateTime closedAt =
        QDateTime::fromString(ini.ReadString(ClosedSection, ClosedAtKey, QString()), Qt::ISODateWithMs);
    const QList<NoteRecord> notes = ReadNoteStore(ini, EntryLocale());
    // An entry must hold exactly one note and a valid closing time; otherwise it is treated as not
    // there.
    if (!closedAt.isValid() || notes.size() != 1)
        return std::nullopt;
    ClosedNote note{entry, closedAt.toUTC(), notes.first(), {}};
    note.Files = AttachmentFiles(EntryPath(entry) + QLatin1Char('/') + FilesFolder).value_or(QStringList());
    return note;
}

void ClosedNotes::Reload()
{
    m_list.clear();
    // Set even when there is no folder, so List does not read again on each call.
    m_listed = true;
    if (m_folder.isEmpty())
        return;
    const QStringList names = QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        if (!IsEntryName(name) || QFileInfo(EntryPath(name)).isSymLink())
            continue;
        if (std::optional<ClosedNote> note = ReadEntry(name))
            m_list.append(*note);
    }
    std::sort(m_list.begin(), m_list.end(), NewestFirst);
}

// The reference is to the cache itself, so a later Keep, Restore, Reload or Purge can change what
// the caller is looking at.
const QList<ClosedNote> &ClosedNotes::List()
{
    if (!m_listed)
        Reload();
    return m_list;
}

std::optional<NoteRecord> ClosedNotes::Restore(const QString &entry,
                                               const std::function<bool(const QString &id)> &taken,
                                               const std::function<QString(const QString &id)> &folderFor,
                                               QString *error)
{
    // The name is checked before a path is built from it, and the entry is read afresh from disk,
    // not taken from the cache.
    const std::optional<ClosedNote> note =
        !m_folder.isEmpty() && IsEntryName(entry) ? ReadEntry(entry) : std::nullopt;
    if (!note) {
        if (error)
            *error = QStringLiteral("The closed note is no longer kept");
        // The entry is gone or unreadable on disk, so a cached copy is dropped as well.
        if (m_listed)
            m_list.removeIf([&entry](const ClosedNote &n) { return n.Entry == entry; });
        return std::nullopt;
    }
    NoteRecord record = note->Record;
    const QString base = record.ID.isEmpty() ? MakeStickerID(record.ColorIndex, Now()) : record.ID;
    // Whoever took the ID meanwhile keeps it: the files must not mix.
    const QString id = FirstFreeStickerID(base, [&taken](const QString &candidate) { return taken && taken(candidate); });
    const QString files = EntryPath(entry) + QLatin1Char('/') + FilesFolder;
    if (QFileInfo(files).isDir()) {
        const QString target = folderFor ? folderFor(id) : QString();
        if (target.isEmpty()) {
            if (error)
                *error = QStringLiteral("No folder for the attachments of '%1'").arg(id);
            return std::nullopt;
        }
        // MoveFolder refuses a target that exists, so the files are not merged into another
        // folder; the entry is still complete at this point.
        if (!MoveFolder(files, target, error))
            return std::nullopt;
    }
    // The note file first, so a half-removed entry is never listed again.
    QFile::remove(EntryPath(entry) + QLatin1Char('/') + NoteFile);
    QDir(EntryPath(entry)).removeRecursively();
    if (m_listed)
        m_list.removeIf([&entry](const ClosedNote &n) { return n.Entry == entry; });
    record.ID = id;
    return record;
}

int ClosedNotes::Purge(const QDateTime &now)
{
    if (m_folder.isEmpty())
        return 0;
    const QDateTime limit = now.toUTC().addDays(-KeepDays);
    QList<std::pair<QDateTime, QString>> entries; // readable ones
    int removed = 0;
    const QStringList names = QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        if (!IsEntryName(name) || QFileInfo(EntryPath(name)).isSymLink())
            continue;
        // Only the closing time is read, not the whole entry, so one whose note cannot be read
        // back still takes a place in the count and ages like the rest.
        const IniFile ini(EntryPath(name) + QLatin1Char('/') + NoteFile);
        const QDateTime closedAt =
            QDateTime::fromString(ini.ReadString(ClosedSection, ClosedAtKey, QString()), Qt::ISODateWithMs);
        if (closedAt.isValid() && !ini.LoadFailed()) {
            entries.append({closedAt.toUTC(), name});
        } else if (QDir(EntryPath(name)).removeRecursively()) {
            ++removed; // damaged, or left half-made by a crash
        }
    }
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    // An entry goes only when both limits are passed. With 130 entries, indexes 100 to 129 are
    // looked at, and those closed within the last 30 days stay.
    for (qsizetype i = KeepCount; i < entries.size(); ++i) {
        if (entries[i].first < limit && QDir(EntryPath(entries[i].second)).removeRecursively())
            ++removed;
    }
    if (removed > 0 && m_listed)
        Reload();
    return removed;
}

QString ClosedNoteCaption(const ClosedNote &note, const QLocale &locale, int maxChars)
{
    QString line;
    // "\r\n" turns into two line breaks; the blank line between them is skipped by the loop below.
    const QStringList lines = QString(note.Record.Note).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'));
    for (const QString &l : lines) {
        line = l.simplified();
        if (!line.isEmpty())
            break;
    }
    if (line.isEmpty())
        line = QStringLiteral("(empty note)");
    else if (line.size() > maxChars)
        line = line.left(std::max(1, maxChars - 3)).trimmed() + QStringLiteral("...");
    if (!note.Files.isEmpty())
        line += note.Files.size() == 1 ? QStringLiteral(" (1 file)") : QStringLiteral(" (%1 files)").arg(note.Files.size());
    // Doubled after the cut, so a pair is not split and the extra characters do not count towards
    // maxChars. At 40, a longer line keeps at most 37 characters plus the dots.
    line.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return line + QLatin1Char('\t') + locale.toString(note.ClosedAt.toLocalTime(), QLocale::ShortFormat);
}

} // namespace pv
