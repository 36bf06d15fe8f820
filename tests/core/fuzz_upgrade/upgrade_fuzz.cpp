// libFuzzer target over what another computer and a damaged file can hand
// the encrypted exchange before any key is checked: the first line of a
// connection (the "STARTTLS!" step, read in pieces of any size, and the
// plain protocol's bytes given back whole), and the pinned-key file with the
// decisions taken over it.
//
// The first input byte chooses the piece size and which of the two the rest
// is fed to.
#include "core/PeerKeys.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The caller's line goes to the log, so a crash names the property that broke.
void check(bool condition, int line = __builtin_LINE())
{
    if (!condition) {
        std::fprintf(stderr, "upgrade_fuzz: check on line %d failed\n", line);
        std::abort();
    }
}

class Peer : public pv::net::Channel
{
public:
    Peer(const QByteArray &input, qint64 piece) : m_input(input), m_piece(piece) {}
    qint64 Read(char *data, qint64 maxSize) override
    {
        if (m_pos >= m_input.size())
            return -1;
        const qint64 n = std::min({maxSize, m_piece, qint64(m_input.size() - m_pos)});
        std::copy_n(m_input.constData() + m_pos, n, data);
        m_pos += n;
        return n;
    }
    bool Write(const char *, qint64) override { return true; }
    QString ErrorString() const override { return QStringLiteral("closed"); }

private:
    QByteArray m_input;
    qint64 m_pos = 0;
    qint64 m_piece;
};

void fuzzOpening(const QByteArray &input, qint64 piece)
{
    Peer peer(input, piece);
    const pv::net::Opening opening = pv::net::ReadOpening(peer);
    switch (opening.Is) {
    case pv::net::Opening::Failed:
        check(input.isEmpty());
        return;
    case pv::net::Opening::StartTls:
        // Only the marker line itself, and nothing read past it.
        check(input.startsWith("STARTTLS!\r\n") || input.startsWith("STARTTLS!\n"));
        return;
    case pv::net::Opening::Plain: {
        // Every byte reaches the plain receiver, in order, once.
        pv::net::ReplayChannel replay(peer, opening.Replay);
        QByteArray all;
        char buffer[100];
        for (qint64 n; (n = replay.Read(buffer, sizeof buffer)) > 0;)
            all.append(buffer, n);
        check(all == input);
        return;
    }
    }
}

void fuzzPins(const QByteArray &input)
{
    int damaged = 0;
    const pv::net::PinnedKeys keys = pv::net::ParsePinnedKeys(input, &damaged);
    check(damaged >= 0);
    // What was read is written back and read again unchanged.
    check(pv::net::ParsePinnedKeys(pv::net::PinnedKeysText(keys)) == keys);
    const QString own = pv::net::KeyFingerprint("own");
    const QString peer = pv::net::KeyFingerprint(input);
    for (const pv::net::PinnedKey &key : keys) {
        check(pv::net::IsFingerprint(key.Fingerprint));
        // A pinned name or host never gets in with another key, nor in plain.
        if (!key.ComputerName.isEmpty()) {
            const pv::net::KeyVerdict v = pv::net::ReceiverKeyVerdict(keys, own, key.ComputerName, QString(), peer);
            check(v.Trust == pv::net::KeyTrust::Changed || v.Trust == pv::net::KeyTrust::Trusted);
            check(!pv::net::PlainSenderAllowed(keys, true, key.ComputerName, QString()));
        }
        if (!key.Host.isEmpty()) {
            check(pv::net::HostIsPinned(keys, key.Host));
            check(!pv::net::PlainFallbackAllowed(keys, true, key.Host));
            check(pv::net::SenderKeyVerdict(keys, own, key.Host, peer).Trust != pv::net::KeyTrust::New);
        }
    }
    pv::net::PinnedKeys copy = keys;
    if (!copy.isEmpty()) {
        pv::net::ForgetKey(copy, copy.first().Fingerprint);
        check(std::none_of(copy.cbegin(), copy.cend(),
                           [&](const pv::net::PinnedKey &k) { return k.Fingerprint == keys.first().Fingerprint; }));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned char choice = data[0];
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (choice & 0x80)
        fuzzPins(input);
    else
        fuzzOpening(input, 1 + (choice & 0x7F) * 37);
    return 0;
}
