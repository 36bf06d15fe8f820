/*
 * Stores files packed in a sticker's folder and keeps the sticker's list of names in step with
 * them. Adding checks the name, makes the folder, asks before replacing, packs the file, copies
 * its time and only then lists the name; removing deletes the file before the name. Questions and
 * errors go through AttachPrompts, so callers can replace the message boxes. Sticker.Changed, when
 * set, lets the owner react afterwards.
 */
#include "attach/Attachments.h"

#include "attach/PackedStream.h"
#include "platform/DateTime.h"
#include "platform/Globals.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTime>

namespace {

// The time a stored file carries: the source's, at the two-second precision
// of a DOS date-time. Moments outside the years a DOS date-time holds
// (1980..2107) are clamped to its first or last moment, so the stored file
// still has a time the sender can put on the wire.
QDateTime dosPrecision(const QDateTime &moment)
{
    // The year is tested in local time because a DOS date-time carries no zone.
    QDateTime local = moment.toLocalTime();
    if (local.date().year() < 1980)
        local = QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0), Qt::LocalTime);
    else if (local.date().year() > 2107)
        local = QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58), Qt::LocalTime);
    // The round trip through the packed form drops what it cannot hold: seconds are kept in steps
    // of two, so an odd second such as 45 does not survive.
    const quint32 fileDate = DateTimeToFileDate(QDateTimeToDateTime(local));
    TDateTime value = 0;
    // A zero or unreadable value yields an invalid QDateTime, and copyLastWriteTime then leaves
    // the stored file's time alone.
    if (fileDate == 0 || !TryFileDateToDateTime(fileDate, &value))
        return QDateTime();
    return DateTimeToQDateTime(value);
}

// Pascal-style quoting: the text in single quotes, inner quotes doubled.
QString quoted(const QString &text)
{
    // For example, it's becomes 'it''s'.
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString folderWithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void copyLastWriteTime(const QString &sourcePath, const QString &targetPath)
{
    const QDateTime sourceTime = QFileInfo(sourcePath).lastModified();
    if (!sourceTime.isValid())
        return;
    QFile target(targetPath);
    // A stored file without its time is still a good attachment; a failure
    // here is not worth an error box.
    const QDateTime stored = dosPrecision(sourceTime);
    // Qt sets a file time only through an open file; a write-only open would truncate the packed
    // content.
    if (stored.isValid() && target.open(QIODevice::ReadOnly))
        target.setFileTime(stored, QFileDevice::FileModificationTime);
}

bool addAttachment(const pv::StickerAttachments &sticker, const QString &sourcePath,
                   const pv::AttachPrompts &prompts)
{
    const auto showError = [&](const QString &reason) {
        if (prompts.ShowError)
            prompts.ShowError(QStringLiteral("Can not attach file %1:\n%2")
                                  .arg(quoted(QDir::toNativeSeparators(sourcePath)), reason));
    };

    // A path that ends in a slash gives an empty name here, which the next check refuses.
    const QString name = QFileInfo(sourcePath).fileName();
    if (!pv::IsAttachmentName(name)) {
        showError(QStringLiteral("The name is not a plain file name."));
        return false;
    }
    if (sticker.Folder.isEmpty()) {
        showError(QStringLiteral("The sticker has no attachment folder."));
        return false;
    }
    const QString folder = folderWithSlash(sticker.Folder);
    if (!QDir().mkpath(folder)) {
        showError(QStringLiteral("The folder %1 cannot be created.").arg(quoted(folder)));
        return false;
    }

    const QString target = folder + name;
    if (QFileInfo::exists(target)) {
        // Without an AskReplace callback the answer counts as No. A refusal is silent and leaves
        // the stored file and the list as they were.
        if (!prompts.AskReplace || !prompts.AskReplace(pv::ReplaceQuestion(name)))
            return false;
    }

    QString reason;
    // The name is listed only after packing succeeds, so a failure here adds no entry to the list.
    if (!PackFile(sourcePath, target, &reason)) {
        showError(reason);
        return false;
    }
    copyLastWriteTime(sourcePath, target);
    // A replaced file is usually listed already and must not appear twice. The comparison respects
    // letter case, so Plan.txt and plan.txt are two entries.
    if (!sticker.Names.contains(name))
        sticker.Names.append(name);
    return true;
}

} // namespace

namespace pv {

AttachPrompts MessageBoxPrompts()
{
    AttachPrompts prompts;
    // Both open above the notes, which mostly stay on top.
    prompts.AskReplace = [](const QString &question) {
        QMessageBox box(QMessageBox::Question, ProductTitle(), question, QMessageBox::Yes | QMessageBox::No);
        // Pressing Enter therefore replaces the file.
        box.setDefaultButton(QMessageBox::Yes);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        return box.exec() == QMessageBox::Yes;
    };
    prompts.ShowError = [](const QString &message) {
        QMessageBox box(QMessageBox::Critical, ProductTitle(), message, QMessageBox::Ok);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    };
    return prompts;
}

AttachPrompts &CurrentAttachPrompts()
{
    // Built on first use and returned by reference, so prompts assigned here apply to every later
    // AddAttachment call that passes none of its own.
    static AttachPrompts prompts = MessageBoxPrompts();
    return prompts;
}

bool IsAttachmentName(const QString &name)
{
    // The name is appended to a folder path, so it must stay a single path component: "a/b" is
    // refused, and so is "..", while ".profile" passes at its "p".
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    for (const QChar c : name)
        if (c != QLatin1Char('.'))
            return true;
    return false; // ".", ".." and other names made of dots only
}

QString AttachmentFolder(const QString &id)
{
    // An empty result means "no folder": addAttachment reports it as an error and RemoveAttachment
    // returns false.
    if (DocumentsDataFolder.isEmpty() || !IsAttachmentName(id))
        return QString();
    return folderWithSlash(DocumentsDataFolder) + id + QLatin1Char('/');
}

QString ReplaceQuestion(const QString &fileName)
{
    return QStringLiteral("File ") + quoted(fileName)
        + QStringLiteral(" already attached to this sticker! Replace?");
}

} // namespace pv

bool AddAttachment(const pv::StickerAttachments &sticker, const QString &sourcePath)
{
    return AddAttachment(sticker, sourcePath, pv::CurrentAttachPrompts());
}

bool AddAttachment(const pv::StickerAttachments &sticker, const QString &sourcePath,
                   const pv::AttachPrompts &prompts)
{
    // Changed runs whether or not the file was stored, so it must cope with an unchanged list.
    const bool stored = addAttachment(sticker, sourcePath, prompts);
    if (sticker.Changed)
        sticker.Changed();
    return stored;
}

bool RemoveAttachment(const pv::StickerAttachments &sticker, const QString &name)
{
    if (!pv::IsAttachmentName(name) || sticker.Folder.isEmpty())
        return false;
    const QString path = folderWithSlash(sticker.Folder) + name;
    if (!QFileInfo::exists(path))
        return false;
    // A file that cannot be deleted keeps its name in the list, and Changed is not called.
    if (!QFile::remove(path))
        return false;
    sticker.Names.removeAll(name);
    if (sticker.Changed)
        sticker.Changed();
    return true;
}
