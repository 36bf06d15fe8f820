/*
 * Raises real termination signals in the test process and checks that the watcher turns them into
 * Qt signals on the event loop. A test builds its watcher on the stack, raises a signal and waits
 * on a spy, which runs the loop that delivers it. Handlers belong to the whole process, so one
 * must be installed before the raise: the default action would end the test program.
 */
#include "platform/SignalWatcher.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>

using pv::SignalWatcher;

namespace {

// This is the type that a signal handler may write and ordinary code may read afterwards.
volatile sig_atomic_t g_customHandlerSaw = 0;
extern "C" void CustomHandler(int signalNumber)
{
    g_customHandlerSaw = signalNumber;
}

} // namespace

TEST(SignalWatcher, EachTerminationSignalArrivesOnTheEventLoop)
{
    SignalWatcher watcher;
    ASSERT_TRUE(watcher.IsActive());
    QSignalSpy spy(&watcher, &SignalWatcher::terminationRequested);
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        spy.clear();
        ASSERT_EQ(::raise(signalNumber), 0);
        // The handler only wrote to the pipe; the Qt signal comes from the loop.
        EXPECT_EQ(spy.count(), 0);
        ASSERT_TRUE(spy.wait(5000)) << signalNumber;
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), signalNumber);
    }
}

TEST(SignalWatcher, SignalsRaisedTogetherAllArriveInOrder)
{
    SignalWatcher watcher;
    QSignalSpy spy(&watcher, &SignalWatcher::terminationRequested);
    ::raise(SIGHUP);
    ::raise(SIGTERM);
    ASSERT_TRUE(spy.wait(5000));
    // The first wait may end with one signal in, so this goes on until both are there or a second
    // passes without one.
    while (spy.count() < 2 && spy.wait(1000)) {
    }
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGHUP);
    EXPECT_EQ(spy.at(1).at(0).toInt(), SIGTERM);
}

TEST(SignalWatcher, OnlyOneWatcherHoldsTheHandlers)
{
    SignalWatcher first;
    SignalWatcher second;
    EXPECT_TRUE(first.IsActive());
    EXPECT_FALSE(second.IsActive());
    QSignalSpy firstSpy(&first, &SignalWatcher::terminationRequested);
    ::raise(SIGHUP);
    EXPECT_TRUE(firstSpy.wait(5000));
}

TEST(SignalWatcher, EndingRestoresThePreviousHandler)
{
    struct sigaction custom = {};
    custom.sa_handler = CustomHandler;
    sigemptyset(&custom.sa_mask);
    struct sigaction saved = {};
    ASSERT_EQ(::sigaction(SIGHUP, &custom, &saved), 0);
    {
        SignalWatcher watcher;
        QSignalSpy spy(&watcher, &SignalWatcher::terminationRequested);
        ::raise(SIGHUP);
        EXPECT_TRUE(spy.wait(5000));
        // Still 0, as the watcher's handler took the place of this one and does not pass signals
        // on to it.
        EXPECT_EQ(g_customHandlerSaw, 0);
    }
    ::raise(SIGHUP);
    EXPECT_EQ(g_customHandlerSaw, SIGHUP);
    ::sigaction(SIGHUP, &saved, nullptr);

    // A new watcher can take over once the old one is gone.
    SignalWatcher again;
    EXPECT_TRUE(again.IsActive());
}
