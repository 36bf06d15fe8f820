// Fingerprints, the pairing code, the pinned-key file, the key decisions and
// the first step of a connection.
#include "core/PeerKeys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pv::net;

namespace {

// A channel fed from a fixed input in pieces of a given size.
class Input : public Channel
{
public:
    // The piece size must be at least 1: with 0, Read would hand out no bytes and never advance,
    // and a caller looping until the end would not finish.
    Input(QByteArray bytes, qint64 piece) : m_bytes(std::move(bytes)), m_piece(piece) {}
    qint64 Read(char *data, qint64 maxSize) override
    {
        // The end of the input is reported as -1 and not as 0, from the first call on when the
        // input is empty. That is how the empty case of the opening test plays a peer that closed
        // without sending.
        if (m_pos >= m_bytes.size())
            return -1;
        // The smallest of the caller's buffer, the piece size and what is left. The 11 bytes of
        // "STARTTLS!\r\n" in pieces of 3 come as 3, 3, 3 and 2, then -1. The cast gives the list a
        // single type, which std::min needs.
        const qint64 n = std::min({maxSize, m_piece, qint64(m_bytes.size() - m_pos)});
        std::copy_n(m_bytes.constData() + m_pos, n, data);
        m_pos += n;
        return n;
    }
    bool Write(const char *, qint64) override { return true; }
    QString ErrorString() const override { return QStringLiteral("closed"); }

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
    qint64 m_piece;
};

QString fp(char letter)
{
    // Made up but well formed: 52 characters is the length the fingerprint test below expects, and
    // a capital letter keeps it readable by the pinned-key parser. Different letters stand for
    // different keys.
    return QString(52, QLatin1Char(letter));
}

} // namespace

TEST(PeerKeys, Base32FollowsRfc4648WithoutPadding)
{
    EXPECT_EQ(Base32(""), QString());
    // One byte is 8 bits, cut into groups of five: 01100 is M, and the remaining 110 filled up
    // with zeros is 11000, Y. Padding would have added six equals signs.
    EXPECT_EQ(Base32("f"), QStringLiteral("MY"));
    EXPECT_EQ(Base32("foobar"), QStringLiteral("MZXW6YTBOI"));
    const QString fingerprint = KeyFingerprint("some key");
    EXPECT_EQ(fingerprint.size(), 52);
    EXPECT_TRUE(IsFingerprint(fingerprint));
    const QString grouped = GroupedFingerprint(fingerprint);
    // 52 characters in groups of four make 13 groups. Taking the blanks out must give back the
    // same fingerprint, so grouping is for display and loses nothing.
    EXPECT_EQ(grouped.split(QLatin1Char(' ')).size(), 13);
    EXPECT_EQ(QString(grouped).remove(QLatin1Char(' ')), fingerprint);
    EXPECT_FALSE(IsFingerprint(fingerprint.toLower()));
    // Replacing the last character keeps the length at 52, so the refusal can come only from the
    // digit 1, which the Base32 alphabet lacks.
    EXPECT_FALSE(IsFingerprint(fingerprint.left(51) + QLatin1Char('1')));
}

TEST(PeerKeys, PairingCodeIsTheSameFromBothSidesAndEightDigits)
{
    const QByteArray a = "first key", b = "second key";
    const QString code = PairingCode(a, b);
    // Each computer passes its own key first, so the code must not depend on the order of the
    // arguments; otherwise the two screens would show different digits for one pairing.
    EXPECT_EQ(code, PairingCode(b, a));
    ASSERT_EQ(code.size(), 8);
    for (const QChar c : code)
        EXPECT_TRUE(c.isDigit());
    EXPECT_NE(code, PairingCode(a, "third key"));
    EXPECT_EQ(GroupedCode(QStringLiteral("48219073")), QStringLiteral("4821 9073"));
}

TEST(PeerKeys, FileKeepsNamesWithSeparatorsAndSkipsDamagedLines)
{
    // The first name holds the field separator, the escape sign and a line feed, which would each
    // break a line-based file if written raw. The other two entries leave out the name or the
    // host, and a pin with just one of them is valid.
    const PinnedKeys keys{{fp('A'), QStringLiteral("PC|ONE%\nX"), QStringLiteral("127.0.0.2")},
                          {fp('B'), QString(), QStringLiteral("bob-pc")},
                          {fp('C'), QStringLiteral("CAFÉ"), QString()}};
    EXPECT_EQ(ParsePinnedKeys(PinnedKeysText(keys)), keys);

    int damaged = -1;
    // Four lines are damaged: a bad fingerprint, an escape that is not hexadecimal, a missing
    // separator, and an entry with neither name nor host. The blank line at the end is skipped
    // without being counted, hence 4 and not 5.
    const QByteArray text = PinnedKeysText(keys) + "not a fingerprint|A|B\n" + fp('D').toLatin1() + "|%ZZ|x\n"
                            + fp('E').toLatin1() + "|only two\n" + fp('F').toLatin1() + "||\n\r\n";
    EXPECT_EQ(ParsePinnedKeys(text, &damaged), keys);
    EXPECT_EQ(damaged, 4);

    QTemporaryDir dir;
    const QString path = dir.filePath(PinnedKeysFileName);
    PinnedKeys read;
    EXPECT_EQ(ReadPinnedKeys(path, read), PinsFile::Missing);
    ASSERT_TRUE(WritePinnedKeys(path, keys));
    EXPECT_EQ(ReadPinnedKeys(path, read), PinsFile::Loaded);
    EXPECT_EQ(read, keys);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("garbage\n");
    }
    QString error;
    // Damaged is reported apart from Missing and Loaded, and the list is filled all the same, so a
    // caller can both warn and go on using the keys that were readable.
    EXPECT_EQ(ReadPinnedKeys(path, read, &error), PinsFile::Damaged);
    EXPECT_EQ(read, keys) << "the readable lines are kept";
    EXPECT_FALSE(error.isEmpty());
    // Writing an empty list removes the file, so the next read would answer Missing and not Loaded
    // with nothing in it.
    ASSERT_TRUE(WritePinnedKeys(path, {}));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(PeerKeys, PinningFillsInWhatTheEntryLackedAndForgettingRemovesTheKey)
{
    PinnedKeys keys;
    PinKey(keys, fp('A'), QString(), QStringLiteral("127.0.0.3"));
    // Same key and same address: the entry without a name gets one and the list stays at one
    // entry. The next call changes the address, which makes a second entry, and ForgetKey then
    // removes both because it goes by the fingerprint alone.
    PinKey(keys, fp('A'), QStringLiteral("BOB-PC"), QStringLiteral("127.0.0.3"));
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].ComputerName, QStringLiteral("BOB-PC"));
    PinKey(keys, fp('A'), QStringLiteral("BOB-PC"), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(keys.size(), 2) << "a second address of the same computer";
    PinKey(keys, fp('B'), QStringLiteral("ANN-PC"), QStringLiteral("127.0.0.4"));
    ForgetKey(keys, fp('A'));
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].Fingerprint, fp('B'));

    // The key to forget named by an entry of the list itself (the fuzzer
    // found this): the removal overwrote it and the wrong keys went.
    keys.clear();
    PinKey(keys, fp('A'), QStringLiteral("BOB-PC"), QStringLiteral("127.0.0.3"));
    PinKey(keys, fp('B'), QStringLiteral("ANN-PC"), QStringLiteral("127.0.0.4"));
    PinKey(keys, fp('A'), QStringLiteral("BOB-PC"), QStringLiteral("10.0.0.9"));
    PinKey(keys, fp('C'), QStringLiteral("EVE-PC"), QStringLiteral("127.0.0.5"));
    // The list is A, B, A, C. Removing the first A moves B into the slot the argument may refer
    // to; comparing with that slot afterwards would drop B and keep the second A. The expected
    // rest is B, C in their old order.
    ForgetKey(keys, keys.first().Fingerprint);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0].Fingerprint, fp('B'));
    EXPECT_EQ(keys[1].Fingerprint, fp('C'));
}

TEST(PeerKeys, DecisionsTable)
{
    const PinnedKeys keys{{fp('A'), QStringLiteral("BOB-PC"), QStringLiteral("127.0.0.3")},
                          {fp('B'), QString(), QStringLiteral("ann-pc")}};
    const QString own = fp('O');
    struct Case
    {
        const char *what;
        KeyVerdict verdict;
        KeyTrust trust;
        // Filled for KeyTrust::Changed alone: the fingerprint that was pinned before, to be shown
        // beside the new one. In the other verdicts it stays empty.
        QString pinned;
    };
    // The verdicts are computed while this table is built. Names and hosts match in any letter
    // case. For a receiver an address counts only against a pin that has no name, so EVE at
    // BOB-PC's address is new, not changed. The own key wins over a pin: BOB-PC showing it is
    // OwnKey.
    const Case cases[] = {
        {"receiver: pinned name, same key", ReceiverKeyVerdict(keys, own, "BOB-PC", "10.1.1.1", fp('A')),
         KeyTrust::Trusted, {}},
        {"receiver: pinned name, other key", ReceiverKeyVerdict(keys, own, "bob-pc", "127.0.0.3", fp('C')),
         KeyTrust::Changed, fp('A')},
        {"receiver: new name at a pinned address is new", ReceiverKeyVerdict(keys, own, "EVE", "127.0.0.3", fp('C')),
         KeyTrust::New, {}},
        {"receiver: own key", ReceiverKeyVerdict(keys, own, "BOB-PC", "127.0.0.3", own), KeyTrust::OwnKey, {}},
        {"receiver: host-only pin by address", ReceiverKeyVerdict(keys, own, "X", "ANN-PC", fp('C')),
         KeyTrust::Changed, fp('B')},
        {"sender: pinned host", SenderKeyVerdict(keys, own, "127.0.0.3", fp('A')), KeyTrust::Trusted, {}},
        {"sender: pinned computer name as host", SenderKeyVerdict(keys, own, "Bob-PC", fp('A')), KeyTrust::Trusted,
         {}},
        {"sender: stand-in at a pinned host", SenderKeyVerdict(keys, own, "Ann-PC", fp('C')), KeyTrust::Changed,
         fp('B')},
        {"sender: new host", SenderKeyVerdict(keys, own, "127.0.0.9", fp('C')), KeyTrust::New, {}},
        {"sender: own key", SenderKeyVerdict(keys, own, "127.0.0.9", own), KeyTrust::OwnKey, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.verdict.Trust, c.trust) << c.what;
        EXPECT_EQ(c.verdict.PinnedFingerprint, c.pinned) << c.what;
    }

    EXPECT_TRUE(PlainSenderAllowed(keys, true, "EVE", "127.0.0.9"));
    EXPECT_FALSE(PlainSenderAllowed(keys, false, "EVE", "127.0.0.9"));
    EXPECT_FALSE(PlainSenderAllowed(keys, true, "BOB-PC", "127.0.0.9")) << "pinned name";
    // Stricter than ReceiverKeyVerdict, which calls the same name and address new: without a key
    // to compare, a pinned address is enough to refuse the plain protocol.
    EXPECT_FALSE(PlainSenderAllowed(keys, true, "EVE", "127.0.0.3")) << "pinned address";
    EXPECT_TRUE(PlainFallbackAllowed(keys, true, "127.0.0.9"));
    EXPECT_FALSE(PlainFallbackAllowed(keys, false, "127.0.0.9"));
    EXPECT_FALSE(PlainFallbackAllowed(keys, true, "127.0.0.3"));
    EXPECT_FALSE(PlainFallbackAllowed(keys, true, "ANN-PC"));
}

TEST(PeerKeys, OpeningTellsTheUpgradeFromThePlainProtocol)
{
    const QByteArray ident = "0A1B2C\r\nSHOWSTICKER!\r\n";
    struct Case
    {
        QByteArray input;
        Opening::Kind kind;
    };
    // Just the exact capital line with its line feed asks for the upgrade; the carriage return may
    // be missing. Whatever else has at least one byte counts as plain, even 20000 bytes without a
    // line end, and an empty input is the one failure.
    const Case cases[] = {
        {"STARTTLS!\r\n", Opening::StartTls},
        {"STARTTLS!\n", Opening::StartTls},
        {ident, Opening::Plain},
        {"starttls!\r\n", Opening::Plain},
        {"STARTTLS!", Opening::Plain}, // closed before the line end
        {"", Opening::Failed},
        {QByteArray(20000, 'A'), Opening::Plain},
    };
    for (const Case &c : cases) {
        // Pieces of 1 and 3 spread the line over several reads, and the large piece delivers it at
        // once. The answer must not depend on how the network cuts the bytes.
        for (const qint64 piece : {qint64(1), qint64(3), qint64(1 << 20)}) {
            Input in(c.input, piece);
            const Opening opening = ReadOpening(in);
            EXPECT_EQ(opening.Is, c.kind) << c.input.left(40).constData() << " in pieces of " << piece;
            if (opening.Is != Opening::Plain)
                continue;
            // The plain receiver reads every byte again, then the rest.
            ReplayChannel replay(in, opening.Replay);
            QByteArray all;
            // Smaller than the replayed bytes of the longer inputs, so ReplayChannel has to hand
            // them out over several reads and then pass on to the channel without losing or
            // repeating a byte.
            char buffer[7];
            for (qint64 n; (n = replay.Read(buffer, sizeof buffer)) > 0;)
                all.append(buffer, n);
            EXPECT_EQ(all, c.input);
        }
    }
    // A peer that did not wait for the answer: what came with the line is
    // not taken for a handshake (what comes later fails as one).
    Input eager("STARTTLS!\r\nmore", 1 << 20);
    EXPECT_EQ(ReadOpening(eager).Is, Opening::Plain);
}
