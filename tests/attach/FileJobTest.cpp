// Long file work on a worker thread: the program keeps handling events, a
// progress window comes only for work that lasts, and its Cancel stops the
// work.
#include "common/JobProgress.h"
#include "core/Globals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// Polled from timer callbacks while a job blocks its caller, so it looks among the application's
// top-level widgets instead of needing a pointer from the job. A hidden window counts as absent
// and gives null.
QProgressDialog *ProgressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmFileProgress") && w->isVisible())
            return qobject_cast<QProgressDialog *>(w);
    return nullptr;
}

TEST(FileJob, ProgressStepsFollowTheBytesDone)
{
    struct Case {
        qint64 done, total;
        int step;
    };
    // Work past its total stays at 1000, while an unknown or zero total and a negative count give
    // 0. Fractions round down: 1 of 3 is 333. The last case uses counts too large for 32 bits and
    // lies just below half, so it must give 499, not 500.
    const Case cases[] = {
        {0, 100, 0},          {50, 100, 500},   {100, 100, 1000}, {150, 100, 1000},
        {10, -1, 0},          {10, 0, 0},       {-5, 100, 0},     {1, 3, 333},
        {(qint64(1) << 40) - 1, qint64(1) << 41, 499},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pv::ProgressStep(c.done, c.total), c.step) << c.done << "/" << c.total;
}

TEST(FileJob, RunHereGivesTheJobsResult)
{
    // Starts as true, so the check below passes only if the job ran and was handed an empty
    // progress function.
    bool gotProgress = true;
    // The comma operator first stores whether the progress function is set, then returns true, so
    // the job succeeds either way.
    EXPECT_EQ(pv::RunJobHere([&](const pv::StreamProgress &p) { return gotProgress = bool(p), true; }),
              pv::JobOutcome::Done);
    EXPECT_FALSE(gotProgress) << "nothing to report to";
    EXPECT_EQ(pv::RunJobHere([](const pv::StreamProgress &) { return false; }), pv::JobOutcome::Failed);
}

// Counts how often the user-interface thread handled events during a wait
// and whether the progress window showed.
struct Watch
{
    QTimer ticker;
    int ticks = 0;
    bool windowSeen = false;
    // The timer belongs to the thread that creates the Watch and fires only when that thread
    // handles events, which makes the tick count a measure of responsiveness. The callback
    // captures this, so the Watch must outlive the wait.
    Watch()
    {
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            ++ticks;
            // Once true it stays true, so a window that came and went is still reported.
            windowSeen = windowSeen || ProgressWindow();
        });
        ticker.start();
    }
};

TEST(FileJob, ShortWorkRunsOffTheThreadWithoutAWindow)
{
    Watch watch;
    const Qt::HANDLE ui = QThread::currentThreadId();
    // Starts as the calling thread, so the later comparison also fails if the job never ran.
    Qt::HANDLE worker = ui;
    const pv::JobOutcome done = pv::RunJobWithProgress("short", [&](const pv::StreamProgress &progress) {
        worker = QThread::currentThreadId();
        // Ten waits of 10 ms take about 100 ms, enough for roughly ten ticks. The test asks for
        // more than two, which leaves room for a busy machine.
        for (int i = 0; i < 10; ++i) {
            QThread::msleep(10);
            if (!progress(i, 10))
                return false;
        }
        return true;
    });
    EXPECT_EQ(done, pv::JobOutcome::Done);
    EXPECT_NE(worker, ui);
    EXPECT_GT(watch.ticks, 2) << "the program handled events while it waited";
    EXPECT_FALSE(watch.windowSeen);

    // A job that gives up by itself counts as Failed; Cancelled is kept for a stop by the user.
    EXPECT_EQ(pv::RunJobWithProgress("fails", [](const pv::StreamProgress &) { return false; }),
              pv::JobOutcome::Failed);
    EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST(FileJob, LongWorkShowsItsWindowAndCancelStopsIt)
{
    QWidget owner;
    owner.show();
    Watch watch;
    std::atomic<int> steps{0};
    QString label;
    // Stays negative if the click never happens, so the check for a moved bar fails too.
    int barAtCancel = -1;
    bool modal = false, onTop = false;
    QTimer clicker;
    clicker.setInterval(20);
    // Runs inside the event handling of the waiting call below, so it must be connected and
    // started before that call.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        QProgressDialog *window = ProgressWindow();
        // Click once the bar has moved, so its refresh is seen too.
        if (!window || window->value() <= 0)
            return;
        // Stopped before the click, so that a later timeout cannot click again or overwrite the
        // recorded values.
        clicker.stop();
        label = window->labelText();
        barAtCancel = window->findChild<QProgressBar *>()->value();
        modal = window->windowModality() == Qt::ApplicationModal;
        onTop = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        EXPECT_EQ(window->windowTitle(), ProductTitle());
        for (QPushButton *b : window->findChildren<QPushButton *>())
            if (b->text() == "Cancel")
                b->click();
    });
    clicker.start();
    const pv::JobOutcome outcome = pv::RunJobWithProgress(
        pv::AttachingText("big.iso"),
        [&](const pv::StreamProgress &progress) {
            // Up to 30 s of work in 10 ms buffers, unless stopped.
            for (int i = 0; i < 3000; ++i) {
                QThread::msleep(10);
                ++steps;
                // Cancel reaches the job as a false return from progress. The job must return in
                // turn, or it would run its full 30 s.
                if (!progress(i + 1, 3000))
                    return false;
            }
            return true;
        },
        &owner);
    EXPECT_EQ(outcome, pv::JobOutcome::Cancelled);
    EXPECT_LT(steps.load(), 3000);
    // Forty steps of at least 10 ms each mean at least 400 ms of work before the click.
    EXPECT_GE(steps.load(), 40) << "the window came after about half a second";
    EXPECT_EQ(label, "Attaching 'big.iso'...");
    EXPECT_GT(barAtCancel, 0);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(onTop);
    EXPECT_GT(watch.ticks, 10);
    QApplication::processEvents();
    EXPECT_EQ(ProgressWindow(), nullptr) << "the window goes with the work";

    // Escape in the window stops the work as well.
    QTimer escape;
    escape.setInterval(20);
    QObject::connect(&escape, &QTimer::timeout, [&] {
        if (QProgressDialog *window = ProgressWindow()) {
            // Stopped first, so the key is sent once even if the window stays a moment longer.
            escape.stop();
            QTest::keyClick(window, Qt::Key_Escape);
        }
    });
    escape.start();
    EXPECT_EQ(pv::RunJobWithProgress("escape",
                                     [](const pv::StreamProgress &progress) {
                                         for (int i = 0; i < 3000; ++i) {
                                             QThread::msleep(10);
                                             if (!progress(i, 3000))
                                                 return false;
                                         }
                                         return true;
                                     }),
              pv::JobOutcome::Cancelled);
}

TEST(FileJob, InputWaitsUntilTheWindowShows)
{
    // A click that arrives while short work runs does not reach the window.
    QPushButton button("second add");
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    // Fires 20 ms into a job of 150 ms, while the call below holds this thread and well before a
    // progress window is due.
    QTimer::singleShot(20, [&] { QTest::mouseClick(&button, Qt::LeftButton); });
    pv::RunJobWithProgress("short", [](const pv::StreamProgress &) {
        QThread::msleep(150);
        return true;
    });
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&button, Qt::LeftButton);
    // Exactly one click: the early one did not arrive late either.
    EXPECT_EQ(clicks, 1) << "afterwards input flows again";
}

} // namespace
