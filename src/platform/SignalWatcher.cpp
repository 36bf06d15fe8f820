/*
 * A signal's handler writes its number as one byte into a non-blocking pipe, and a QSocketNotifier
 * on the read end has the event loop call ReadPipe, which emits terminationRequested for each
 * byte. The handler reaches the pipe only through g_writeFd. A non-negative value there also marks
 * a watcher as active, so a second one stays inactive.
 */
#include "platform/SignalWatcher.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pv {

namespace {

// The write end of the pipe of the one active watcher, read by the handler.
std::atomic<int> g_writeFd{-1};

extern "C" void OnSignal(int signalNumber)
{
    // The interrupted code may be about to check errno, which write can change.
    const int savedErrno = errno;
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds enough wake-ups; losing this byte is fine.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

SignalWatcher::SignalWatcher(QObject *parent)
    : SignalWatcher(QList<int>{SIGTERM, SIGHUP, SIGINT}, parent)
{
}

SignalWatcher::SignalWatcher(const QList<int> &signalNumbers, QObject *parent)
    : QObject(parent)
{
    if (g_writeFd.load() >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    // Stored before any handler is installed, since a signal may arrive right after sigaction.
    g_writeFd.store(fds[1]);

    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::ReadPipe);

    for (int signalNumber : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction previous = {};
        if (::sigaction(signalNumber, &action, &previous) == 0) {
            // Both lists grow together, so an index pairs a signal with its old action.
            m_signals.append(signalNumber);
            m_previous.append(previous);
        }
    }
    m_active = true;
}

SignalWatcher::~SignalWatcher()
{
    if (!m_active)
        return;
    // Handlers go back before the pipe closes, so later signals no longer lead to OnSignal.
    for (qsizetype i = 0; i < m_signals.size(); ++i)
        ::sigaction(m_signals[i], &m_previous[i], nullptr);
    const int writeFd = g_writeFd.exchange(-1);
    ::close(writeFd);
    delete m_notifier;
    ::close(m_readFd);
}

void SignalWatcher::ReadPipe()
{
    unsigned char buffer[64];
    QList<int> received;
    for (;;) {
        const ssize_t count = ::read(m_readFd, buffer, sizeof buffer);
        if (count > 0) {
            for (ssize_t i = 0; i < count; ++i)
                received.append(buffer[i]);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        break; // empty (EAGAIN) or closed
    }
    // Emitted once the pipe is drained: a slot running its own event loop won't get the same bytes
    // again.
    for (int signalNumber : std::as_const(received))
        emit terminationRequested(signalNumber);
}

} // namespace pv
