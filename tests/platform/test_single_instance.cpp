#include "platform/SingleInstance.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using pv::SingleInstance;

namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    QString Name() const { return m_dir.filePath(QStringLiteral("instance")); }

    // A later copy runs its blocking check on another thread, so that this
    // thread's event loop can answer it, as a separate process would.
    static SingleInstance::StartResult StartOtherCopy(const QString &name,
                                                      const QByteArray &request = SingleInstance::ComeForwardRequest)
    {
        auto result =
            std::async(std::launch::async, [name, request] { return SingleInstance(name).Start(request); });
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QTest::qWait(10);
        return result.get();
    }

    // Says something to the running copy, which hangs up without answering.
    void ExpectHangUpWithoutAnswer(const QByteArray &talk) const
    {
        SCOPED_TRACE(talk.left(40).toStdString());
        QLocalSocket socket;
        socket.connectToServer(Name());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(talk);
        socket.flush();
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000));
        EXPECT_TRUE(socket.readAll().isEmpty());
    }

    QTemporaryDir m_dir;
};

// Leaves a socket file that nobody listens on, as a copy killed with SIGKILL does.
bool MakeStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof address.sun_path)) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), native.size());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

} // namespace

TEST_F(SingleInstanceTest, SecondCopyAsksTheFirstToComeForward)
{
    SingleInstance first(Name());
    QSignalSpy forward(&first, &SingleInstance::comeForwardRequested);
    ASSERT_EQ(first.Start(), SingleInstance::StartResult::Primary);
    EXPECT_TRUE(first.IsListening());

    EXPECT_EQ(StartOtherCopy(Name()), SingleInstance::StartResult::Secondary);
    EXPECT_TRUE(forward.count() == 1 || forward.wait(5000));
    EXPECT_EQ(forward.count(), 1);
    // The first copy keeps guarding after answering.
    EXPECT_TRUE(first.IsListening());
    EXPECT_EQ(StartOtherCopy(Name()), SingleInstance::StartResult::Secondary);
    EXPECT_TRUE(forward.count() == 2 || forward.wait(5000));
}

TEST_F(SingleInstanceTest, StaleSocketOfACrashedCopyIsReplaced)
{
    ASSERT_TRUE(MakeStaleSocket(Name()));
    SingleInstance copy(Name());
    EXPECT_EQ(copy.Start(), SingleInstance::StartResult::Primary);
    EXPECT_TRUE(copy.IsListening());
    EXPECT_EQ(StartOtherCopy(Name()), SingleInstance::StartResult::Secondary);
}

TEST_F(SingleInstanceTest, StoppedCopyLetsANewOneStart)
{
    SingleInstance old(Name());
    ASSERT_EQ(old.Start(), SingleInstance::StartResult::Primary);
    old.StopListening();
    EXPECT_FALSE(old.IsListening());
    EXPECT_EQ(StartOtherCopy(Name()), SingleInstance::StartResult::Primary);
}

TEST_F(SingleInstanceTest, OtherTalkIsNotARequest)
{
    SingleInstance first(Name());
    QSignalSpy forward(&first, &SingleInstance::comeForwardRequested);
    ASSERT_EQ(first.Start(), SingleInstance::StartResult::Primary);

    for (const QByteArray &talk : {QByteArrayLiteral("hello there\n"), QByteArrayLiteral("come-forward-now\n"),
                                   QByteArray(5000, 'x')}) {
        ExpectHangUpWithoutAnswer(talk);
    }
    QTest::qWait(50);
    EXPECT_EQ(forward.count(), 0);
}

TEST(SingleInstanceName, NamedPerUserAndDisplayInThePrivateRuntimeFolder)
{
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    struct Case {
        const char *display;
        const char *key;
    };
    const Case cases[] = {
        {":0", "_0"},
        {":0.1", "_0"}, // the screen does not make another desktop
        {"localhost:10.0", "localhost_10"},
        {"../../x", ".._.._x"},
    };
    for (const Case &c : cases) {
        qputenv("DISPLAY", c.display);
        EXPECT_EQ(SingleInstance::DisplayKey(), QString::fromLatin1(c.key)) << c.display;
    }
    qputenv("DISPLAY", ":7");
    const QString name = SingleInstance::DefaultServerName();
    EXPECT_EQ(QFileInfo(name).fileName(), QStringLiteral("pinvale-%1-_7").arg(::getuid()));
    EXPECT_EQ(QFileInfo(name).absolutePath(), QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).absolutePath());
    if (savedDisplay.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", savedDisplay);
}

TEST_F(SingleInstanceTest, RequestLineGoesToTheRunningCopyWhenItsFilterTakesIt)
{
    SingleInstance first(Name());
    first.SetRequestFilter([](const QByteArray &line) { return line == "manager" || line.startsWith("new-note "); });
    QSignalSpy received(&first, &SingleInstance::requestReceived);
    QSignalSpy forward(&first, &SingleInstance::comeForwardRequested);
    ASSERT_EQ(first.Start(), SingleInstance::StartResult::Primary);

    auto other = [this](const QByteArray &request) { return StartOtherCopy(Name(), request); };
    // A long line (a note's text) arrives whole.
    const QByteArray text = "new-note " + QByteArray(20000, 'a');
    EXPECT_EQ(other("manager\n"), SingleInstance::StartResult::Secondary);
    EXPECT_EQ(other(text + '\n'), SingleInstance::StartResult::Secondary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 2; }, 5000));
    EXPECT_EQ(received.at(0).first().toByteArray(), QByteArrayLiteral("manager"));
    EXPECT_EQ(received.at(1).first().toByteArray(), text);
    EXPECT_EQ(forward.count(), 0);

    // What the filter refuses gets no answer, and neither does a line longer than a request may be.
    for (const QByteArray &talk : {QByteArrayLiteral("exit\n"), QByteArrayLiteral("come-forward\n"),
                                   "new-note " + QByteArray(SingleInstance::MaxRequestSize, 'b') + '\n'}) {
        ExpectHangUpWithoutAnswer(talk);
    }
    QTest::qWait(50);
    EXPECT_EQ(received.count(), 2);
    EXPECT_TRUE(first.IsListening());
}

// A request's handler may open windows and run dialogs, in whose event loops
// a silent peer's time-out ends its connection and deletes it: the
// connection must be done with before the request runs.
TEST_F(SingleInstanceTest, RequestRunsAfterTheConnectionIsLetGo)
{
    SingleInstance first(Name());
    first.SetRequestFilter([](const QByteArray &line) { return line == "manager"; });
    // A dialog stays open far longer than a peer may stay silent.
    first.SetPeerTimeout(50);
    ASSERT_EQ(first.Start(), SingleInstance::StartResult::Primary);
    int handled = 0;
    int stillConnected = 0;
    QObject::connect(&first, &SingleInstance::requestReceived, &first, [&](const QByteArray &) {
        for (const QLocalSocket *socket : first.findChildren<QLocalSocket *>())
            stillConnected += socket->state() == QLocalSocket::ConnectedState;
        // As a dialog does, past the time a silent peer is dropped.
        QEventLoop dialog;
        QTimer::singleShot(300, &dialog, &QEventLoop::quit);
        dialog.exec();
        ++handled;
    });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StartOtherCopy(Name(), "manager\n"), SingleInstance::StartResult::Secondary);
    EXPECT_TRUE(QTest::qWaitFor([&] { return handled == 3; }, 10000));
    EXPECT_EQ(stillConnected, 0) << "the request ran while its connection was still in use";
    EXPECT_TRUE(first.IsListening());
}

// "exit" waits for the outcome; other requests return at once.
TEST_F(SingleInstanceTest, WaitingCopyHearsTheOutcome)
{
    SingleInstance first(Name());
    first.SetRequestFilter([](const QByteArray &line) { return line == "exit" || line == "manager"; });
    first.SetWaitingFilter([](const QByteArray &line) { return line == "exit"; });
    ASSERT_EQ(first.Start(), SingleInstance::StartResult::Primary);
    QObject::connect(&first, &SingleInstance::requestReceived, &first, [&first](const QByteArray &line) {
        if (line == "exit")
            first.AnswerWaitingPeers("ended 3\n");
    });

    const QString name = Name();
    auto waiting = std::async(std::launch::async, [name] {
        SingleInstance copy(name);
        const SingleInstance::StartResult result = copy.Start("exit\n", true);
        return std::make_pair(result, copy.FinalAnswer());
    });
    while (waiting.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    const auto [result, answer] = waiting.get();
    EXPECT_EQ(result, SingleInstance::StartResult::Secondary);
    EXPECT_EQ(answer, QByteArrayLiteral("ended 3"));

    // A copy that waits on a request the running one does not hold on to
    // hears no outcome, and is not kept waiting.
    auto unanswered = std::async(std::launch::async, [name] {
        SingleInstance copy(name);
        copy.Start("manager\n", true);
        return copy.FinalAnswer();
    });
    while (unanswered.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    EXPECT_TRUE(unanswered.get().isEmpty());
}
