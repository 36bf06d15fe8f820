/*
 * Places the attachment window beside its sticker, describes stored files as list rows, and copies
 * attachments out or deletes them. Rows are built from a folder's file names, with the size
 * corrected for packed files. ExtractTarget is where a caption becomes a path, and it refuses
 * captions that are not attachment names; DeleteAttachments relies on it before looking at the
 * disk. ExtractAttachment takes a finished target path, writes a temporary file next to it and
 * renames that into place, so a failed copy leaves an existing target as it was.
 */
#include "core/AttachWindowLogic.h"

#include "core/Attachments.h"
#include "core/PackedStream.h"
#include "core/Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace pv {

QPoint AttachWindowPos(QPoint stickerPos, int stickerClientHeight)
{
    return {stickerPos.x(), stickerPos.y() + stickerClientHeight};
}

// Exact inverse of AttachWindowPos, but not of AttachWindowPlace, which may have moved the window
// to fit the screen.
QPoint StickerPosForAttachWindow(QPoint windowPos, int stickerClientHeight)
{
    return {windowPos.x(), windowPos.y() - stickerClientHeight};
}

// On a screen 1080 high, a sticker at y 900 and 100 high leaves no room below for a window 200
// high (1000 + 200 > 1080), so it goes above, at 700. A window 950 high fits neither way (900 -
// 950 < 0) and is set against the bottom edge at 130, overlapping the sticker.
QPoint AttachWindowPlace(const QRect &sticker, QSize size, const QRect &screen)
{
    QPoint at = AttachWindowPos(sticker.topLeft(), sticker.height());
    if (screen.isEmpty())
        return at;
    const int bottom = screen.y() + screen.height(); // one past the last row
    const int right = screen.x() + screen.width();
    if (at.y() + size.height() > bottom) {
        const int above = sticker.y() - size.height();
        at.setY(above >= screen.y() ? above : bottom - size.height());
    }
    // Never above the work area's top, even when the window is taller.
    at.setY(qMax(at.y(), screen.y()));
    if (at.x() + size.width() > right)
        at.setX(right - size.width());
    // Applied after the right edge, so a window wider than the screen keeps its left side visible.
    at.setX(qMax(at.x(), screen.x()));
    return at;
}

AttachViewStyle AttachViewStyleFrom(int value)
{
    switch (value) {
    case int(AttachViewStyle::Icons):
        return AttachViewStyle::Icons;
    case int(AttachViewStyle::Details):
        return AttachViewStyle::Details;
    default:
        // Any unknown number, such as one from an edited configuration, falls back to the list.
        return AttachViewStyle::List;
    }
}

AttachRow AttachRowFor(const QString &path)
{
    static const QMimeDatabase mimes;
    const QFileInfo info(path);
    AttachRow row;
    row.Caption = info.fileName();
    // A negative size is shown as 0.
    row.Size = qMax<qint64>(0, FileSizeOf(path));
    row.SizeText = FormatFileSize(row.Size);
    // Goes by the name alone without reading the contents, so a packed file still gets the type of
    // its original.
    const QMimeType type = mimes.mimeTypeForFile(row.Caption, QMimeDatabase::MatchExtension);
    row.TypeName = type.comment();
    row.IconName = type.iconName();
    row.GenericIconName = type.genericIconName();
    return row;
}

AttachRow StoredAttachRow(const QString &storedPath)
{
    AttachRow row = AttachRowFor(storedPath);
    const qint64 original = PackedLength(storedPath);
    // A negative length means there is no original size to show, and the size on disk stays.
    if (original >= 0) {
        row.Size = original;
        row.SizeText = FormatFileSize(row.Size);
    }
    return row;
}

QList<AttachRow> StoredAttachRows(const QString &folder)
{
    QList<AttachRow> rows;
    const std::optional<QStringList> names = AttachmentFiles(folder);
    // No list and an empty list look the same to the caller: no rows.
    if (!names)
        return rows;
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const QString &name : *names)
        rows.append(StoredAttachRow(base + name));
    return rows;
}

// Size is served first, then Type gets a third of the rest and Name what remains: with 240 pixels
// left after Size, Type takes 80 (or its design width, if smaller) and Name 160. Each column keeps
// at least 1 pixel, so at tiny widths the sum can exceed the space available.
DetailsColumns FitDetailsColumns(int available, int sizeNeeded)
{
    const DetailsColumns design;
    if (available >= design.Name + design.Size + design.Type)
        return design;
    DetailsColumns fit;
    fit.Size = qBound(1, sizeNeeded, design.Size);
    const int rest = available - fit.Size;
    fit.Type = qBound(1, rest / 3, design.Type);
    fit.Name = qMax(1, rest - fit.Type);
    return fit;
}

QString CaptionExtension(const QString &caption)
{
    // Only the last dot counts: "a.tar.gz" gives ".gz", ".profile" gives the whole name, and a
    // name without a dot gives an empty string.
    const qsizetype dot = caption.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : caption.mid(dot);
}

QStringList ExtractFilters(const QString &typeName, const QString &caption)
{
    QString extension = CaptionExtension(caption);
    // The dialog reads the mask between the last parentheses and splits it at
    // blanks: an extension it would misread offers every file instead.
    for (const QChar c : extension)
        if (c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(';')) {
            extension.clear();
            break;
        }
    // "photo.jpg" gives "*.jpg"; an empty or cleared extension leaves "*".
    const QString mask = QLatin1Char('*') + extension;
    return {typeName + QStringLiteral(" (") + mask + QLatin1Char(')'), AllFilesFilter};
}

std::optional<QString> ExtractTarget(const QString &folder, const QString &caption)
{
    if (folder.isEmpty() || !IsAttachmentName(caption))
        return std::nullopt;
    return folder.endsWith(QLatin1Char('/')) ? folder + caption : folder + QLatin1Char('/') + caption;
}

namespace {

// Permissions for a new file as the process's umask allows them.
QFileDevice::Permissions NewFilePermissions()
{
    // umask() reveals the current mask only by setting another, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A mask of 022 gives 0644: the owner reads and writes, group and others read.
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions p;
    if (mode & S_IRUSR)
        p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR)
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IRGRP)
        p |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP)
        p |= QFileDevice::WriteGroup;
    if (mode & S_IROTH)
        p |= QFileDevice::ReadOther;
    if (mode & S_IWOTH)
        p |= QFileDevice::WriteOther;
    return p;
}

} // namespace

bool ExtractAttachment(const QString &storedPath, const QString &target, QString *reason,
                       const StreamProgress &progress)
{
    const QFileInfo targetInfo(target);
    if (!QFileInfo(storedPath).isFile()) {
        if (reason)
            *reason = QStringLiteral("The stored attachment is missing.");
        return false;
    }
    // A link to a folder may pass, since the rename replaces the link itself.
    if (targetInfo.isDir() && !targetInfo.isSymLink()) {
        if (reason)
            *reason = QStringLiteral("A folder of that name is in the way.");
        return false;
    }
    // Made in the target's own folder because rename() can't move a file across file systems.
    QTemporaryFile part(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
                        + QStringLiteral(".XXXXXX.part"));
    if (!part.open()) {
        if (reason)
            *reason = part.errorString();
        return false;
    }
    // Only the handle is closed. The object still owns the file and deletes it on every early
    // return below.
    part.close();
    // UnpackFile removes its destination when a device fails (full disk).
    if (!UnpackFile(storedPath, part.fileName(), reason, progress))
        return false;
    // A replaced file keeps its permissions; a new one gets the usual ones
    // (the temporary file was made private to the user).
    const QFileDevice::Permissions permissions = targetInfo.isFile() && !targetInfo.isSymLink()
        ? QFile::permissions(target)
        : NewFilePermissions();
    // Done before the rename, so the target never appears under its final name with the temporary
    // file's private permissions.
    QFile::setPermissions(part.fileName(), permissions);
    {
        QFile written(part.fileName());
        const QDateTime stored = QFileInfo(storedPath).lastModified();
        // ReadWrite, because WriteOnly would truncate the unpacked data. If the open fails, for
        // instance on read-only permissions, the file keeps its new time and the extraction still
        // succeeds.
        if (stored.isValid() && written.open(QIODevice::ReadWrite))
            written.setFileTime(stored, QFileDevice::FileModificationTime);
    }
    // rename() replaces the target in one step, a link itself rather than
    // what it points to.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The temporary name no longer exists after the rename, so the destructor has nothing left to
    // remove.
    part.setAutoRemove(false);
    return true;
}

QString CannotCreateMessage(const QString &path)
{
    return QStringLiteral("Can not create file '") + path + QLatin1Char('\'');
}

QString ReplaceExistingQuestion(const QString &path)
{
    return path + QStringLiteral(" already exists.\nDo you want to replace it?");
}

// The disk decides which captions are returned, not the outcome of RemoveAttachment: a caption
// counts as dropped once nothing is stored under its name, even if the file was gone beforehand.
QStringList DeleteAttachments(const StickerAttachments &store, const QStringList &captions)
{
    QStringList dropped;
    for (const QString &caption : captions) {
        RemoveAttachment(store, caption);
        const std::optional<QString> path = ExtractTarget(store.Folder, caption);
        // A refused caption has no path to check, so it is not reported as dropped.
        if (!path)
            continue;
        // exists() follows links and is false for a dangling one, hence the second test.
        if (QFileInfo(*path).exists() || QFileInfo(*path).isSymLink())
            continue; // still stored: the row stays
        // Changed is called only if the name was still listed, so an entry already removed causes
        // no further notification from here.
        if (store.Names.removeAll(caption) > 0 && store.Changed)
            store.Changed();
        dropped.append(caption);
    }
    return dropped;
}

} // namespace pv
