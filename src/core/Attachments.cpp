#include "core/Attachments.h"

#include "core/DateTime.h"
#include "core/Globals.h"
#include "core/PackedStream.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <algorithm>

namespace {

// The time a stored file carries: the source's, at the two-second precision
// of a DOS date-time. Moments outside the years a DOS date-time holds
// (1980..2107) are clamped to its first or last moment, so the stored file
// still has a time the sender can put on the wire.
QDateTime dosPrecision(const QDateTime &moment)
{
    QDateTime local = moment.toLocalTime();
    if (local.date().year() < 1980)
        local = QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0), Qt::LocalTime);
    else if (local.date().year() > 2107)
        local = QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58), Qt::LocalTime);
    const quint32 fileDate = DateTimeToFileDate(QDateTimeToDateTime(local));
    TDateTime value = 0;
    if (fileDate == 0 || !TryFileDateToDateTime(fileDate, &value))
        return QDateTime();
    return DateTimeToQDateTime(value);
}

// Pascal-style quoting: the text in single quotes, inner quotes doubled.
QString quoted(const QString &text)
{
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
    if (stored.isValid() && target.open(QIODevice::ReadOnly))
        target.setFileTime(stored, QFileDevice::FileModificationTime);
}

pv::AddResult addAttachment(const pv::StickerAttachments &sticker, const QString &sourcePath,
                            const pv::AttachPrompts &prompts)
{
    using pv::AddResult;
    // A sticker may close while a question or the packing waits.
    const bool owned = !sticker.Owner.isNull();
    const auto ownerGone = [&] { return owned && sticker.Owner.isNull(); };
    const auto showError = [&](const QString &reason) {
        if (prompts.ShowError && !ownerGone())
            prompts.ShowError(QStringLiteral("Can not attach file %1:\n%2")
                                  .arg(quoted(QDir::toNativeSeparators(sourcePath)), reason));
    };

    const QString name = QFileInfo(sourcePath).fileName();
    if (!pv::IsAttachmentName(name)) {
        showError(QStringLiteral("The name is not a plain file name."));
        return AddResult::NotStored;
    }
    if (sticker.Folder.isEmpty()) {
        showError(QStringLiteral("The sticker has no attachment folder."));
        return AddResult::NotStored;
    }
    const QString folder = folderWithSlash(sticker.Folder);
    if (!QDir().mkpath(folder)) {
        showError(QStringLiteral("The folder %1 cannot be created.").arg(quoted(folder)));
        return AddResult::NotStored;
    }

    const QString target = folder + name;
    if (QFileInfo::exists(target)) {
        if (!prompts.AskReplace || !prompts.AskReplace(pv::ReplaceQuestion(name)) || ownerGone())
            return AddResult::NotStored;
    }

    // The worker writes `reason`; it is read only after the worker ended.
    QString reason;
    const pv::FileJob pack = [&](const pv::StreamProgress &progress) {
        return PackFile(sourcePath, target, &reason, progress);
    };
    const pv::JobOutcome outcome = prompts.RunJob ? prompts.RunJob(pv::AttachingText(name), pack)
                                                  : pv::RunJobHere(pack);
    if (outcome == pv::JobOutcome::Cancelled)
        return AddResult::Cancelled;
    if (outcome == pv::JobOutcome::Failed) {
        showError(reason);
        return AddResult::NotStored;
    }
    copyLastWriteTime(sourcePath, target);
    // A sticker closed meanwhile took its folder and its names with it.
    if (ownerGone())
        return AddResult::NotStored;
    if (!sticker.Names.contains(name))
        sticker.Names.append(name);
    return AddResult::Stored;
}

} // namespace

namespace pv {

bool IsAttachmentName(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    for (const QChar c : name)
        if (c != QLatin1Char('.'))
            return true;
    return false; // ".", ".." and other names made of dots only
}

QString AttachmentFolder(const QString &id)
{
    if (DocumentsDataFolder.isEmpty() || !IsAttachmentName(id))
        return QString();
    return folderWithSlash(DocumentsDataFolder) + id + QLatin1Char('/');
}

std::optional<QStringList> AttachmentFiles(const QString &folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    const QDir dir(folder);
    if (!dir.exists())
        return std::nullopt;
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    std::sort(names.begin(), names.end(), AttachmentNameLess);
    return names;
}

qsizetype AttachmentInsertPos(const QStringList &names, const QString &name)
{
    return std::upper_bound(names.begin(), names.end(), name, AttachmentNameLess) - names.begin();
}

AddResult AttachFile(const StickerAttachments &sticker, const QString &sourcePath, const AttachPrompts &prompts)
{
    const bool owned = !sticker.Owner.isNull();
    const AddResult result = addAttachment(sticker, sourcePath, prompts);
    if (sticker.Changed && !(owned && sticker.Owner.isNull()))
        sticker.Changed();
    return result;
}

QString ReplaceQuestion(const QString &fileName)
{
    return QStringLiteral("File ") + quoted(fileName)
        + QStringLiteral(" already attached to this sticker! Replace?");
}

} // namespace pv

bool AddAttachment(const pv::StickerAttachments &sticker, const QString &sourcePath,
                   const pv::AttachPrompts &prompts)
{
    return pv::AttachFile(sticker, sourcePath, prompts) == pv::AddResult::Stored;
}

bool RemoveAttachment(const pv::StickerAttachments &sticker, const QString &name)
{
    if (!pv::IsAttachmentName(name) || sticker.Folder.isEmpty())
        return false;
    const QString path = folderWithSlash(sticker.Folder) + name;
    if (!QFileInfo::exists(path))
        return false;
    if (!QFile::remove(path))
        return false;
    sticker.Names.removeAll(name);
    if (sticker.Changed)
        sticker.Changed();
    return true;
}
