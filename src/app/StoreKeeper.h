#pragma once
// Keeps the note store up to date as the user goes, so that a program killed
// or cut off from its display loses nothing but the last second.
//
// Anything a restart would show can change after user input (a key, a click,
// a drag, the wheel) or after the program's own work (a note made, received,
// closed, shown by its alarm); the owner calls Touch() for the latter, the
// input is watched here. About a second later the records are taken again and,
// when they differ from the last ones handed over, written on the writer's
// thread. A burst of changes is one write; a check that found a change is
// followed by one more, for what ends a moment after the input (a slide).
#include "core/NoteStore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace pv {

class NoteStoreWriter;
struct NoteStoreWriteResult;

class StoreKeeper : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // What the store should hold now.
        std::function<QList<StoredNote>()> Snapshot;
        // Saving as the user goes is on (AutoSave, the notes loaded, not ending).
        std::function<bool()> Enabled;
        // A failed write, said once until a write works again.
        std::function<void(const QString &message)> ReportFailure;
    };

    StoreKeeper(NoteStoreWriter &writer, Hooks hooks, QObject *parent = nullptr);

    // Something a restart would show may have changed.
    void Touch();
    // Watches the program's input (installed on the application).
    void WatchInput();
    // A save made elsewhere (exit, "Save All") put these notes on disk.
    void Saved(const QList<StoredNote> &notes);
    // The check runs now instead of after the delay (tests, the end of a load).
    void CheckNow() { Check(); }
    bool IsFailing() const { return m_failing; }

    // From a change to its check; bursts within it are one write.
    static constexpr int DelayMs = 1000;
    // A failed write is tried again after this long.
    static constexpr int RetryMs = 5000;
    // Tests shorten both.
    void SetDelays(int delayMs, int retryMs)
    {
        m_delayMs = delayMs;
        m_retryMs = retryMs;
    }

    // The message for a failed write: the file, the system's reason and that
    // the notes are kept.
    static QString FailureMessage(const QString &error, const QString &reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Check();
    void OnWritten(const NoteStoreWriteResult &result);

    NoteStoreWriter &m_writer;
    Hooks m_hooks;
    QTimer m_timer;
    // The records last handed to the writer or saved elsewhere.
    std::optional<QList<StoredNote>> m_handedOver;
    int m_delayMs = DelayMs;
    int m_retryMs = RetryMs;
    bool m_failing = false;
    bool m_failureSaid = false;
};

} // namespace pv
