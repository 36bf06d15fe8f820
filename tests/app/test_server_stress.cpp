// The receiving server under load on loopback addresses: many senders at
// once with large attachments, and a flood of idle connections.
#include "ServerTestSupport.h"

#include "net/Sending.h"
#include "net/SocketChannel.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace pv::test;

namespace {

// Counts the turns of the user-interface thread's event loop while the
// server is busy (a thread that waited for the conversations would make
// none), how long it went without one (a figure), and the most
// conversations the server had at once.
class Responsiveness
{
public:
    explicit Responsiveness(pv::net::ReceivingServer *server)
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, server] {
            const qint64 now = m_clock.elapsed();
            longestGapMs = std::max(longestGapMs, now - m_last);
            m_last = now;
            const int active = server->ActiveConnections();
            turnsWhileServing += active > 0 ? 1 : 0;
            turnsWhileFull += active >= pv::net::MaxConversations ? 1 : 0;
            mostConnections = std::max(mostConnections, active);
            mostWaiting = std::max(mostWaiting, server->WaitingConnections());
        });
        m_timer.start();
    }
    void PrintFigures() const
    {
        std::printf("[ figures  ] the user-interface thread's longest gap between events: %lld ms\n", longestGapMs);
    }
    qint64 longestGapMs = 0;
    int turnsWhileServing = 0;
    int turnsWhileFull = 0;
    int mostConnections = 0;
    int mostWaiting = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
};

class ServerStress : public ReceivingServerTest
{
protected:
    void SetUp() override
    {
        ReceivingServerTest::SetUp();
        TSettingsRec s = form->Settings;
        s.MaxFileSize = 2048;
        form->ApplySettings(s);
        ASSERT_TRUE(form->Network().IdTCPServer->IsListening());
        port = form->Network().IdTCPServer->Port();
    }

    pv::net::OutgoingSticker Sticker(const QString &folder) const
    {
        pv::net::OutgoingSticker sticker;
        sticker.FromUser = QStringLiteral("ann");
        sticker.FromPC = QStringLiteral("desk");
        sticker.Note = QStringLiteral("load");
        sticker.ColorIndex = 7;
        sticker.AttachmentFolder = folder;
        sticker.HasAttachments = !folder.isEmpty();
        return sticker;
    }
};

} // namespace

TEST_F(ServerStress, FiftySendersWithOneMegabyteEachAllArrive)
{
    // One stored attachment of 1 MB (incompressible bytes, packed as stored files are).
    const QString source = DocumentsDataFolder + QStringLiteral("sender/");
    QDir().mkpath(source);
    QByteArray noise(1000 * 1000, '\0');
    QRandomGenerator generator(12345);
    for (char &c : noise)
        c = char(generator.generate() & 0xFF);
    const QByteArray stored = pv::PackBytes(noise);
    ASSERT_GT(stored.size(), 1000 * 1000);
    WriteFile(source + QStringLiteral("big.bin"), stored);

    constexpr int Senders = 50;
    const pv::net::OutgoingSticker sticker = Sticker(source);
    // All at the same moment: the same ID on the wire. Fifty computers, each
    // with an address of its own (one address gets only a share of the slots).
    const TDateTime moment = EncodeDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    const quint16 p = port;
    Responsiveness watch(form->Network().IdTCPServer);
    const int succeeded = RunBeside<int>(
        [&] {
            std::atomic<int> ok{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < Senders; ++i) {
                threads.emplace_back([&, i] {
                    pv::net::SendOptions options;
                    options.Port = p;
                    options.BindAddress = QStringLiteral("127.0.2.%1").arg(i + 1);
                    const pv::net::SendResult r =
                        pv::net::SendOverSocket(QStringLiteral("127.0.0.2"), options, sticker, moment);
                    if (r.Success && r.Text == pv::net::TransferredText)
                        ++ok;
                });
            }
            for (std::thread &t : threads)
                t.join();
            return ok.load();
        },
        600000);
    EXPECT_EQ(succeeded, Senders);
    ASSERT_TRUE(WaitUntil([&] { return form->Board().StickerList().size() == Senders; }, 60000)) << form->Board().StickerList().size();
    WaitUntil([&] { return form->Network().IdTCPServer->ActiveConnections() == 0; });

    // Every sticker has its own folder with the whole attachment.
    QSet<QString> ids;
    for (TfrmStick *s : form->Board().StickerList()) {
        ids.insert(s->ID);
        EXPECT_EQ(ReadFile(DocumentsDataFolder + s->ID + QStringLiteral("/big.bin")), stored) << s->ID.toStdString();
    }
    // The ID names the sender's address: no two are the same.
    EXPECT_EQ(ids.size(), Senders);
    EXPECT_TRUE(QDir(DocumentsDataFolder).entryList({QStringLiteral("*.pvn")}, QDir::Files).isEmpty());
    EXPECT_LE(watch.mostConnections, pv::net::MaxConversations);
    // The user-interface thread kept running its events while the
    // conversations went on.
    watch.PrintFigures();
    EXPECT_GE(watch.turnsWhileServing, 2);
}

namespace {

// A socket connected from its own loopback address (one address gets only
// a share of the slots).
std::unique_ptr<QTcpSocket> ConnectFrom(const QString &from, quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(from), 0);
    socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), port);
    return socket;
}

} // namespace

TEST_F(ServerStress, IdleFloodIsBoundedAndARealSenderGetsThrough)
{
    constexpr int ReadMs = 3000;
    form->Network().IdTCPServer->SetTimeouts(pv::net::Timeouts{5000, ReadMs, ReadMs});
    constexpr int Beyond = 10;
    constexpr int Flood = pv::net::MaxConversations + Beyond;
    const quint16 p = port;
    Responsiveness watch(form->Network().IdTCPServer);

    struct Outcome
    {
        int connected = 0;
        int beyondOpenAfterAWhile = 0;
        int withinOpenAfterAWhile = 0;
        int withinClosedByTimeOut = 0;
        int beyondClosedByTimeOut = 0;
    };
    const Outcome outcome = RunBeside<Outcome>(
        [p] {
            Outcome o;
            std::vector<std::unique_ptr<QTcpSocket>> sockets;
            for (int i = 0; i < Flood; ++i) {
                auto socket = ConnectFrom(QStringLiteral("127.0.1.%1").arg(1 + i / 8), p);
                if (socket->waitForConnected(5000))
                    ++o.connected;
                sockets.push_back(std::move(socket));
                // In connection order, so the last ones are those beyond the cap.
                QThread::msleep(2);
            }
            QElapsedTimer clock;
            clock.start();
            // Closed by the server: the socket sees the end of the stream.
            const auto closedWithin = [](QTcpSocket &socket, int ms) {
                if (socket.state() != QAbstractSocket::ConnectedState)
                    return true;
                socket.waitForReadyRead(ms);
                return socket.state() != QAbstractSocket::ConnectedState;
            };
            // Those beyond the cap wait their turn; well before the read
            // time-out the others are still served.
            QThread::msleep(500);
            for (int i = pv::net::MaxConversations; i < Flood; ++i)
                o.beyondOpenAfterAWhile += closedWithin(*sockets[i], 0) ? 0 : 1;
            for (int i = 0; i < pv::net::MaxConversations; ++i)
                o.withinOpenAfterAWhile += closedWithin(*sockets[i], 0) ? 0 : 1;
            for (int i = 0; i < pv::net::MaxConversations; ++i)
                o.withinClosedByTimeOut += closedWithin(*sockets[i], 2 * ReadMs) ? 1 : 0;
            // Then served in turn, and closed by their own time-out.
            for (int i = pv::net::MaxConversations; i < Flood; ++i)
                o.beyondClosedByTimeOut += closedWithin(*sockets[i], 2 * ReadMs) ? 1 : 0;
            (void)clock;
            return o;
        },
        120000);

    EXPECT_EQ(outcome.connected, Flood);
    EXPECT_EQ(outcome.beyondOpenAfterAWhile, Beyond);
    EXPECT_EQ(outcome.withinOpenAfterAWhile, pv::net::MaxConversations);
    EXPECT_EQ(outcome.withinClosedByTimeOut, pv::net::MaxConversations);
    EXPECT_EQ(outcome.beyondClosedByTimeOut, Beyond);
    EXPECT_LE(watch.mostConnections, pv::net::MaxConversations);
    EXPECT_EQ(watch.mostWaiting, Beyond);

    // The server is free again: a real sender gets through.
    ASSERT_TRUE(WaitUntil([&] { return form->Network().IdTCPServer->ActiveConnections() == 0; }));
    const pv::net::OutgoingSticker sticker = Sticker(QString());
    const pv::net::SendResult r = RunBeside<pv::net::SendResult>(
        [&] { return pv::net::SendSticker(QStringLiteral("127.0.0.2"), p, sticker, Now()); });
    EXPECT_TRUE(r.Success) << r.Text.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return form->Board().StickerList().size() == 1; }));
    // Every slot was held until its read time-out, and the user-interface
    // thread ran its events meanwhile.
    watch.PrintFigures();
    EXPECT_GE(watch.turnsWhileFull, 2);
}

TEST_F(ServerStress, StoppingWithConversationsInFlightEndsThemAtOnce)
{
    const quint16 p = port;
    // Conversations that would wait ten minutes for their next line: a stop
    // that waited for them instead of ending them would hang the test.
    form->Network().IdTCPServer->SetTimeouts(pv::net::Timeouts{600000, 600000, 600000, 8 * 1024, 0});
    // Ten idle connections, then the program applies settings that stop the server.
    auto sockets = std::make_shared<std::vector<std::unique_ptr<QTcpSocket>>>();
    std::thread opener([&] {
        for (int i = 0; i < 10; ++i) {
            auto socket = ConnectFrom(QStringLiteral("127.0.1.%1").arg(1 + i), p);
            socket->waitForConnected(5000);
            socket->write(pv::net::IdentificationLine(QStringLiteral("d"), QStringLiteral("u")) + "\r\n");
            socket->waitForBytesWritten(1000);
            sockets->push_back(std::move(socket));
        }
    });
    while (!WaitUntil([&] { return form->Network().IdTCPServer->ActiveConnections() == 10; }, 100)) {
    }
    opener.join();
    EXPECT_TRUE(form->Network().StopServer());
    EXPECT_EQ(form->Network().IdTCPServer->ActiveConnections(), 0);
    // Restart on the same port works at once.
    TSettingsRec s = form->Settings;
    s.DefaultPort = p;
    form->ApplySettings(s);
    EXPECT_TRUE(form->Network().IdTCPServer->IsListening());
    sockets->clear();
}
