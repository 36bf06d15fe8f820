/*
 * Identifies peers by the SHA-256 digest of their public key, keeps the accepted keys in a text
 * file, and decides from them whether a peer's key is known, new or changed. Fingerprints are the
 * Base32 form of the digest and are what the pins store and the verdicts compare. Pins are edited
 * in the caller's list by PinKey and ForgetKey, and reach the disk only through WritePinnedKeys.
 * The last part reads the first line of a connection to tell a TLS start from plain traffic, and
 * can replay bytes already read.
 */
#include "core/PeerKeys.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace pv::net {

// ---- Fingerprints and the pairing code ---------------------------------------------

QByteArray KeyDigest(const QByteArray &spkiDer)
{
    return QCryptographicHash::hash(spkiDer, QCryptographicHash::Sha256);
}

// Takes five bits at a time from the top and writes no padding. The single byte 0xFF gives 11111
// and then 111 filled up to 11100, so "74". Old bits may fall off the top of buffer, as only the
// lowest few are still unread. A 32-byte digest has 256 bits, so 51 full groups and one bit left
// over make 52 characters.
QString Base32(const QByteArray &bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QString text;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            text.append(QLatin1Char(alphabet[(buffer >> (bits - 5)) & 31]));
            bits -= 5;
        }
    }
    if (bits > 0)
        text.append(QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]));
    return text;
}

QString KeyFingerprint(const QByteArray &spkiDer)
{
    return Base32(KeyDigest(spkiDer));
}

QString GroupedFingerprint(const QString &fingerprint)
{
    QString grouped;
    for (qsizetype i = 0; i < fingerprint.size(); i += 4) {
        if (i > 0)
            grouped.append(QLatin1Char(' '));
        grouped.append(fingerprint.mid(i, 4));
    }
    return grouped;
}

// Accepts only the ungrouped form in capitals; the output of GroupedFingerprint fails because of
// its spaces.
bool IsFingerprint(const QString &text)
{
    return text.size() == 52 && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
               return (c >= u'A' && c <= u'Z') || (c >= u'2' && c <= u'7');
           });
}

QString PairingCode(const QByteArray &spkiA, const QByteArray &spkiB)
{
    // Sorting the two keys gives both sides the same code, whichever of them passes its own key
    // first.
    const bool aFirst = spkiA < spkiB;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(aFirst ? spkiA : spkiB);
    hash.addData(aFirst ? spkiB : spkiA);
    const QByteArray digest = hash.result();
    quint64 number = 0;
    for (int i = 0; i < 8; ++i)
        number = (number << 8) | quint8(digest[i]);
    // Keeps the last eight decimal digits and pads with zeros: 1200000042 becomes 00000042.
    return QStringLiteral("%1").arg(number % 100000000ULL, 8, 10, QLatin1Char('0'));
}

QString GroupedCode(const QString &code)
{
    return code.size() == 8 ? code.left(4) + QLatin1Char(' ') + code.mid(4) : code;
}

// ---- Pinned keys -------------------------------------------------------------------

namespace {

// Escapes the separators of the file format and the percent sign itself, so that decoding has one
// meaning: "a|b%" becomes "a%7Cb%25". Working on UTF-8 bytes does no harm, since the bytes of
// other characters never equal these ASCII ones.
QByteArray escapeField(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '%': out += "%25"; break;
        case '|': out += "%7C"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<QString> unescapeField(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        // At the end of the field this yields fewer than two characters, which match no code, so a
        // cut-off escape is refused like an unknown one.
        const QByteArray code = field.mid(i + 1, 2).toUpper();
        if (code == "25")
            out += '%';
        else if (code == "7C")
            out += '|';
        else if (code == "0D")
            out += '\r';
        else if (code == "0A")
            out += '\n';
        else
            return std::nullopt;
        // Together with the loop's own step this passes the three characters of the escape.
        i += 2;
    }
    const QString text = QString::fromUtf8(out);
    // Invalid UTF-8 is replaced while decoding and then no longer gives the same bytes back, which
    // marks the field as damaged.
    if (text.toUtf8() != out)
        return std::nullopt;
    return text;
}

// An empty first text matches nothing, not even another empty one, so a blank field in a pin never
// ties it to a peer.
bool sameText(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray PinnedKeysText(const PinnedKeys &keys)
{
    QByteArray text;
    for (const PinnedKey &key : keys)
        text += key.Fingerprint.toLatin1() + '|' + escapeField(key.ComputerName) + '|' + escapeField(key.Host) + '\n';
    return text;
}

PinnedKeys ParsePinnedKeys(const QByteArray &text, int *damagedLines)
{
    PinnedKeys keys;
    int damaged = 0;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // Splitting on the raw separator works because escapeField leaves none inside a field.
        const QList<QByteArray> fields = line.split('|');
        const QString fingerprint = QString::fromLatin1(fields.value(0));
        const std::optional<QString> name = fields.size() == 3 ? unescapeField(fields[1]) : std::nullopt;
        const std::optional<QString> host = fields.size() == 3 ? unescapeField(fields[2]) : std::nullopt;
        // A pin with neither name nor host could never match a peer, so it counts as damaged.
        if (!IsFingerprint(fingerprint) || !name || !host || (name->isEmpty() && host->isEmpty())) {
            ++damaged;
            continue;
        }
        keys.append(PinnedKey{fingerprint, *name, *host});
    }
    if (damagedLines)
        *damagedLines = damaged;
    return keys;
}

// When only some lines are bad, the result is Damaged but keys still holds the readable ones. The
// return value, not an empty list, tells the caller what happened.
PinsFile ReadPinnedKeys(const QString &path, PinnedKeys &keys, QString *error)
{
    keys.clear();
    QFile file(path);
    if (!file.exists())
        return PinsFile::Missing;
    const auto damaged = [&](const QString &why) {
        if (error)
            *error = why;
        return PinsFile::Damaged;
    };
    if (!file.open(QIODevice::ReadOnly))
        return damaged(file.errorString());
    if (file.size() > MaxPinnedKeysBytes)
        return damaged(QStringLiteral("The file is too large."));
    const QByteArray text = file.read(MaxPinnedKeysBytes);
    int bad = 0;
    keys = ParsePinnedKeys(text, &bad);
    if (bad > 0)
        return damaged(QStringLiteral("%1 line(s) could not be read.").arg(bad));
    return PinsFile::Loaded;
}

bool WritePinnedKeys(const QString &path, const PinnedKeys &keys, QString *error)
{
    // An empty list is stored as no file at all, and reads back as Missing.
    if (keys.isEmpty()) {
        if (!QFile::exists(path) || QFile::remove(path))
            return true;
        if (error)
            *error = QStringLiteral("The file cannot be removed.");
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The old file stays until commit succeeds, so a failure in any of the three steps keeps the
    // earlier pins.
    if (!file.open(QIODevice::WriteOnly) || file.write(PinnedKeysText(keys)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Completes an entry that has the same key and no conflicting name or host, and otherwise appends
// a new one. A pin with name DESK and no host, given desk and hostA, keeps DESK and gains hostA.
// Entries with another key are left alone, so a peer whose key was replaced stays Changed until
// ForgetKey removes the old one.
void PinKey(PinnedKeys &keys, const QString &fingerprint, const QString &computerName, const QString &host)
{
    for (PinnedKey &key : keys) {
        if (key.Fingerprint != fingerprint)
            continue;
        const bool nameFits = computerName.isEmpty() || key.ComputerName.isEmpty() || sameText(key.ComputerName, computerName);
        const bool hostFits = host.isEmpty() || key.Host.isEmpty() || sameText(key.Host, host);
        if (nameFits && hostFits) {
            if (key.ComputerName.isEmpty())
                key.ComputerName = computerName;
            if (key.Host.isEmpty())
                key.Host = host;
            return;
        }
    }
    keys.append(PinnedKey{fingerprint, computerName, host});
}

void ForgetKey(PinnedKeys &keys, const QString &fingerprintToForget)
{
    // A copy: the caller may pass a key of the list itself, which the
    // removal below overwrites while it runs.
    const QString fingerprint = fingerprintToForget;
    keys.removeIf([&](const PinnedKey &key) { return key.Fingerprint == fingerprint; });
}

// ---- Decisions ------------------------------------------------------------------

namespace {

template <typename Matches>
KeyVerdict verdictOver(const PinnedKeys &keys, const QString &ownFingerprint, const QString &peerFingerprint,
                       Matches matches)
{
    // Comes before the pins, so the program's own key is reported as such even if it is pinned. An
    // empty own fingerprint turns the test off.
    if (!ownFingerprint.isEmpty() && peerFingerprint == ownFingerprint)
        return KeyVerdict{KeyTrust::OwnKey, QString()};
    bool known = false;
    for (const PinnedKey &key : keys) {
        if (!matches(key))
            continue;
        // One other key pinned for this peer is enough to refuse: never a
        // silent re-pairing.
        if (key.Fingerprint != peerFingerprint)
            return KeyVerdict{KeyTrust::Changed, key.Fingerprint};
        known = true;
    }
    return KeyVerdict{known ? KeyTrust::Trusted : KeyTrust::New, QString()};
}

} // namespace

KeyVerdict ReceiverKeyVerdict(const PinnedKeys &keys, const QString &ownFingerprint, const QString &computerName,
                              const QString &address, const QString &peerFingerprint)
{
    return verdictOver(keys, ownFingerprint, peerFingerprint, [&](const PinnedKey &key) {
        // A pin with a name is judged by that name alone; the address counts only for pins without
        // one. Another computer that later gets the same address therefore does not run into the
        // named pin.
        if (!key.ComputerName.isEmpty())
            return sameText(key.ComputerName, computerName);
        return sameText(key.Host, address);
    });
}

KeyVerdict SenderKeyVerdict(const PinnedKeys &keys, const QString &ownFingerprint, const QString &host,
                            const QString &peerFingerprint)
{
    return verdictOver(keys, ownFingerprint, peerFingerprint, [&](const PinnedKey &key) {
        // The host may be given as a name or as an address, so it is compared with both fields.
        return sameText(key.Host, host) || sameText(key.ComputerName, host);
    });
}

bool HostIsPinned(const PinnedKeys &keys, const QString &host)
{
    return std::any_of(keys.cbegin(), keys.cend(), [&](const PinnedKey &key) {
        return sameText(key.Host, host) || sameText(key.ComputerName, host);
    });
}

bool PlainSenderAllowed(const PinnedKeys &keys, bool exchangeUnencrypted, const QString &computerName,
                        const QString &address)
{
    if (!exchangeUnencrypted)
        return false;
    return std::none_of(keys.cbegin(), keys.cend(), [&](const PinnedKey &key) {
        // Any single match refuses plain traffic. The last comparison covers a pin that holds the
        // computer's name in its Host field.
        return sameText(key.ComputerName, computerName) || sameText(key.Host, address)
               || sameText(key.Host, computerName);
    });
}

bool PlainFallbackAllowed(const PinnedKeys &keys, bool exchangeUnencrypted, const QString &host)
{
    return exchangeUnencrypted && !HostIsPinned(keys, host);
}

// ---- The first step of a connection ------------------------------------------------

Opening ReadOpening(Channel &channel)
{
    // Collects input until the first line feed, since a line may arrive in several reads. The
    // plain results carry everything read, bytes after the line included, so nothing taken from
    // the channel is lost.
    QByteArray read;
    char chunk[4096];
    for (;;) {
        const qsizetype lf = read.indexOf('\n');
        if (lf >= 0) {
            QByteArray line = read.left(lf);
            if (line.endsWith('\r'))
                line.chop(1);
            // Counts as a TLS start only when nothing follows the line; with further bytes behind
            // it the whole input is treated as plain.
            if (line == CommandStartTls && lf + 1 == read.size())
                return Opening{Opening::StartTls, QByteArray()};
            return Opening{Opening::Plain, read};
        }
        // Longer than any line: the plain receiver refuses it as it always did.
        if (read.size() > MaxLineBytes + 1)
            return Opening{Opening::Plain, read};
        const qint64 got = channel.Read(chunk, sizeof chunk);
        // A connection that ends in mid-line still hands on its partial bytes; only one that gave
        // nothing is Failed.
        if (got <= 0)
            return read.isEmpty() ? Opening{Opening::Failed, QByteArray()} : Opening{Opening::Plain, read};
        read.append(chunk, got);
    }
}

ReplayChannel::ReplayChannel(Channel &inner, QByteArray prefix)
    : m_inner(inner), m_prefix(std::move(prefix))
{
}

qint64 ReplayChannel::Read(char *data, qint64 maxSize)
{
    if (m_pos < m_prefix.size()) {
        // A read never spans the prefix and the inner channel, so it does not wait for new data
        // while old bytes remain. A 10-byte prefix read 4 at a time gives 4, 4 and 2.
        const qint64 n = std::min<qint64>(maxSize, m_prefix.size() - m_pos);
        std::copy_n(m_prefix.constData() + m_pos, n, data);
        m_pos += n;
        return n;
    }
    return m_inner.Read(data, maxSize);
}

bool ReplayChannel::Write(const char *data, qint64 size)
{
    return m_inner.Write(data, size);
}

QString ReplayChannel::ErrorString() const
{
    return m_inner.ErrorString();
}

QString ReplayChannel::LocalAddress() const
{
    return m_inner.LocalAddress();
}

} // namespace pv::net
