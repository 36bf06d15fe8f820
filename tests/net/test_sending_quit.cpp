// The program ends while a sticker is being sent: the worker is cancelled and
// waited for. In a binary of its own, since the end of the event loop it
// causes outlasts the test.
#include "net/Sending.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pv::net;

TEST(SendingWhenTheProgramEnds, TheWorkerIsCancelled)
{
    // Accepted by the system, never answered.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    SendOptions options;
    options.Port = server.serverPort();
    options.Limits = Timeouts{2000, 30000, 30000};
    OutgoingSticker sticker;
    sticker.Note = QStringLiteral("n");
    QTimer::singleShot(200, [] { QCoreApplication::exit(0); });
    const SendResult result = RunBesideEventLoop([&](const std::atomic_bool &cancel) {
        return SendOverSocket(QStringLiteral("127.0.0.1"), options, sticker, Now(), &cancel);
    });
    EXPECT_FALSE(result.Success);
    // Not the reply time-out's text: the worker was stopped, not left to run out.
    EXPECT_EQ(result.Text, CancelledText);
}
