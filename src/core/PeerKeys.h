#pragma once
// Keys of the computers this one exchanges notes with: the fingerprint and
// pairing code people compare, the pinned keys and their file, the decisions
// that follow from them, and the first step of a connection (the upgrade to
// TLS or the plain protocol). Plain code: the keys come in as the DER bytes
// of their SubjectPublicKeyInfo, however they were read.
//
// pinned.res (in the user data folder, beside sticker.ini) is UTF-8 text, one
// key a line, each ended by LF:
//     <fingerprint>|<computer name>|<host>
// fingerprint: the 52 base32 letters of the key's SHA-256, without blanks.
// computer name: as the peer names itself (upper-cased), empty when the key
// was pinned by sending; host: the address a note came from, or the host a
// note was sent to. "%", "|", CR and LF inside a name are written as %25,
// %7C, %0D and %0A.
#include "core/Wire.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace pv::net {

// ---- Fingerprints and the pairing code ---------------------------------------------

// The SHA-256 of a key's SubjectPublicKeyInfo (DER).
QByteArray KeyDigest(const QByteArray &spkiDer);
// A digest in base32 (RFC 4648 letters, no padding), 52 letters for SHA-256.
QString Base32(const QByteArray &bytes);
// The fingerprint as stored: Base32(KeyDigest(spki)).
QString KeyFingerprint(const QByteArray &spkiDer);
// A stored fingerprint as people read it: groups of four letters.
QString GroupedFingerprint(const QString &fingerprint);
// A stored fingerprint's form: 52 letters of the base32 alphabet.
bool IsFingerprint(const QString &text);

// The 8-digit code both sides of a first contact show: the first eight
// bytes of SHA-256 over the two keys' DER (the smaller first, so both sides
// agree), read as a big-endian number, its last eight decimal digits.
QString PairingCode(const QByteArray &spkiA, const QByteArray &spkiB);
// "48219073" as "4821 9073".
QString GroupedCode(const QString &code);

// ---- Pinned keys -------------------------------------------------------------------

struct PinnedKey
{
    QString Fingerprint;
    QString ComputerName; // upper-cased; empty for a key pinned by sending
    QString Host;         // address or host name; may be empty

    bool operator==(const PinnedKey &) const = default;
};
using PinnedKeys = QList<PinnedKey>;

inline const QString PinnedKeysFileName = QStringLiteral("pinned.res");
inline constexpr qint64 MaxPinnedKeysBytes = 4 * 1024 * 1024;

QByteArray PinnedKeysText(const PinnedKeys &keys);
// Reads what can be read: `damagedLines` counts the lines that could not.
PinnedKeys ParsePinnedKeys(const QByteArray &text, int *damagedLines = nullptr);

enum class PinsFile { Missing, Loaded, Damaged };
// Damaged: the file cannot be read, is too large or holds lines that do not
// parse (the readable lines are in `keys` all the same).
PinsFile ReadPinnedKeys(const QString &path, PinnedKeys &keys, QString *error = nullptr);
// Replaces the file in one step; an empty list removes it.
bool WritePinnedKeys(const QString &path, const PinnedKeys &keys, QString *error = nullptr);

// Pins `fingerprint` to a computer name and/or a host: an entry with the
// same key gets the name or host it lacked; otherwise a new entry.
void PinKey(PinnedKeys &keys, const QString &fingerprint, const QString &computerName, const QString &host);
// Removes every entry of that key.
void ForgetKey(PinnedKeys &keys, const QString &fingerprint);

// ---- Decisions ------------------------------------------------------------------

enum class KeyTrust {
    Trusted, // pinned to this peer
    New,     // nothing pinned for this peer: a first contact
    Changed, // this peer is pinned with another key
    OwnKey,  // the peer presents this computer's own key
};
struct KeyVerdict
{
    KeyTrust Trust = KeyTrust::New;
    QString PinnedFingerprint; // with Changed: the key pinned before
};

// The receiver: a key presented by a sender who calls itself `computerName`.
// The name decides (addresses change); a key pinned only to a host counts
// for a sender at that address that names no computer of its own pin.
KeyVerdict ReceiverKeyVerdict(const PinnedKeys &keys, const QString &ownFingerprint, const QString &computerName,
                              const QString &address, const QString &peerFingerprint);
// The sender: the key presented by `host` (compared with the entries' host
// and computer name, letter case ignored).
KeyVerdict SenderKeyVerdict(const PinnedKeys &keys, const QString &ownFingerprint, const QString &host,
                            const QString &peerFingerprint);
// Whether `host` has a pinned key (so it never gets a plain note).
bool HostIsPinned(const PinnedKeys &keys, const QString &host);
// Whether a plain connection from `address` naming itself `computerName` may
// be served: the setting is on and neither belongs to a pinned computer.
bool PlainSenderAllowed(const PinnedKeys &keys, bool exchangeUnencrypted, const QString &computerName,
                        const QString &address);
// Whether a sender whose upgrade was refused may send in the plain protocol.
bool PlainFallbackAllowed(const PinnedKeys &keys, bool exchangeUnencrypted, const QString &host);

// ---- The first step of a connection ------------------------------------------------

// The sender's first line, and the receiver's answer when it can upgrade.
inline const QByteArray CommandStartTls = QByteArrayLiteral("STARTTLS!");

struct Opening
{
    enum Kind {
        StartTls, // "STARTTLS!" and nothing after it: answer, then the handshake
        Plain,    // anything else: the plain protocol, from `Replay` on
        Failed,   // the channel failed (or the line was too long) first
    };
    Kind Is = Failed;
    // Plain: the bytes read so far, to be read again by the plain receiver.
    QByteArray Replay;
};
// Reads the first line of a connection. A "STARTTLS!" followed at once by
// more bytes (a peer that does not wait for the answer) reads as Plain, so
// the plain receiver answers it as any unknown identification.
Opening ReadOpening(Channel &channel);

// A channel that gives `prefix` first, then what `inner` gives.
class ReplayChannel : public Channel
{
public:
    ReplayChannel(Channel &inner, QByteArray prefix);
    qint64 Read(char *data, qint64 maxSize) override;
    bool Write(const char *data, qint64 size) override;
    QString ErrorString() const override;
    QString LocalAddress() const override;

private:
    Channel &m_inner;
    QByteArray m_prefix;
    qsizetype m_pos = 0;
};

} // namespace pv::net
