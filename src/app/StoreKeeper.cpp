/*
 * Leads from a possible change to a write through one single-shot timer. Touch arms it, Check
 * compares a fresh snapshot with the list last handed over and gives a differing one to the
 * writer, and OnWritten records success or failure. The failing state selects the longer delay for
 * the next try.
 */
#include "app/StoreKeeper.h"

#include "core/Logging.h"
#include "core/NoteStoreWriter.h"

#include <QCoreApplication>
#include <QEvent>

namespace pv {

StoreKeeper::StoreKeeper(NoteStoreWriter &writer, Hooks hooks, QObject *parent)
    : QObject(parent), m_writer(writer), m_hooks(std::move(hooks))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StoreKeeper::Check);
    connect(&m_writer, &NoteStoreWriter::written, this, &StoreKeeper::OnWritten);
}

void StoreKeeper::Touch()
{
    // A pending check is not put off: typing without pause still saves every second.
    if (!m_timer.isActive())
        m_timer.start(m_failing ? m_retryMs : m_delayMs);
}

void StoreKeeper::WatchInput()
{
    QCoreApplication::instance()->installEventFilter(this);
}

// Only takes note of the event; the base class returns false, so the event still reaches its
// receiver.
bool StoreKeeper::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::Drop:
        Touch();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// A check still pending finds these notes equal to its snapshot and writes nothing.
void StoreKeeper::Saved(const QList<StoredNote> &notes)
{
    m_handedOver = notes;
    if (m_failing) {
        m_failing = false;
        m_failureSaid = false;
    }
}

void StoreKeeper::Check()
{
    if (!m_hooks.Enabled || !m_hooks.Enabled())
        return;
    QList<StoredNote> notes = m_hooks.Snapshot();
    // An empty m_handedOver, as at the start or after a failure, counts as a difference and leads
    // to a write.
    if (m_handedOver && *m_handedOver == notes)
        return;
    m_handedOver = std::move(notes);
    m_writer.WriteLater(*m_handedOver, true);
    // One more look a moment later, for what a command finishes after the input.
    m_timer.start(m_delayMs);
}

void StoreKeeper::OnWritten(const NoteStoreWriteResult &result)
{
    if (result.ok) {
        if (m_failing)
            qCInfo(lcStore) << "the store can be written again";
        m_failing = false;
        m_failureSaid = false;
        return;
    }
    m_failing = true;
    // Tried again even when nothing changes meanwhile.
    m_handedOver.reset();
    // Restarts a timer that Check may have left running with the shorter delay.
    m_timer.start(m_retryMs);
    if (!m_failureSaid) {
        m_failureSaid = true;
        if (m_hooks.ReportFailure)
            m_hooks.ReportFailure(FailureMessage(result.error, result.reason));
    }
}

QString StoreKeeper::FailureMessage(const QString &error, const QString &reason)
{
    QString text = error;
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + reason;
    return text
           + QStringLiteral("\n\nYour notes stay open and are saved as soon as the file can be written again.");
}

} // namespace pv
