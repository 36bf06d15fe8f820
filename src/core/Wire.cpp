/*
 * Moves lines, numbers and blocks over a Channel and converts stickers and identities to and from
 * their wire text. The read methods of WireReader share one buffer and position, and a fill may
 * fetch bytes beyond the element asked for, so a conversation must keep to one reader; a second
 * one would miss what the first holds. The write functions keep no state. On the text side,
 * StickerText builds the key=value lines, DropKeys filters them, and ParseReceivedNote reads them
 * back through StickerValues. IdentificationLine and DecodeIdentification form a similar pair for
 * names.
 */
#include "core/Wire.h"

#include "core/PackedStream.h"
#include "core/StickerLayout.h"
#include "core/Utils.h"

#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace pv::net {

namespace {

constexpr qint64 ReadChunkBytes = 64 * 1024;

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result; turning it into a QString is what runs the decoder, so
    // hasError() means something only after this line. Stateless makes a sequence cut off at the
    // end an error instead of the start of a next call.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Splits at CR, LF or CR LF; a final line end makes no extra empty line.
QList<QByteArray> splitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.append(text.mid(start, i - start));
            // Stepping over the LF makes CR LF one line end, so "a\r\n\r\nb\r\n" gives "a", "" and
            // "b".
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QByteArray keyOf(const QByteArray &line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? line : line.left(eq);
}

// Takes an optional sign and then digits only; blanks, or a sign alone, give nothing.
std::optional<int> parseDecimal(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    if (i >= text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Checked after each digit, so value never exceeds 2^31 before the next multiplication and
        // cannot overflow 64 bits. 2^31 itself must pass here because "-2147483648" is valid;
        // without the minus sign the range test below rejects it.
        if (value > qint64(1) << 31)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

} // namespace

// ---- Reading and writing -------------------------------------------------------

WireReader::WireReader(Channel &channel)
    : m_channel(channel)
{
}

// Drops the consumed bytes, then appends one read from the channel. This moves the unread bytes to
// the front and sets m_pos to 0, so offsets into the buffer taken before the call are no longer
// valid. A failed read counts as zero bytes, which leaves the unread ones in place.
bool WireReader::fill()
{
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + ReadChunkBytes);
    const qint64 got = m_channel.Read(m_buffer.data() + old, ReadChunkBytes);
    m_buffer.resize(old + std::max<qint64>(got, 0));
    return got > 0;
}

bool WireReader::ReadLine(QByteArray &line, qsizetype maxBytes)
{
    m_lineTooLong = false;
    qsizetype searched = m_pos;
    for (;;) {
        const qsizetype lf = m_buffer.indexOf('\n', searched);
        if (lf >= 0) {
            qsizetype end = lf;
            if (end > m_pos && m_buffer[end - 1] == '\r')
                --end;
            // The limit is needed here too, since a single fill can bring in an overlong line
            // together with its LF.
            if (end - m_pos > maxBytes) {
                m_lineTooLong = true;
                return false;
            }
            line = m_buffer.mid(m_pos, end - m_pos);
            m_pos = lf + 1;
            return true;
        }
        // The text plus a CR may be waiting for its LF.
        if (m_buffer.size() - m_pos > maxBytes + 1) {
            // With maxBytes at 16384, 16385 waiting bytes may still be a full line and its CR, but
            // 16386 cannot be.
            m_lineTooLong = true;
            return false;
        }
        const qsizetype pending = m_buffer.size() - m_pos;
        if (!fill())
            return false;
        // Resumes behind the bytes already searched, counted from the new m_pos because fill() has
        // moved them.
        searched = m_pos + pending;
    }
}

bool WireReader::ReadExact(char *data, qint64 size)
{
    // The lambda holds data by reference and advances it, so successive pieces land one after
    // another. The caller provides room for all size bytes.
    return ReadInto(size, [&data](const char *piece, qint64 n) {
        std::copy(piece, piece + n, data);
        data += n;
    });
}

// Bytes left over from an earlier read are used up before the channel is asked again. A piece
// points into m_buffer and is valid only during the sink call. On failure the sink may already
// have received part of the data; a size of zero succeeds without reading.
bool WireReader::ReadInto(qint64 size, const std::function<void(const char *, qint64)> &sink)
{
    while (size > 0) {
        if (m_pos >= m_buffer.size()) {
            m_buffer.clear();
            m_pos = 0;
            if (!fill())
                return false;
        }
        // Taking no more than size leaves the surplus in the buffer for the next element.
        const qint64 n = std::min<qint64>(size, m_buffer.size() - m_pos);
        sink(m_buffer.constData() + m_pos, n);
        m_pos += n;
        size -= n;
    }
    if (m_pos >= m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    }
    return true;
}

bool WireReader::ReadUInt32(quint32 &value)
{
    // Unsigned bytes keep values from 0x80 up from being sign-extended when widened. The bytes 00
    // 01 00 02 give 65538.
    unsigned char bytes[4];
    if (!ReadExact(reinterpret_cast<char *>(bytes), 4))
        return false;
    value = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
    return true;
}

QString WireReader::ErrorString() const
{
    if (m_lineTooLong)
        return QStringLiteral("The line received is too long.");
    return m_channel.ErrorString();
}

bool WriteLine(Channel &channel, const QByteArray &line)
{
    // Text and line end go out in one Write. The line must hold no line end of its own, or the
    // peer would read it as two.
    return channel.Write((line + "\r\n").constData(), line.size() + 2);
}

bool WriteUInt32(Channel &channel, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return channel.Write(bytes, 4);
}

bool WriteBlock(Channel &channel, const QByteArray &bytes)
{
    // An empty block is its zero count alone, with no Write of zero bytes.
    return WriteUInt32(channel, quint32(bytes.size())) && (bytes.isEmpty() || channel.Write(bytes.constData(), bytes.size()));
}

// ---- Names and texts -------------------------------------------------------------

QString AsciiUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

QByteArray AsciiUpper(const QByteArray &bytes)
{
    // UTF-8 passes through intact: the bytes of a multi-byte character all lie outside a..z.
    QByteArray out = bytes;
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return out;
}

QString Windows1252ToString(const QByteArray &bytes)
{
    // 0x80..0x9F; the undefined ones keep their own number (C1 controls).
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        *out++ = QChar(c >= 0x80 && c < 0xA0 ? high[c - 0x80] : char16_t(c));
    }
    return text;
}

QString WireText(const QByteArray &bytes)
{
    // Valid UTF-8 is what this program sends; a single-byte peer's accented
    // text almost never is (an accented letter followed by one or two of
    // 0x80..0xBF), so these bytes are taken as that peer's Windows-1252.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // As in isValidUtf8, this conversion has to come before hasError(). ConvertInitialBom keeps a
    // leading byte order mark as a character instead of dropping it.
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? Windows1252ToString(bytes) : text;
}

// The byte tests rely on the UTF-8 check before them: in valid UTF-8 an ASCII byte is never part
// of a longer character, and C2 always begins one. Names of dots only are refused because "." and
// ".." denote folders.
bool IsPlainName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > MaxNameBytes || !isValidUtf8(name))
        return false;
    bool onlyDots = true;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':')
            return false;
        // U+0080..U+009F, the C1 controls, are C2 80..C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0)
            return false;
        if (c != '.')
            onlyDots = false;
    }
    return !onlyDots;
}

bool IsPlainName(const QString &name)
{
    // The length limit applies to the encoded bytes, so 200 two-byte letters are already too many.
    return IsPlainName(name.toUtf8());
}

QByteArray IdentificationLine(const QString &computerName, const QString &userName)
{
    // Hexadecimal keeps the compressed bytes free of CR and LF, so they fit in one wire line.
    return BytesToHex(CompressText(computerName + QLatin1Char('\t') + userName)).toLatin1();
}

std::optional<Identity> DecodeIdentification(const QByteArray &line)
{
    // Undoes the steps of IdentificationLine in reverse order.
    const QString text = WireText(DecompressTextBytes(HexToBytes(QString::fromLatin1(line))));
    if (text.isEmpty())
        return std::nullopt;
    Identity identity;
    // The first TAB divides the names; any further one stays in the user name.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
        identity.UserName = AsciiUpper(text);
    } else {
        identity.ComputerName = AsciiUpper(text.left(tab));
        identity.UserName = AsciiUpper(text.mid(tab + 1));
    }
    return identity;
}

QString WireStickerID(const QString &localAddress, int colorIndex, TDateTime moment)
{
    QString address = localAddress;
    address.replace(QLatin1Char('.'), QLatin1Char('_'));
    // An IPv6 end (no IPv4 form) must still give a name the receiver takes.
    address.replace(QLatin1Char(':'), QLatin1Char('_'));
    // No separator stands between the colour index and the digits of the moment.
    return address + QLatin1Char('_') + QString::number(colorIndex)
           + FormatDateTime(QStringLiteral("ddmmyyhhnnss"), moment);
}

QByteArray StickerText(const OutgoingSticker &s, const QString &id)
{
    QByteArray out;
    const auto line = [&out](const char *key, const QString &value) {
        out += key;
        out += value.toUtf8();
        out += "\r\n";
    };
    const auto number = [&line](const char *key, qint64 value) { line(key, QString::number(value)); };

    QString note = s.Note;
    // The note must fit on one line, as a raw line break would start a new key. CR goes first so
    // that CR LF becomes a single "^^": "a\r\nb" is sent as "a^^b".
    note.remove(QLatin1Char('\r'));
    note.replace(QLatin1Char('\n'), QStringLiteral("^^"));

    line("FromUser=", s.FromUser);
    line("FromPC=", s.FromPC);
    line("Note=", note);
    const QString exact = NoteExactForm(s.Note, false);
    // Without this line ParseReceivedNote rebuilds the text from "Note", so an empty exact form
    // must not be written as an empty "NoteText=".
    if (!exact.isEmpty())
        line("NoteText=", exact);
    number("FormStatus=", s.FormStatus == 0 ? 1 : s.FormStatus);
    number("PosStatus=", s.PosStatus);
    number("VisibleStatus=", s.HideOnArrival ? 1 : 0);
    number("Left=", s.Left);
    number("Top=", s.Top);
    line("Created=", s.Created);
    number("ColorIndex=", s.ColorIndex);
    number("AlphaBlend=", s.AlphaBlend ? 1 : 0);
    if (s.AlarmEnabled) {
        line("AlarmEnabled=", QStringLiteral("1"));
        // Date and time travel as two whole numbers, which the receiver reads with the same
        // decimal parser as the other fields. It requires them whenever AlarmEnabled is "1".
        const TTimeStamp alarm = DateTimeToTimeStamp(s.AlarmTime);
        const TTimeStamp expired = DateTimeToTimeStamp(s.ExpiredTime);
        number("AlarmDate=", alarm.Date);
        number("AlarmTime=", alarm.Time);
        number("ExpiredDate=", expired.Date);
        number("ExpiredTime=", expired.Time);
        number("NoticeCount=", s.NoticeCount);
        number("ExpIndex=", s.ExpIndex);
        // The receiver has no separate play flag: it derives PlaySound from a non-empty SoundFile.
        if (s.PlaySound)
            line("SoundFile=", s.SoundFile);
        if (s.ScreenCenter)
            line("ScreenCenter=", QStringLiteral("1"));
        if (s.BlinkIcon)
            line("BlinkIcon=", QStringLiteral("1"));
    }
    line("ID=", id);
    return out;
}

StickerValues::StickerValues(const QByteArray &text)
{
    for (const QByteArray &line : splitLines(text)) {
        // Only the first "=" divides, so "Note=a=b" has the value "a=b". A line without one is
        // kept as a key with an empty value, which Has() finds.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            m_lines.append({line.toLower(), QByteArray()});
        else
            m_lines.append({line.left(eq).toLower(), line.mid(eq + 1)});
    }
}

QString StickerValues::Value(const QString &key) const
{
    // Keys were lowered when stored, so the wanted one is lowered the same way. Values are read as
    // plain UTF-8, without the Windows-1252 fallback of WireText. Has() is needed to tell a
    // missing key from an empty value.
    const QByteArray wanted = key.toUtf8().toLower();
    for (const auto &[k, v] : m_lines)
        if (k == wanted)
            return QString::fromUtf8(v);
    return QString();
}

bool StickerValues::Has(const QString &key) const
{
    const QByteArray wanted = key.toUtf8().toLower();
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const auto &p) { return p.first == wanted; });
}

std::optional<int> StickerValues::Number(const QString &key) const
{
    return parseDecimal(Value(key));
}

bool StickerValues::Flag(const QString &key) const
{
    return Value(key) == QLatin1String("1");
}

// Every line with a listed key goes, repeated ones included, so a line appended later for that key
// is the one StickerValues finds. A last line without a line end gains one.
QByteArray DropKeys(const QByteArray &text, const QStringList &keys)
{
    QList<QByteArray> dropped;
    for (const QString &key : keys)
        dropped.append(key.toUtf8().toLower());
    QByteArray out;
    out.reserve(text.size());
    for (const QByteArray &line : splitLines(text)) {
        if (dropped.contains(keyOf(line).toLower()))
            continue;
        out += line;
        out += "\r\n";
    }
    return out;
}

QString TrustLine(const ReceivedNote &note)
{
    // Tested first, because a verified sender outranks mere encryption.
    if (note.SenderVerified)
        return QStringLiteral("Verified: its key is pinned.");
    if (note.Encrypted)
        return QStringLiteral("Encrypted, accepted once: its key is not pinned.");
    return QStringLiteral("Its sender could not be verified (unencrypted).");
}

std::optional<ReceivedNote> ParseReceivedNote(const QByteArray &text,
                                              const std::function<bool(const QString &)> &soundFileUsable,
                                              const QString &fallbackSound)
{
    const StickerValues v(text);
    ReceivedNote n;
    // Fails on a missing key as on a malformed number, and then leaves the target unchanged.
    const auto need = [&v](const char *key, int &into) {
        const std::optional<int> value = v.Number(QLatin1String(key));
        if (!value)
            return false;
        into = *value;
        return true;
    };
    int alphaBlend = 0;
    if (!need("VisibleStatus", n.VisibleStatus) || !need("Left", n.Left) || !need("Top", n.Top)
        || !need("ColorIndex", n.ColorIndex) || !need("AlphaBlend", alphaBlend) || !need("PosStatus", n.PosStatus)
        || !need("FormStatus", n.FormStatus))
        return std::nullopt;
    // Any non-zero number switches this on, whereas the flags below need exactly "1".
    n.AlphaBlend = alphaBlend != 0;
    n.Note = v.Value(QStringLiteral("Note"));
    n.Text = v.Has(QStringLiteral("NoteText")) ? NoteFromExactForm(v.Value(QStringLiteral("NoteText")))
                                               : ExpandLineBreaks(n.Note);
    n.ID = v.Value(QStringLiteral("ID"));
    n.RemoteIP = v.Value(QStringLiteral("RemoteIP"));
    n.FromUser = v.Value(QStringLiteral("FromUser"));

    n.AlarmEnabled = v.Flag(QStringLiteral("AlarmEnabled"));
    // Alarm lines are looked at only under this flag. Without it they may be missing or malformed,
    // and the alarm fields keep their defaults.
    if (n.AlarmEnabled) {
        TTimeStamp alarm;
        TTimeStamp expired;
        int noticeCount = 0;
        if (!need("AlarmTime", alarm.Time) || !need("AlarmDate", alarm.Date) || !need("ExpiredTime", expired.Time)
            || !need("ExpiredDate", expired.Date) || !need("NoticeCount", noticeCount))
            return std::nullopt;
        if (!TryTimeStampToDateTime(alarm, &n.AlarmTime) || !TryTimeStampToDateTime(expired, &n.ExpiredTime))
            return std::nullopt;
        n.NoticeCount = quint16(noticeCount);
        n.ScreenCenter = v.Flag(QStringLiteral("ScreenCenter"));
        n.BlinkIcon = v.Flag(QStringLiteral("BlinkIcon"));
        const QString sound = v.Value(QStringLiteral("SoundFile"));
        n.PlaySound = !sound.isEmpty();
        // An empty soundFileUsable function counts as "not usable", so the fallback is taken and
        // the alarm still has PlaySound set.
        if (n.PlaySound)
            n.SoundFile = soundFileUsable && soundFileUsable(sound) ? sound : fallbackSound;
    }
    return n;
}

} // namespace pv::net
