/*
 * Saves snapshots of the notes on a worker thread, and tests whether a folder can take a file.
 * WriteLater leaves one numbered job in m_pending for Run, while WriteNow takes the next number
 * and writes on the caller's thread; both end in Write. The pending job and the flags are guarded
 * by m_mutex, the file and m_writtenNumber by the INI file's own mutex.
 */
#include "core/NoteStoreWriter.h"

#include "core/IniFile.h"
#include "core/Logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pv {

QString FolderWriteFailure(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("The folder does not exist.");
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-check-XXXXXX")));
    if (!probe.open())
        return probe.errorString();
    // A full disk often still makes an empty file; a block of data it cannot hold.
    const QByteArray block(4096, '\0');
    // fsync reports through errno and leaves the probe's own error untouched, hence the second
    // source for the message.
    if (probe.write(block) != block.size() || !probe.flush() || ::fsync(probe.handle()) != 0)
        return probe.error() != QFileDevice::NoError ? probe.errorString() : QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

NoteStoreWriter::NoteStoreWriter(const QString &fileName, QObject *parent)
    : QObject(parent), m_fileName(fileName), m_locale(QLocale())
{
    m_thread = std::thread([this] { Run(); });
}

NoteStoreWriter::~NoteStoreWriter()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so the worker cannot check its condition, miss the change and then
        // sleep through the wake-up.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void NoteStoreWriter::WriteLater(const QList<StoredNote> &notes, bool autoSave)
{
    {
        std::lock_guard lock(m_mutex);
        m_pending = Job{notes, autoSave, m_nextNumber++};
    }
    m_wake.notify_all();
}

NoteStoreWriteResult NoteStoreWriter::WriteNow(const QList<StoredNote> &notes, bool autoSave)
{
    Job job{notes, autoSave, m_nextNumber++};
    {
        // A snapshot still waiting is older than this one: it need not be written.
        std::lock_guard lock(m_mutex);
        // The worker may already hold an older job. If it has number 5 and this save, number 6,
        // gets the file first, Write later skips 5.
        m_pending.reset();
    }
    return Write(job);
}

void NoteStoreWriter::WaitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_pending && !m_busy; });
}

NoteStoreWriteResult NoteStoreWriter::Write(const Job &job)
{
    const QMutexLocker lock(&IniFile::WriteMutex());
    if (job.number <= m_writtenNumber)
        return {};
    QElapsedTimer timer;
    timer.start();
    IniFile ini(m_fileName);
    WriteNoteStore(ini, job.notes, job.autoSave, m_locale);
    NoteStoreWriteResult result;
    result.ok = ini.Save(&result.error);
    result.reason = ini.FailureReason();
    if (result.ok) {
        m_writtenNumber = job.number;
        qCDebug(lcStore).nospace() << "wrote " << job.notes.size() << " notes to " << m_fileName << " in "
                                   << timer.elapsed() << " ms";
    } else {
        qCWarning(lcStore).noquote() << result.error << '(' + result.reason + ')';
    }
    return result;
}

void NoteStoreWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending; });
        if (!m_pending)
            return; // stopping with nothing left to write
        // Moving out leaves the optional engaged, so it is reset; m_busy is set under the same
        // lock, and WaitUntilIdle never sees a false idle moment.
        const Job job = std::move(*m_pending);
        m_pending.reset();
        m_busy = true;
        lock.unlock();
        const NoteStoreWriteResult result = Write(job);
        // Queued to the writer's thread, so WaitUntilIdle can return before the signal is emitted.
        QMetaObject::invokeMethod(this, [this, result] { emit written(result); }, Qt::QueuedConnection);
        lock.lock();
        m_busy = false;
        m_wake.notify_all();
    }
}

} // namespace pv
