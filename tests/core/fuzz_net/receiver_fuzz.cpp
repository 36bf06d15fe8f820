// libFuzzer target over what the receiving server reads from other
// computers: the receiver's state machine fed the input as the peer's bytes,
// and the sticker-text and identification decoders.
//
// The first input byte chooses the receiver's settings (attachments allowed,
// how many, how large, how the bytes arrive in pieces); the rest is the peer.
#include "core/Protocol.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Runs one whole receiver session per input inside a scratch folder, with hooks standing in for
// the server around it, and aborts as soon as a property does not hold. The peer hands out the
// input in pieces and keeps the replies; the hooks admit or refuse, count claimed IDs and look at
// each handed-over file. When the session is over, the replies, the claims and the folder's
// contents are compared with the session's stats, and the folder is removed. The same bytes then
// go straight to the decoders.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

class Peer : public pv::net::Channel
{
public:
    Peer(const QByteArray &input, qint64 piece)
        : m_input(input), m_piece(piece)
    {
    }
    qint64 Read(char *data, qint64 maxSize) override
    {
        // The end of the input looks like a closed connection, so a session does not wait for
        // bytes that never come.
        if (m_pos >= m_input.size())
            return -1;
        // The piece size caps each read, so a line may arrive split anywhere. It must be at least
        // 1, or a read would return 0 without moving on.
        const qint64 n = std::min({maxSize, m_piece, qint64(m_input.size() - m_pos)});
        std::copy_n(m_input.constData() + m_pos, n, data);
        m_pos += n;
        return n;
    }
    bool Write(const char *data, qint64 size) override
    {
        written.append(data, size);
        return true;
    }
    QString ErrorString() const override { return QStringLiteral("closed"); }

    QByteArray written;

private:
    QByteArray m_input;
    qint64 m_pos = 0;
    qint64 m_piece;
};

// One folder for the whole process, created on first use. Runs share it, so each must leave it
// empty for the next.
QTemporaryDir &Scratch()
{
    static QTemporaryDir dir;
    return dir;
}

void fuzzReceiver(unsigned char settingsByte, const QByteArray &input)
{
    const QString root = Scratch().path();
    const QString inbox = root + QStringLiteral("/inbox/");
    QDir().mkpath(inbox);

    pv::net::ReceiverHooks hooks;
    hooks.Folder = inbox;
    hooks.PeerAddress = QStringLiteral("10.0.0.9");
    hooks.Admit = [settingsByte](const pv::net::Identity &who, const QString &) {
        check(who.ComputerName == pv::net::AsciiUpper(who.ComputerName));
        check(who.UserName == pv::net::AsciiUpper(who.UserName));
        if (settingsByte & 0x80)
            return std::optional<pv::net::ReceiverSettings>();
        // Bit 0 is the first setting, bits 1 and 2 give a number from 0 to 3, and the last is
        // fixed at 1: a byte of 0x05 gives true, 2, 1.
        return std::optional<pv::net::ReceiverSettings>(
            pv::net::ReceiverSettings{(settingsByte & 1) != 0, (settingsByte >> 1) & 3, 1});
    };
    int claimed = 0;
    hooks.ClaimID = [&claimed](const QString &id) {
        ++claimed;
        check(pv::net::IsPlainName(id));
        return id;
    };
    hooks.ReleaseID = [&claimed](const QString &) { --claimed; };
    int handedOver = 0;
    hooks.HandOver = [&](const QString &path) {
        ++handedOver;
        check(QFileInfo(path).absolutePath() + QLatin1Char('/') == QFileInfo(inbox).absoluteFilePath());
        QFile file(path);
        check(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        check(text.size() <= pv::net::MaxStickerTextBytes + 1024);
        // The stored text ends with this side's address, and names its own ID.
        check(text.endsWith("\r\nRemoteIP=10.0.0.9"));
        check(pv::net::StickerValues(text).Value(QStringLiteral("RemoteIP")) == QStringLiteral("10.0.0.9"));
        (void)pv::net::ParseReceivedNote(text, nullptr, QStringLiteral("/n.wav"));
        file.close();
        QFile::remove(path);
        // Bit 6 reports a failed hand-over although the file was checked and removed, which is why
        // the stats may count fewer than this hook did.
        return (settingsByte & 0x40) == 0;
    };

    // Pieces run from 1 to 36 bytes in steps of 5: 0x18 in the settings gives 3, so 16 bytes a
    // read.
    Peer peer(input, 1 + ((settingsByte >> 3) & 7) * 5);
    const pv::net::ReceiverStats stats = pv::net::RunReceiver(peer, hooks);
    check(stats.HandedOver <= handedOver);
    // Each claim must be released by the end, whichever way the session ended.
    check(claimed == 0);

    // Only the five replies, each a whole line.
    for (const QByteArray &line : peer.written.split('\n')) {
        if (line.isEmpty())
            continue;
        check(line == "OK!\r" || line == "NO!\r" || line == "ERROR!\r" || line == "UNKNOWNCOMMAND!\r");
    }
    check(peer.written.isEmpty() || peer.written.endsWith("\r\n"));

    // Nothing outside the inbox, no .pvn left, and folders only of handed-over stickers.
    const QStringList top = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    check(top == QStringList{QStringLiteral("inbox")});
    QDirIterator it(inbox, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    int entries = 0;
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        check(!info.fileName().endsWith(QStringLiteral(".pvn")) || info.isDir());
        check(!info.isSymLink());
        ++entries;
    }
    if (stats.HandedOver == 0)
        check(entries == 0);
    QDir(inbox).removeRecursively();
}

void fuzzDecoders(const QByteArray &input)
{
    if (const std::optional<pv::net::Identity> who = pv::net::DecodeIdentification(input))
        check(!who->ComputerName.contains(QLatin1Char('\t')));
    (void)pv::net::ParseReceivedNote(input, [](const QString &) { return false; }, QStringLiteral("/n.wav"));
    // Dropping and looking up must agree on what a RemoteIP line is, or a peer could supply an
    // address of its own.
    const QByteArray dropped = pv::net::DropKeys(input, {QStringLiteral("RemoteIP")});
    check(!pv::net::StickerValues(dropped).Has(QStringLiteral("RemoteIP")));
    (void)pv::net::IsPlainName(input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    fuzzReceiver(data[0], rest);
    fuzzDecoders(rest);
    return 0;
}
