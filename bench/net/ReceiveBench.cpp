// Receiving through the server, plain and encrypted side by side on
// loopback: a note with a 100 MB attachment, and a small note (what the
// upgrade and the handshake add to it). The receiver stores the attachment
// to a temporary folder as the program does; the sender runs on a thread of
// its own while this thread serves the server's hand-overs. The peak
// resident size is reported as a counter.
#include "core/PeerKeys.h"
#include "net/ComputerIdentity.h"
#include "net/ReceivingServer.h"
#include "net/Sending.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

using namespace pv::net;

namespace {

// The server listens here, the sender connects here and the pinned fingerprint is filed under it,
// so all three uses must stay the same.
const QString Address = QStringLiteral("127.0.0.2");

// A status line reads like "VmHWM:   51200 kB": substr(6) drops the label, and stol skips the
// blanks and stops before the unit, giving 51200. Without such a line the result is 0.
long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

struct Peer
{
    // Declared before identity because the constructor builds the identity's path inside this
    // folder.
    QTemporaryDir home;
    std::shared_ptr<const ComputerIdentity> identity;
    Peer() { identity = LoadOrCreateIdentity(home.filePath(QStringLiteral("identity"))).Identity; }
};

struct Setup
{
    Peer receiver, sender;
    QTemporaryDir inbox, attachments;
    std::unique_ptr<ReceivingServer> server;
    std::atomic_int arrived{0};

    Setup()
    {
        ServerHost host;
        host.Admit = [](const Identity &, const QString &) {
            return std::optional(ReceiverSettings{true, 10, 200 * 1024});
        };
        host.ShowReceivedNote = [this](const ReceivedNote &) {
            ++arrived;
            return true;
        };
        // Answers within the call itself, so an encrypted run never waits for someone to decide
        // about a key.
        host.CheckKey = [](const PeerCheck &, std::function<void(KeyAnswer)> answer) { answer(KeyAnswer::Pinned); };
        server = std::make_unique<ReceivingServer>(std::move(host));
        server->SetIdentity(receiver.identity);
        server->SetArrivalLimit(1 << 30, 1000);
        // Port 0 lets the system pick a free port, which send() reads back through Port().
        server->Start(QHostAddress(Address), 0, inbox.path() + QLatin1Char('/'));
    }

    // Writes whole 1 MiB chunks, so the size is rounded up: 100,000,000 bytes become 96 chunks, or
    // 100,663,296 bytes. Opening for writing truncates, so a repeated call replaces the file.
    void attach(qint64 bytes)
    {
        QFile file(attachments.filePath(QStringLiteral("big.bin")));
        file.open(QIODevice::WriteOnly);
        const QByteArray chunk(1 << 20, 'x');
        for (qint64 written = 0; written < bytes; written += chunk.size())
            file.write(chunk);
    }

    // Returns only once the sender has finished, the server has no active connection and the inbox
    // is empty, so each iteration starts from the same state.
    SendResult send(bool encrypted, bool withAttachment)
    {
        SendOptions options;
        options.Port = server->Port();
        if (encrypted) {
            options.Secure.Identity = sender.identity;
            options.Secure.Pins = {{receiver.identity->Fingerprint, QString(), Address}};
        }
        OutgoingSticker sticker;
        sticker.FromUser = QStringLiteral("bench");
        sticker.FromPC = QStringLiteral("bench");
        sticker.Note = QStringLiteral("a small note");
        sticker.Created = QStringLiteral("x");
        if (withAttachment) {
            sticker.AttachmentFolder = attachments.path();
            sticker.HasAttachments = true;
        }
        // The worker sets this after storing the result. Both are locals captured by reference, so
        // the thread must be joined before returning.
        std::atomic_bool done{false};
        SendResult result;
        std::thread worker([&] {
            result = SendOverSocket(Address, options, sticker, 45000.5);
            done = true;
        });
        // Blocking in join() here would stop the events the server needs from this thread.
        // processEvents returns at once when nothing is pending, so the loop polls and notices the
        // flag without a wake-up.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worker.join();
        // The sender may finish before the server has closed its side; clearing the inbox has to
        // wait for that.
        while (server->ActiveConnections() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The stored note and its attachment go, as the program moves them away.
        for (const QString &entry : QDir(inbox.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            QFileInfo(inbox.filePath(entry)).isDir() ? (void)QDir(inbox.filePath(entry)).removeRecursively()
                                                     : (void)QFile::remove(inbox.filePath(entry));
        return result;
    }
};

// Built on first use, which must come after main has created the application object. Both
// benchmarks share it and fetch it before their timed loops, so creating keys and starting the
// server are not measured.
Setup &Shared()
{
    static Setup setup;
    return setup;
}

void BM_ReceiveAttachment(benchmark::State &state)
{
    const bool encrypted = state.range(0) != 0;
    Setup &s = Shared();
    s.attach(100 * 1000 * 1000);
    for (auto _ : state) {
        const SendResult r = s.send(encrypted, true);
        // Comparing Encrypted with the request keeps a transfer made in the other mode from being
        // reported under the wrong label.
        if (!r.Success || r.Encrypted != encrypted || !r.Undelivered.isEmpty())
            state.SkipWithError(r.Text.toUtf8().constData());
    }
    state.SetBytesProcessed(state.iterations() * 100LL * 1000 * 1000);
    // The peak covers the whole process and does not fall between runs, so the encrypted row, run
    // second, also includes the plain row's peak.
    state.counters["peak_rss_mb"] = double(PeakResidentKb()) / 1024;
    state.SetLabel(encrypted ? "TLS 1.3" : "plain");
}
// Real time is used because the sending happens on another thread, which the main thread's CPU
// time would leave out.
BENCHMARK(BM_ReceiveAttachment)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SmallNote(benchmark::State &state)
{
    const bool encrypted = state.range(0) != 0;
    Setup &s = Shared();
    for (auto _ : state) {
        const SendResult r = s.send(encrypted, false);
        if (!r.Success || r.Encrypted != encrypted)
            state.SkipWithError(r.Text.toUtf8().constData());
    }
    state.SetLabel(encrypted ? "TLS 1.3" : "plain");
}
BENCHMARK(BM_SmallNote)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The shared setup is static and outlives app, so the server is destroyed here while the
    // application object still exists. If a filter selected no benchmark, this call first builds
    // the setup.
    Shared().server.reset();
    return 0;
}
