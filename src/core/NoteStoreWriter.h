#pragma once
// Writes the note store off the interface thread, so a save of a thousand
// notes (with its flush to disk) never freezes the program.
//
// Each snapshot gets a number when it is handed over; a write never replaces a
// newer snapshot already on disk, so a background write that finishes late
// cannot undo the save at exit. A snapshot queued while another is waiting
// replaces it: only the newest one is worth writing.
#include "core/NoteStore.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace pv {

struct NoteStoreWriteResult
{
    bool ok = true;
    QString error;  // "Unable to write to <file>"
    QString reason; // the system's reason, see IniFile::FailureReason
};

class NoteStoreWriter : public QObject
{
    Q_OBJECT
public:
    explicit NoteStoreWriter(const QString &fileName, QObject *parent = nullptr);
    // Waits for a write in progress; a snapshot still waiting is written first.
    ~NoteStoreWriter() override;

    QString FileName() const { return m_fileName; }

    // Hands the snapshot to the worker and returns at once; `written` follows.
    void WriteLater(const QList<StoredNote> &notes, bool autoSave);
    // Writes on the calling thread, after the write in progress.
    NoteStoreWriteResult WriteNow(const QList<StoredNote> &notes, bool autoSave);
    // Blocks until nothing waits and nothing is being written.
    void WaitUntilIdle();

signals:
    // After each background write, on the writer's thread.
    void written(const pv::NoteStoreWriteResult &result);

private:
    struct Job
    {
        QList<StoredNote> notes;
        bool autoSave = true;
        quint64 number = 0;
    };
    // The write itself, under the INI file's lock; skipped (and successful)
    // when a newer snapshot is already on disk.
    NoteStoreWriteResult Write(const Job &job);
    void Run();

    const QString m_fileName;
    const QLocale m_locale;
    quint64 m_nextNumber = 1;     // interface thread only
    quint64 m_writtenNumber = 0;  // under IniFile::WriteMutex

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_pending;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

// Why nothing can be written in the folder, in the system's words ("Read-only
// file system", "No space left on device", "Permission denied"); empty when
// a file can be made and written there.
QString FolderWriteFailure(const QString &folder);

} // namespace pv

Q_DECLARE_METATYPE(pv::NoteStoreWriteResult)
