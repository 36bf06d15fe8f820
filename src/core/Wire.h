#pragma once
// The sticker transfer wire format, shared by the sender and the receiver.
//
//   line          text, CR LF. Read up to LF; one CR in front of it is
//                 dropped. At most MaxLineBytes of text; a longer line ends
//                 the conversation.
//   32-bit number four bytes, big-endian.
//   block         a 32-bit byte count N, then exactly N bytes.
//
// Texts are written as UTF-8. Texts read (the identification, the ID, the
// sticker text, file names) are UTF-8 when their bytes are valid UTF-8 and
// Windows-1252 otherwise, the single-byte text of peers on Western systems
// (WireText). Everything here reads and
// writes through a pv::net::Channel, a small blocking byte pipe that a socket
// or a test's in-memory pair implements; nothing here needs a window or an
// event loop, and all of it may run on any thread.
#include "core/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pv::net {

// ---- Limits ------------------------------------------------------------------

inline constexpr qsizetype MaxLineBytes = 16384;
// Largest sticker block and largest sticker text accepted: room for a note
// the note store keeps whole (1 MiB a value, in its line form and its exact
// form) and the other, short lines. The receiver also checks the note itself
// against the store's bound.
inline constexpr qint64 MaxStickerTextBytes = 2304 * 1024;
inline constexpr qint64 MaxStickerBlockBytes = MaxStickerTextBytes + 64 * 1024;
// Longest file name (and sticker ID) in UTF-8 bytes.
inline constexpr qsizetype MaxNameBytes = 255;
// Extension of a received sticker file.
inline const QString ReceivedFileExtension = QStringLiteral(".pvn");

// ---- Replies and commands ------------------------------------------------------

inline const QByteArray ReplyOK = QByteArrayLiteral("OK!");
inline const QByteArray ReplyNO = QByteArrayLiteral("NO!");
inline const QByteArray ReplyError = QByteArrayLiteral("ERROR!");
inline const QByteArray ReplyUnknownCommand = QByteArrayLiteral("UNKNOWNCOMMAND!");
inline const QByteArray CommandShowSticker = QByteArrayLiteral("SHOWSTICKER!");
inline const QByteArray CommandAttachments = QByteArrayLiteral("ATTACHMENTS!");
inline const QByteArray CommandFile = QByteArrayLiteral("FILE!");
inline const QByteArray CommandNoFiles = QByteArrayLiteral("NOFILES!");

// ---- Channel -------------------------------------------------------------------

// A blocking, ordered byte pipe to the peer.
class Channel
{
public:
    virtual ~Channel() = default;
    // Waits for bytes and returns how many were put into `data` (1..maxSize),
    // or -1 when the peer closed, the wait timed out or an error occurred.
    virtual qint64 Read(char *data, qint64 maxSize) = 0;
    // Hands all bytes to the peer; false on an error or a time-out.
    virtual bool Write(const char *data, qint64 size) = 0;
    // The reason of the last failure, in words for the user.
    virtual QString ErrorString() const = 0;
    // This end's IPv4 address in dotted form; empty when unknown.
    virtual QString LocalAddress() const { return QString(); }
};

// Buffered reading of the wire elements from a channel.
class WireReader
{
public:
    explicit WireReader(Channel &channel);

    // One line without its line end. False when the channel fails or the line
    // is longer than `maxBytes` (the conversation cannot go on after either).
    bool ReadLine(QByteArray &line, qsizetype maxBytes = MaxLineBytes);
    bool ReadUInt32(quint32 &value);
    // Exactly `size` bytes.
    bool ReadExact(char *data, qint64 size);
    // Exactly `size` bytes, handed to `sink` in pieces as they arrive, so a
    // large count is never allocated at once.
    bool ReadInto(qint64 size, const std::function<void(const char *data, qint64 size)> &sink);

    // Set by a failed read: the line was too long (else the channel failed).
    bool LineTooLong() const { return m_lineTooLong; }
    QString ErrorString() const;

private:
    bool fill();

    Channel &m_channel;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_lineTooLong = false;
};

bool WriteLine(Channel &channel, const QByteArray &line);
bool WriteUInt32(Channel &channel, quint32 value);
bool WriteBlock(Channel &channel, const QByteArray &bytes);

// ---- Names and texts -------------------------------------------------------------

// Upper-cases the ASCII letters a..z only.
QString AsciiUpper(const QString &text);
QByteArray AsciiUpper(const QByteArray &bytes);

// A text read from the wire: its bytes as UTF-8 when they are valid UTF-8,
// else as Windows-1252. The five bytes Windows-1252 leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) read as the C1 control characters of the same
// number, as Windows itself reads them, so nothing is lost and a name
// holding one is refused as one holding a control character.
QString WireText(const QByteArray &bytes);
// Windows-1252 only (every byte is one character).
QString Windows1252ToString(const QByteArray &bytes);

// A name the receiver accepts for a sticker ID or an attachment: valid UTF-8,
// not empty, at most MaxNameBytes, no "\", "/", ":", NUL or other control
// character (C0, DEL or C1), and not made of dots only. Such a name always
// stays inside the folder it is put in.
bool IsPlainName(const QByteArray &name);
bool IsPlainName(const QString &name);

// Identification line: computer name, TAB, user name, as compressed text in
// upper-case hexadecimal.
QByteArray IdentificationLine(const QString &computerName, const QString &userName);
struct Identity
{
    QString ComputerName; // upper-cased, empty without a TAB
    QString UserName;     // upper-cased
};
// Decodes an identification line (its text read as WireText); nothing when
// it does not decode to a text.
std::optional<Identity> DecodeIdentification(const QByteArray &line);

// The ID a sticker carries on the receiving computer: the sender's address
// with "_" for ".", "_", ColorIndex and the moment as "ddmmyyhhnnss".
QString WireStickerID(const QString &localAddress, int colorIndex, TDateTime moment);

// What the sender sends of one sticker.
struct OutgoingSticker
{
    QString FromUser; // the sender's user name
    QString FromPC;   // the sender's computer name
    QString Note;     // the note text with its real line breaks
    int FormStatus = 1;
    int PosStatus = 1;
    bool HideOnArrival = false;
    int Left = 0; // for a slid sticker, the left edge before sliding
    int Top = 0;
    QString Created;
    int ColorIndex = 0;
    bool AlphaBlend = false;
    bool AlarmEnabled = false;
    TDateTime AlarmTime = 0;
    TDateTime ExpiredTime = 0;
    int NoticeCount = 0;
    int ExpIndex = 0;
    bool PlaySound = false;
    QString SoundFile;
    bool ScreenCenter = false;
    bool BlinkIcon = false;
    // The sticker's attachment folder (may be missing) and whether its list
    // of attachments is not empty.
    QString AttachmentFolder;
    bool HasAttachments = false;
};

// The sticker text: key=value lines, each ended by CR LF, in the fixed order.
// A note whose line form cannot give it back (NoteExactForm) carries a
// "NoteText=" line with its exact form right after "Note=".
QByteArray StickerText(const OutgoingSticker &sticker, const QString &id);

// Key=value access to a sticker text: lines split at CR, LF or CR LF, keys
// compared without regard to case, the first line of a key counts, a key
// that is missing reads as empty.
class StickerValues
{
public:
    explicit StickerValues(const QByteArray &text);
    QString Value(const QString &key) const;
    bool Has(const QString &key) const;
    // The value read as a decimal 32-bit integer.
    std::optional<int> Number(const QString &key) const;
    // True exactly when the value is "1".
    bool Flag(const QString &key) const;

private:
    QList<QPair<QByteArray, QByteArray>> m_lines;
};

// The lines of `text` (split at CR, LF or CR LF) without those whose key is
// one of `keys` (any letter case), joined again with CR LF after each line.
QByteArray DropKeys(const QByteArray &text, const QStringList &keys);

// What the user-interface side makes of a stored sticker text.
struct ReceivedNote
{
    QString Note; // stored form, "^^" for line breaks
    // The text itself: from "NoteText" when it was sent, else Note with its
    // line breaks.
    QString Text;
    int FormStatus = 1;
    int PosStatus = 1;
    int VisibleStatus = 0;
    int Left = 0;
    int Top = 0;
    int ColorIndex = 0;
    QString ID;
    bool AlphaBlend = false;
    bool AlarmEnabled = false;
    TDateTime AlarmTime = 0;
    TDateTime ExpiredTime = 0;
    quint16 NoticeCount = 0;
    bool PlaySound = false;
    QString SoundFile;
    bool ScreenCenter = false;
    bool BlinkIcon = false;
    QString RemoteIP;
    QString FromUser; // as sent, without "From "
    // Set by the server, not read from the text: the note came through an
    // encrypted connection, and the sender's key is pinned (verified).
    bool Encrypted = false;
    bool SenderVerified = false;
};
// How far the note's sender could be checked, in one line for the user: its
// key pinned, encrypted with a key accepted once, or plain.
QString TrustLine(const ReceivedNote &note);

// Nothing when a number is missing or malformed or an alarm time is out of
// range. `soundFileUsable` says whether a sent sound path can be played
// here; otherwise `fallbackSound` is used.
std::optional<ReceivedNote> ParseReceivedNote(const QByteArray &text,
                                              const std::function<bool(const QString &)> &soundFileUsable,
                                              const QString &fallbackSound);

} // namespace pv::net
