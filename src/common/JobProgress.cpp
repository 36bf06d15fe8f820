/*
 * Runs a file job on a worker thread while a local event loop keeps the calling thread responsive,
 * then reports how the job ended. The threads share atomics: the worker stores its progress
 * counts, and reads the stop flag that the calling thread raises. A job that ends before the delay
 * timer fires shows no window; for a longer one that timer replaces the busy cursor and input hold
 * with a dialog, which a second timer refreshes. The worker must be joined before the function
 * returns, because its lambdas refer to local variables.
 */
#include "common/JobProgress.h"

#include "common/Dialogs.h"
#include "common/ProgramCursor.h"
#include "core/Globals.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

constexpr int kRefreshMs = 100;

// Holds back clicks and keys meant for the program's windows while a job
// runs without its window yet, as a modal window would: a second "Add..."
// or a "Delete..." must not start under a running pack.
class InputHold : public QObject
{
public:
    // A filter on the application object sees events of the GUI thread's objects before the
    // objects themselves do.
    InputHold() { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType() && !watched->isWindowType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
            // Swallows the event. Paint events take the default branch, so the windows keep
            // redrawing.
            return true;
        default:
            return false;
        }
    }
};

} // namespace

namespace pv {

JobOutcome RunJobWithProgress(const QString &text, const FileJob &job, QWidget *parent)
{
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{-1};
    std::atomic<bool> stop{false};
    // Needs no atomic: it is read after wait(), which makes the worker's write visible here.
    bool result = false;

    // Called on the worker thread; returning false is how the job learns that it should stop.
    // Relaxed order is enough because no other data is published through these values.
    const StreamProgress progress = [&](qint64 d, qint64 t) {
        done.store(d, std::memory_order_relaxed);
        total.store(t, std::memory_order_relaxed);
        return !stop.load(std::memory_order_relaxed);
    };
    std::unique_ptr<QThread> worker(QThread::create([&] { result = job(progress); }));

    QEventLoop loop;
    // The signal comes from the worker thread, so quit is queued for this one. If the worker ends
    // just before exec() starts, the queued call still ends the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);

    auto busy = std::make_unique<BusyCursor>();
    auto hold = std::make_unique<InputHold>();
    // Events handled by the loop may destroy the parent, and the dialog with it, so both are held
    // by guarded pointers.
    const QPointer<QWidget> owner(parent);
    QPointer<QProgressDialog> window;
    QProgressBar *bar = nullptr;

    QTimer refresh;
    refresh.setInterval(kRefreshMs);
    QObject::connect(&refresh, &QTimer::timeout, &loop, [&] {
        if (window && bar)
            bar->setValue(ProgressStep(done.load(), total.load()));
    });
    QTimer delay;
    delay.setSingleShot(true);
    delay.setInterval(ProgressWindowDelayMs);
    QObject::connect(&delay, &QTimer::timeout, &loop, [&] {
        // The worker may have ended with its quit still queued; a dialog shown now would only
        // flash.
        if (worker->isFinished())
            return;
        window = new QProgressDialog(owner.data());
        window->setObjectName(QStringLiteral("frmFileProgress"));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setWindowTitle(ProductTitle());
        window->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        window->setWindowModality(Qt::ApplicationModal);
        window->setAutoClose(false);
        window->setAutoReset(false);
        // The delay timer has already done the waiting, so the dialog adds none of its own.
        window->setMinimumDuration(0);
        window->setMinimumWidth(360);
        bar = new QProgressBar(window);
        bar->setObjectName(QStringLiteral("ProgressBar"));
        window->setBar(bar);
        window->setRange(0, ProgressSteps);
        bar->setValue(ProgressStep(done.load(), total.load()));
        window->setLabelText(text);
        window->setCancelButtonText(QStringLiteral("Cancel"));
        // Only raises the flag; the loop runs on until the worker has noticed it and finished.
        const auto askStop = [&] {
            stop.store(true);
            if (window)
                window->setLabelText(StoppingText);
        };
        QObject::connect(window.data(), &QProgressDialog::canceled, &loop, askStop);
        QObject::connect(window.data(), &QDialog::rejected, &loop, askStop);
        // Must go before the dialog is used: the filter would swallow clicks on "Cancel" as well.
        hold.reset();
        busy.reset();
        pv::ShowAboveNotes(window);
        refresh.start();
    });

    worker->start();
    delay.start();
    if (!worker->isFinished())
        loop.exec();
    // The loop also ends when the application quits: the worker is told to
    // stop and waited for either way, since it works on the caller's data.
    if (!worker->isFinished())
        stop.store(true);
    worker->wait();
    delay.stop();
    refresh.stop();
    delete window.data();
    // The job's own result comes first: a job that completes despite a late "Cancel" is Done. A
    // false result is Cancelled if the flag was raised, otherwise Failed.
    return result ? JobOutcome::Done : stop.load() ? JobOutcome::Cancelled : JobOutcome::Failed;
}

} // namespace pv
