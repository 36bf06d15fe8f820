// The wire codec and both sides of the transfer over in-memory channels.
#include "support/FileSizeLimit.h"
#include "support/MemoryChannel.h"

#include "core/PackedStream.h"
#include "core/Protocol.h"
#include "core/StickerLayout.h"
#include "core/Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <thread>

// GoogleTest finds PrintTo through the namespace of the argument's type, so these two overloads
// stand outside the namespaces below. Without them a failed comparison would not show the text in
// readable form.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}

using namespace pv::net;
using namespace pv::net::test;

namespace {

TDateTime Moment(int y, int mo, int d, int h, int mi, int s)
{
    // Whole seconds, with no milliseconds. The wire ID ends in seconds and the file times on the
    // wire are coarser still, so the exact comparisons below depend on it.
    return EncodeDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

QByteArray Ident(const QString &computer = QStringLiteral("desk"), const QString &user = QStringLiteral("ann"))
{
    // The line comes without its line end, so callers wrap it in Line(). The receiver reports the
    // default names in capitals, as DESK and ANN.
    return IdentificationLine(computer, user);
}

QByteArray PlainStickerText(const QByteArray &extra = QByteArray())
{
    // The extra lines go in before the ID line and must bring their own line ends, or they would
    // run into "ID=". The created value is deliberately no date: notes with it are still accepted.
    return "FromUser=ann\r\nFromPC=desk\r\nNote=hello^^there\r\nFormStatus=1\r\nPosStatus=1\r\n"
           "VisibleStatus=0\r\nLeft=10\r\nTop=20\r\nCreated=x\r\nColorIndex=3\r\nAlphaBlend=1\r\n"
           + extra + "ID=10_0_0_9_3150620081530\r\n";
}

// The sender's bytes up to and including the sticker block.
QByteArray Opening(const QByteArray &id = "10_0_0_9_3150620081530", const QByteArray &text = PlainStickerText())
{
    // The receiver answers four times to this: to the identification, the command, the ID and the
    // block. That is why the expected replies of a stored sticker start with four "OK!".
    return Line(Ident()) + Line("SHOWSTICKER!") + Line(id) + Block(pv::PackBytes(text));
}

QByteArray OfferedFile(const QByteArray &name, const QByteArray &bytes, quint32 dosTime = 0x50CF6000)
{
    // Five steps with one reply to each: the command, the size, the name, the time and the bytes.
    // The size is sent twice, once announced and once as the block's own count, and the receiver
    // insists that both agree.
    return Line("FILE!") + U32(quint32(bytes.size())) + Line(name) + U32(dosTime) + Block(bytes);
}

QByteArray Replies(std::initializer_list<const char *> replies)
{
    // Each reply is one line of the wire, so a whole conversation can be compared as a single byte
    // string, and a missing or an extra reply shows up as a difference.
    QByteArray out;
    for (const char *reply : replies)
        out += Line(reply);
    return out;
}

// A receiver on a script, storing into a private folder.
class Receiver : public ::testing::Test
{
protected:
    // The hooks stand for the program around the receiver. They capture the fixture and read its
    // members when called, so a test can change refuse, claimAs, settings or handOverResult after
    // this and the next run sees it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        hooks.Folder = dir.path() + QLatin1Char('/');
        hooks.PeerAddress = QStringLiteral("10.0.0.9");
        hooks.Admit = [this](const Identity &who, const QString &address) -> std::optional<ReceiverSettings> {
            // Noted before the refusal is decided, so a refused sender is listed too and the tests
            // can count how often the receiver asked.
            asked.append(who.ComputerName + QLatin1Char('|') + who.UserName + QLatin1Char('|') + address);
            if (refuse)
                return std::nullopt;
            return settings;
        };
        // Returning another ID than the one asked for plays a program that already has a sticker
        // of that name. The receiver must then use the returned ID for the files and the text, and
        // release that one.
        hooks.ClaimID = [this](const QString &id) {
            claimed.append(id);
            return claimAs.isEmpty() ? id : claimAs;
        };
        hooks.ReleaseID = [this](const QString &id) { released.append(id); };
        // The hook takes over the sticker file: it reads and deletes it even when it is going to
        // return false. What a test still finds in the folder afterwards was therefore left by the
        // receiver.
        hooks.HandOver = [this](const QString &path) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            handedOver.append(file.readAll());
            file.close();
            QFile::remove(path);
            return handOverResult;
        };
        settings.AllowAttachments = true;
        settings.FilesCount = 10;
        // Counted in units of 1024 bytes, so attachments of up to 1 KiB pass unless a test raises
        // it.
        settings.MaxFileSize = 1;
    }

    // Pieces of 7 bytes cut lines, numbers and blocks at odd places. The statistics and the unread
    // count are replaced by each run, but asked, claimed, released and handedOver keep growing, so
    // tests that run several conversations clear what they compare.
    QByteArray run(const QByteArray &input, qint64 piece = 7)
    {
        ScriptChannel channel(input, piece);
        stats = RunReceiver(channel, hooks);
        unread = channel.Unread();
        return channel.written;
    }

    QStringList folderEntries(const QString &sub = QString()) const
    {
        // Hidden entries and folders are listed as well, so a leftover staging folder or a partial
        // file cannot escape the checks for an empty folder.
        return QDir(dir.path() + QLatin1Char('/') + sub)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
    ReceiverHooks hooks;
    ReceiverSettings settings;
    bool refuse = false;
    bool handOverResult = true;
    QString claimAs;
    QStringList asked, claimed, released;
    QList<QByteArray> handedOver;
    ReceiverStats stats;
    qint64 unread = 0;
};

} // namespace

// ---- Codec ---------------------------------------------------------------------

TEST(WireCodec, LinesSplitAtLineFeedDroppingOneCarriageReturn)
{
    // Single bytes put a read boundary between each CR and LF. "c\r\r\n" keeps its first carriage
    // return, since just the one before the line feed belongs to the line end, and "\r\n" alone is
    // an empty line, not the end.
    ScriptChannel channel("a\r\nb\nc\r\r\n\r\nrest", 1);
    WireReader reader(channel);
    QByteArray line;
    QList<QByteArray> lines;
    while (reader.ReadLine(line))
        lines.append(line);
    EXPECT_EQ(lines, (QList<QByteArray>{"a", "b", "c\r", ""}));
    EXPECT_FALSE(reader.LineTooLong()); // "rest" has no line end: the channel ended
}

TEST(WireCodec, LineLimitIsSixteenThousandThreeHundredEightyFourBytes)
{
    // The limit counts the line without its end: MaxLineBytes characters plus CR LF pass, and one
    // character more fails. LineTooLong tells that failure from a channel that simply ended.
    const QByteArray longest(MaxLineBytes, 'x');
    for (const qint64 piece : {qint64(1000), qint64(1 << 20)}) {
        ScriptChannel ok(Line(longest) + Line(longest + 'y'), piece);
        WireReader reader(ok);
        QByteArray line;
        ASSERT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(line.size(), MaxLineBytes);
        EXPECT_FALSE(reader.ReadLine(line));
        EXPECT_TRUE(reader.LineTooLong());
    }
    // An endless line without LF is refused once it passes the limit, not at the end.
    ScriptChannel endless(QByteArray(10 * MaxLineBytes, 'z'), 4096);
    WireReader reader(endless);
    QByteArray line;
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(reader.LineTooLong());
    // The input is 40 pieces of 4096 bytes and the limit is passed in the fifth. Asking for half
    // of it to be unread leaves room for buffering, yet fails if the reader collects everything
    // first.
    EXPECT_GT(endless.Unread(), 5 * MaxLineBytes);
}

TEST(WireCodec, NumbersAndBlocksAreBigEndian)
{
    ScriptChannel out("");
    ASSERT_TRUE(WriteUInt32(out, 0x01020304));
    ASSERT_TRUE(WriteBlock(out, "ab"));
    ASSERT_TRUE(WriteLine(out, "OK!"));
    // The length is given because the bytes contain zeros, at which a plain literal would end: 4
    // for the number, 4 for the count, 2 for "ab" and 5 for "OK!" with its line end make 15. The
    // literal is split since "\x02ab" would be read as one hex escape.
    EXPECT_EQ(out.written, QByteArray("\x01\x02\x03\x04\x00\x00\x00\x02" "abOK!\r\n", 15));

    // With pieces of 3 the four bytes of the number arrive in two reads, so ReadUInt32 has to put
    // them together.
    ScriptChannel in(out.written, 3);
    WireReader reader(in);
    quint32 value = 0;
    ASSERT_TRUE(reader.ReadUInt32(value));
    EXPECT_EQ(value, 0x01020304u);
}

TEST(WireCodec, IdentificationLineIsUpperCaseHexOfCompressedText)
{
    const QByteArray line = IdentificationLine(QStringLiteral("desk"), QStringLiteral("ann"));
    EXPECT_EQ(line, BytesToHex(CompressText(QStringLiteral("desk\tann"))).toLatin1());
    EXPECT_EQ(line, line.toUpper());

    struct Case
    {
        const char *name;
        QByteArray line;
        std::optional<std::pair<QString, QString>> expected;
    };
    // Built by hand, as IdentificationLine puts a TAB between its two parts and so cannot produce
    // a text without one.
    const QByteArray noTab = IdentificationLine(QString(), QString()).isEmpty()
                                 ? QByteArray()
                                 : BytesToHex(CompressText(QStringLiteral("solo"))).toLatin1();
    // Decoding is lenient about the digits, in either letter case and with a stray last one, but
    // strict about the content: "414243" is valid hexadecimal for "ABC" and still refused because
    // that is no compressed stream. Capitals are made from ASCII letters alone, so an accented
    // letter keeps its case.
    const QList<Case> cases = {
        {"decoded and upper-cased", line, std::pair{QStringLiteral("DESK"), QStringLiteral("ANN")}},
        {"lower-case digits", line.toLower(), std::pair{QStringLiteral("DESK"), QStringLiteral("ANN")}},
        {"odd last digit dropped", line + "7", std::pair{QStringLiteral("DESK"), QStringLiteral("ANN")}},
        {"only ASCII letters upper-cased",
         IdentificationLine(QStringLiteral("pc\u00e9"), QStringLiteral("j\u00f6rg")),
         std::pair{QStringLiteral("PC\u00e9"), QStringLiteral("J\u00f6RG")}},
        {"without a TAB all is the user", noTab, std::pair{QString(), QStringLiteral("SOLO")}},
        {"split at the first TAB", IdentificationLine(QStringLiteral("a"), QStringLiteral("b\tc")),
         std::pair{QStringLiteral("A"), QStringLiteral("B\tC")}},
        {"not hexadecimal", "ZZ" + line.mid(2), std::nullopt},
        {"empty", "", std::nullopt},
        {"hex but not compressed", "414243", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Identity> who = DecodeIdentification(c.line);
        // An assertion and not an expectation: if a line is decoded against expectation, the
        // comparisons below would read an expected pair that is not there.
        ASSERT_EQ(who.has_value(), c.expected.has_value());
        if (who) {
            EXPECT_EQ(who->ComputerName, c.expected->first);
            EXPECT_EQ(who->UserName, c.expected->second);
        }
    }
}

TEST(WireCodec, PlainNames)
{
    struct Case
    {
        QByteArray name;
        bool plain;
    };
    // The length is counted in bytes, with 255 the last that passes. Names are judged as UTF-8, so
    // a lone 0xFF fails, and so does U+0085 as a control character, while U+00A0 just past that
    // range is allowed. The name with a zero byte needs its length spelled out, or the literal
    // would end there.
    const QList<Case> cases = {
        {"report.txt", true},     {"a", true},
        {".hidden", true},        {"caf\xc3\xa9", true},
        {QByteArray(255, 'n'), true},
        {"", false},              {".", false},
        {"..", false},            {"...", false},
        {"a\\b", false},          {"a/b", false},
        {"../x", false},          {"c:x", false},
        {QByteArray("a\0b", 3), false},
        {"tab\there", false},     {"bell\x07", false},
        {"del\x7f", false},       {QByteArray(256, 'n'), false},
        {"bad\xff", false},
        {"c1 control\xc2\x85", false}, {"no-break\xc2\xa0space", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsPlainName(c.name), c.plain) << c.name.toStdString();
}

TEST(WireCodec, WireIdFromAddressColourAndMoment)
{
    // After the address with its dots replaced come the colour 3 and then day, month, two-digit
    // year, hour, minute and second: 3 15 06 20 08 15 30.
    EXPECT_EQ(WireStickerID(QStringLiteral("192.168.0.5"), 3, Moment(2020, 6, 15, 8, 15, 30)),
              QStringLiteral("192_168_0_5_3150620081530"));
    // The ID becomes a file and a folder name at the receiver, and a colon is refused there, so
    // the colons of an IPv6 address have to be replaced like the dots.
    EXPECT_TRUE(IsPlainName(WireStickerID(QStringLiteral("fe80::1"), 3, Moment(2020, 6, 15, 8, 15, 30))));
}

TEST(WireCodec, StickerTextWithoutAlarmHasElevenLinesAndTheId)
{
    OutgoingSticker s;
    s.FromUser = QStringLiteral("ann");
    s.FromPC = QStringLiteral("desk");
    s.Note = QStringLiteral("a\r\nb");
    // Goes in as 0, and the text below still says FormStatus=1, whereas PosStatus is sent as
    // given. HideOnArrival appears as VisibleStatus=1.
    s.FormStatus = 0;
    s.PosStatus = 2;
    s.HideOnArrival = true;
    s.Left = 640;
    s.Top = -5;
    s.Created = QStringLiteral("15.06.2020 (08:15)");
    s.ColorIndex = 3;
    s.AlphaBlend = true;
    s.SoundFile = QStringLiteral("/x.wav"); // no alarm: never sent
    EXPECT_EQ(StickerText(s, QStringLiteral("ID1")),
              QByteArray("FromUser=ann\r\nFromPC=desk\r\nNote=a^^b\r\nFormStatus=1\r\nPosStatus=2\r\n"
                         "VisibleStatus=1\r\nLeft=640\r\nTop=-5\r\nCreated=15.06.2020 (08:15)\r\nColorIndex=3\r\n"
                         "AlphaBlend=1\r\nID=ID1\r\n"));
}

TEST(WireCodec, StickerTextAlarmLines)
{
    OutgoingSticker s;
    s.AlarmEnabled = true;
    // The moment is sent as two numbers, a day count and the milliseconds of the day: 8:15:30 is
    // 29730 seconds, so 29730000. The expiry below is one second into 30 December 1899, which
    // gives day 693594 and 1000 milliseconds.
    s.AlarmTime = Moment(2020, 6, 15, 8, 15, 30);
    s.ExpiredTime = Moment(1899, 12, 30, 0, 0, 1);
    s.NoticeCount = 4;
    s.ExpIndex = 2;
    s.SoundFile = QStringLiteral("/s.wav");
    s.ScreenCenter = true;
    const QByteArray noSound = StickerText(s, QStringLiteral("I"));
    EXPECT_TRUE(noSound.contains("AlphaBlend=0\r\nAlarmEnabled=1\r\nAlarmDate=737591\r\nAlarmTime=29730000\r\n"
                                 "ExpiredDate=693594\r\nExpiredTime=1000\r\nNoticeCount=4\r\nExpIndex=2\r\n"
                                 "ScreenCenter=1\r\nID=I\r\n"))
        << noSound.toStdString();
    // The sound path was set before but is sent only once PlaySound is on. Its line goes between
    // ExpIndex and ScreenCenter, and the ID stays last.
    s.PlaySound = true;
    s.BlinkIcon = true;
    EXPECT_TRUE(StickerText(s, QStringLiteral("I")).endsWith("ExpIndex=2\r\nSoundFile=/s.wav\r\nScreenCenter=1\r\n"
                                                            "BlinkIcon=1\r\nID=I\r\n"));
}

TEST(WireCodec, ReadingTheStickerText)
{
    // CR, LF and CR LF each end a line, even mixed in one text. Keys match in any letter case, the
    // first of two equal keys wins, and a flag is set by "1" alone, so "yes" is off. A number must
    // fill its whole value: "1x" and an empty value are as absent as a missing key.
    const StickerValues v("note=first\rNote=second\nFlag=yes\r\nOne=1\nNum=-12\nBad=1x\nEmpty=\nNoEquals");
    EXPECT_EQ(v.Value(QStringLiteral("NOTE")), QStringLiteral("first"));
    EXPECT_EQ(v.Value(QStringLiteral("Missing")), QString());
    EXPECT_FALSE(v.Flag(QStringLiteral("Flag")));
    EXPECT_TRUE(v.Flag(QStringLiteral("one")));
    EXPECT_EQ(v.Number(QStringLiteral("Num")), -12);
    EXPECT_EQ(v.Number(QStringLiteral("Bad")), std::nullopt);
    EXPECT_EQ(v.Number(QStringLiteral("Empty")), std::nullopt);
    EXPECT_EQ(v.Number(QStringLiteral("Missing")), std::nullopt);
    // Every line with the key goes, in any letter case, and the lines kept get CR LF whatever they
    // ended in. The receiver's stored text is compared with this form below.
    EXPECT_EQ(DropKeys("A=1\r\nremoteip=x\nB=2\rRemoteIP=y", {QStringLiteral("RemoteIP")}), "A=1\r\nB=2\r\n");
}

TEST(WireCodec, ReceivedNoteNeedsEveryNumber)
{
    // Plays the question whether a sound file named by the sender can be used on this computer.
    // One path passes, so both the given sound and the fallback can be tested.
    const auto usable = [](const QString &path) { return path == QStringLiteral("/here.wav"); };
    const QString fallback = QStringLiteral("/app/notify.wav");
    // The notice count is 65536 + 1, so keeping 16 bits leaves 1. A test value that fits in 16
    // bits could not show the cut.
    const QByteArray alarm = "AlarmEnabled=1\r\nAlarmDate=737591\r\nAlarmTime=29730000\r\nExpiredDate=737592\r\n"
                             "ExpiredTime=0\r\nNoticeCount=65537\r\n";

    // The address comes last and without a line end, the way the receiver appends it to the stored
    // text.
    std::optional<ReceivedNote> n = ParseReceivedNote(PlainStickerText() + "RemoteIP=10.0.0.9", usable, fallback);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->Note, QStringLiteral("hello^^there"));
    EXPECT_EQ(n->Left, 10);
    EXPECT_EQ(n->Top, 20);
    EXPECT_EQ(n->ColorIndex, 3);
    EXPECT_TRUE(n->AlphaBlend);
    EXPECT_FALSE(n->AlarmEnabled);
    EXPECT_EQ(n->RemoteIP, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(n->FromUser, QStringLiteral("ann"));

    n = ParseReceivedNote(PlainStickerText(alarm + "SoundFile=/there.wav\r\n"), usable, fallback);
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->AlarmEnabled);
    EXPECT_EQ(n->AlarmTime, Moment(2020, 6, 15, 8, 15, 30));
    EXPECT_EQ(n->NoticeCount, 1); // kept in 16 bits
    EXPECT_TRUE(n->PlaySound);
    EXPECT_EQ(n->SoundFile, fallback);
    n = ParseReceivedNote(PlainStickerText(alarm + "SoundFile=/here.wav\r\n"), usable, fallback);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->SoundFile, QStringLiteral("/here.wav"));

    // Any missing or malformed number, or a time stamp out of range: no note.
    for (const char *key : {"VisibleStatus", "Left", "Top", "ColorIndex", "AlphaBlend", "PosStatus", "FormStatus"}) {
        QByteArray text = PlainStickerText();
        // "Left=10" becomes "Left=x10", a value that is there but no number. The check after it
        // drops the whole line, so malformed and missing are both covered for each key.
        text.replace(QByteArray(key) + "=", QByteArray(key) + "=x");
        EXPECT_FALSE(ParseReceivedNote(text, usable, fallback)) << key;
        EXPECT_FALSE(ParseReceivedNote(DropKeys(text, {QString::fromLatin1(key)}), usable, fallback)) << key;
    }
    for (const char *key : {"AlarmTime", "AlarmDate", "ExpiredTime", "ExpiredDate", "NoticeCount"}) {
        EXPECT_FALSE(ParseReceivedNote(PlainStickerText(DropKeys(alarm, {QString::fromLatin1(key)})), usable, fallback))
            << key;
    }
    // The milliseconds of a day run from 0 to 86399999, so 86400000 is the first value beyond.
    // Both edges are tried, and a day number of 0, which is no date.
    for (const char *bad : {"AlarmTime=86400000", "AlarmTime=-1", "AlarmDate=0"}) {
        QByteArray text = alarm;
        const QByteArray key = QByteArray(bad).split('=').first();
        text = DropKeys(text, {QString::fromLatin1(key)}) + bad + "\r\n";
        EXPECT_FALSE(ParseReceivedNote(PlainStickerText(text), usable, fallback)) << bad;
    }
    // Alarm numbers only count when the alarm is on.
    EXPECT_TRUE(ParseReceivedNote(PlainStickerText("AlarmEnabled=0\r\nAlarmTime=zz\r\n"), usable, fallback));
}

TEST(WireCodec, TextsThatAreNotUtf8ReadAsWindows1252)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString text;
    };
    // The choice between UTF-8 and Windows-1252 is made once for the whole text. A single byte
    // that does not fit UTF-8 turns the valid pairs around it into two characters each, as in
    // "Ã©té". Overlong forms and encoded surrogates count as not fitting.
    const Case cases[] = {
        {"ASCII", "plain", "plain"},
        {"UTF-8", "Caf\xc3\xa9 cr\xc3\xa8me", QString::fromUtf8("Café crème")},
        {"single-byte accents", "Caf\xe9 cr\xe8me", QString::fromUtf8("Café crème")},
        {"valid in both readings: UTF-8 wins", "\xc3\xa9t\xc3\xa9", QString::fromUtf8("été")},
        {"one stray byte makes the whole text single-byte", "\xc3\xa9t\xe9", QString::fromUtf8("Ã©té")},
        {"the 0x80..0x9F row", "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8e",
         QString::fromUtf8("€‚ƒ„…†‡ˆ‰Š‹ŒŽ")},
        {"the 0x90..0x9F row", "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9e\x9f",
         QString::fromUtf8("‘’“”•–—˜™š›œžŸ")},
        {"undefined bytes keep their number", "\x81\x8d\x8f\x90\x9d",
         QString(QChar(0x81)) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) + QChar(0x9D)},
        {"Latin-1 row", "\xa0\xa9\xbf\xc0\xd7\xdf\xff", QString::fromUtf8("\u00a0©¿À×ßÿ")},
        {"an overlong slash is no slash", "\xc0\xaf", QString::fromUtf8("À¯")},
        {"an encoded surrogate is no UTF-8", "\xed\xa0\x80", QString::fromUtf8("í\u00a0€")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WireText(c.bytes), c.text);
    }
    // Every byte is one character, and the table is exact where Windows-1252 is defined.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString decoded = Windows1252ToString(all);
    ASSERT_EQ(decoded.size(), 256);
    for (int i = 0; i < 256; ++i) {
        // The 32 codes from 0x80 to 0x9F are left out because Windows-1252 gives most of them
        // other characters. The two checks below take the first and the last of that range, the
        // euro sign and the Y with two dots.
        if (i < 0x80 || i >= 0xA0)
            EXPECT_EQ(decoded[i].unicode(), i) << i;
    }
    EXPECT_EQ(decoded[0x80], QChar(0x20AC));
    EXPECT_EQ(decoded[0x9F], QChar(0x0178));
}

// The handed-over text of one sticker sent by the real sender to the real receiver.
QByteArray SentAndStored(const OutgoingSticker &sticker)
{
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    QByteArray stored;
    ReceiverHooks hooks;
    hooks.Folder = dir.path() + QLatin1Char('/');
    hooks.PeerAddress = QStringLiteral("10.1.2.3");
    hooks.Admit = [](const Identity &, const QString &) { return std::optional<ReceiverSettings>(ReceiverSettings{}); };
    hooks.HandOver = [&stored](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        stored = file.readAll();
        QFile::remove(path);
        return true;
    };
    PipePair pipe;
    // The receiver needs its own thread since each side waits for the other's answer. Sharing
    // stored without a lock works because it is read after the join.
    std::thread receiver([&] { RunReceiver(pipe.receiver, hooks); });
    const SendResult result = RunSender(pipe.sender, sticker, Moment(2020, 6, 15, 8, 15, 30));
    // The receiver goes on waiting for a further sticker on the same connection. Closing the
    // sender's end is what lets it return; without it the join would wait forever.
    pipe.sender.Close();
    receiver.join();
    EXPECT_TRUE(result.Success) << result.Text.toStdString();
    return stored;
}

TEST(SenderAndReceiver, NoteTextsArriveExactlyAsTyped)
{
    struct Case
    {
        const char *name;
        QString text;
        QString lineForm; // the "Note=" value: what a peer without exact forms reads
        bool exact;       // whether a "NoteText=" line goes with it
    };
    // The line form turns each line break into "^^", and a reader turns each pair back, taken from
    // the left. The exact line goes along when that would not restore the text: "x^\ny" becomes
    // "x^^^y", which reads back as x, a line break and "^y". Plain line breaks, tabs and blanks
    // need no second line.
    const Case cases[] = {
        {"two lines", "a\r\nb", "a^^b", false},
        {"typed smiley", "C^^D", "C^^D", true},
        {"smiley, line break, trailing caret", "^^ hi\nbye^", "^^ hi^^bye^", true},
        {"caret before a line break", "x^\ny", "x^^^y", true},
        {"tabs and blanks at the ends", "\tindented\n trailing\t ", "\tindented^^ trailing\t ", false},
        {"percent and a typed smiley", "100% ^^", "100% ^^", true},
        {"non-Latin", QString::fromUtf8("Привет ^^ 日本"), QString::fromUtf8("Привет ^^ 日本"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutgoingSticker sticker;
        sticker.FromUser = QStringLiteral("ann");
        sticker.Note = c.text;
        const QByteArray stored = SentAndStored(sticker);
        const StickerValues values(stored);
        EXPECT_EQ(values.Value(QStringLiteral("Note")), c.lineForm);
        EXPECT_EQ(values.Has(QStringLiteral("NoteText")), c.exact);
        const std::optional<ReceivedNote> n = ParseReceivedNote(stored, {}, QString());
        ASSERT_TRUE(n);
        QString plain = c.text;
        // Line breaks arrive as a single line feed, so a note typed with CR LF is expected without
        // its carriage returns.
        plain.remove(u'\r');
        EXPECT_EQ(n->Text, plain);
        EXPECT_EQ(n->Note, c.lineForm);
    }
}

TEST(WireCodec, ExactNoteLineFollowsTheNoteLine)
{
    OutgoingSticker s;
    s.FromUser = QStringLiteral("ann");
    s.FromPC = QStringLiteral("desk");
    s.Note = QStringLiteral("C^^D\nE");
    // In the exact form the line feed is escaped as %0A and typed carets stay as they are. That
    // keeps the value on one line and lets a reader tell the two apart.
    EXPECT_TRUE(StickerText(s, QStringLiteral("I")).startsWith("FromUser=ann\r\nFromPC=desk\r\nNote=C^^D^^E\r\n"
                                                               "NoteText=C^^D%0AE\r\nFormStatus=1\r\n"));
}

TEST(WireCodec, NotesOfPeersWithoutExactFormsReadEveryCaretPairAsALineBreak)
{
    struct Case
    {
        const char *name;
        QByteArray lines;
        QString text;
    };
    // Pairs are taken from the left, so three carets are a line break followed by one caret. An
    // exact line wins over the line form even if the two disagree, and a text without a note line
    // still gives a note, with empty text.
    const Case cases[] = {
        {"line form only", "Note=C^^D\r\n", "C\nD"},
        {"three carets", "Note=a^^^b\r\n", "a\n^b"},
        {"exact form wins", "Note=C^^D\r\nNoteText=C^^D\r\n", "C^^D"},
        {"exact form in any letter case", "Note=x\r\nnotetext=%20x\r\n", " x"},
        {"no note at all", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = PlainStickerText();
        text.replace("Note=hello^^there\r\n", c.lines);
        const std::optional<ReceivedNote> n = ParseReceivedNote(text, {}, QString());
        ASSERT_TRUE(n);
        EXPECT_EQ(n->Text, c.text);
    }
}

// ---- Receiver --------------------------------------------------------------------

TEST_F(Receiver, PlainStickerIsStoredWithTheReceiversAddressAndHandedOver)
{
    // The sender claims an address of its own here. The stored text must not contain it: the
    // receiver drops the line and appends the address it was given for the connection.
    const QByteArray text = PlainStickerText("RemoteIP=6.6.6.6\r\n");
    const QByteArray written = run(Opening("10_0_0_9_3150620081530", text) + Line("ATTACHMENTS!") + Line("NOFILES!"));
    // Four replies for the opening and one for ATTACHMENTS!. NOFILES! ends the conversation and is
    // not answered.
    EXPECT_EQ(written, Replies({"OK!", "OK!", "OK!", "OK!", "OK!"}));
    EXPECT_EQ(asked, QStringList{QStringLiteral("DESK|ANN|10.0.0.9")});
    ASSERT_EQ(handedOver.size(), 1);
    EXPECT_EQ(handedOver[0], DropKeys(text, {QStringLiteral("RemoteIP")}) + "RemoteIP=10.0.0.9");
    EXPECT_EQ(stats.HandedOver, 1);
    EXPECT_EQ(claimed, QStringList{QStringLiteral("10_0_0_9_3150620081530")});
    // A claimed ID must be given back once the sticker is through; the tests of failing
    // conversations compare the two lists as well.
    EXPECT_EQ(released, claimed);
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(Receiver, RepliesOfEachStep)
{
    struct Case
    {
        const char *name;
        QByteArray input;
        QByteArray replies;
        int handedOver;
        bool refuse = false;
        bool allowAttachments = true;
    };
    const QByteArray id = "10_0_0_9_3150620081530";
    const QByteArray rest = Line(id) + Block(pv::PackBytes(PlainStickerText()));
    // After a refusal the receiver takes the next line as a new identification, so "SHOWSTICKER!"
    // then earns "ERROR!" for not being hexadecimal. The command matches in any letter case,
    // ATTACHMENTS! in capitals alone. NOFILES! right after the block also completes a sticker,
    // while a connection closed at that point hands over nothing.
    const QList<Case> cases = {
        {"identification not hexadecimal", Line("XYZ") + Line("SHOWSTICKER!"), Replies({"ERROR!", "ERROR!"}), 0},
        {"identification empty", Line(""), Replies({"ERROR!"}), 0},
        {"odd hex digit dropped", Line(Ident() + "F") + Line("SHOWSTICKER!") + rest + Line("NOFILES!"),
         Replies({"OK!", "OK!", "OK!", "OK!"}), 1},
        {"refused sender", Line(Ident()) + Line("SHOWSTICKER!"), Replies({"NO!", "ERROR!"}), 0, true},
        {"lower-case command accepted", Line(Ident()) + Line("ShowSticker!") + rest + Line("ATTACHMENTS!")
                                           + Line("NOFILES!"),
         Replies({"OK!", "OK!", "OK!", "OK!", "OK!"}), 1},
        {"unknown command", Line(Ident()) + Line("SHOW!"), Replies({"OK!", "UNKNOWNCOMMAND!"}), 0},
        // The next line starts a new conversation.
        {"lower-case attachments is no command", Opening() + Line("attachments!") + Line("NOFILES!"),
         Replies({"OK!", "OK!", "OK!", "OK!", "ERROR!"}), 1},
        {"attachments not allowed", Opening() + Line("ATTACHMENTS!"), Replies({"OK!", "OK!", "OK!", "OK!", "NO!"}),
         1, false, false},
        {"other lines in the file loop are skipped",
         Opening() + Line("ATTACHMENTS!") + Line("HELLO") + Line("") + Line("NOFILES!"),
         Replies({"OK!", "OK!", "OK!", "OK!", "OK!"}), 1},
        {"connection closed before ATTACHMENTS!", Opening(), Replies({"OK!", "OK!", "OK!", "OK!"}), 0},
        {"connection closed in the file loop", Opening() + Line("ATTACHMENTS!") + Line("FILE!"),
         Replies({"OK!", "OK!", "OK!", "OK!", "OK!", "OK!"}), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        handedOver.clear();
        refuse = c.refuse;
        settings.AllowAttachments = c.allowAttachments;
        EXPECT_EQ(run(c.input), c.replies);
        EXPECT_EQ(handedOver.size(), c.handedOver);
        EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(',').toStdString();
        // Both lists grow over all the cases, so an ID kept by one conversation would show here
        // and in the cases after it.
        EXPECT_EQ(released.size(), claimed.size());
    }
}

TEST_F(Receiver, IdsThatAreNotPlainNamesAreRefusedAndNothingIsStored)
{
    // These must be refused before the ID is claimed, since it becomes a path below the folder.
    // Only the start of the replies is compared: the packed block that follows is now read as
    // lines, and how many depends on where it happens to hold line feeds.
    const QList<QByteArray> bad = {"a\\b", "../../x", "/etc", "c:", "..", "...", "", QByteArray("a\0b", 3), "a\x01",
                                   QByteArray(256, 'i'),
                                   // Not UTF-8, so Windows-1252: a C1 control there.
                                   "\x81"};
    for (const QByteArray &id : bad) {
        SCOPED_TRACE(id.toStdString());
        handedOver.clear();
        claimed.clear();
        // What follows is taken as new identification lines, each unreadable.
        EXPECT_TRUE(run(Opening(id) + Line("ATTACHMENTS!") + Line("NOFILES!"))
                        .startsWith(Replies({"OK!", "OK!", "ERROR!", "ERROR!"})));
        EXPECT_TRUE(claimed.isEmpty());
        EXPECT_TRUE(handedOver.isEmpty());
        EXPECT_TRUE(folderEntries().isEmpty());
    }
    // An ID whose .pvn file name would be too long is refused too.
    EXPECT_TRUE(run(Opening(QByteArray(252, 'i'))).startsWith(Replies({"OK!", "OK!", "ERROR!"})));
    // 252 letters are a valid name by themselves, but with ".pvn" they come to 256 bytes, one more
    // than a name may have.
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(Receiver, ArrivingStickerIsStoredUnderTheClaimedId)
{
    claimAs = QStringLiteral("10_0_0_9_3150620081530_2");
    // A text naming another sticker's ID cannot take over that sticker's folder.
    const QByteArray text = PlainStickerText() + "ID=victim\r\n";
    run(Opening("10_0_0_9_3150620081530", text) + Line("ATTACHMENTS!") + OfferedFile("f.txt", "abc")
        + Line("NOFILES!"));
    ASSERT_EQ(handedOver.size(), 1);
    const StickerValues values(handedOver[0]);
    // Value gives the first ID line, and the text came with two. Finding the claimed ID shows that
    // neither the sender's own nor the added one decides which sticker this is.
    EXPECT_EQ(values.Value(QStringLiteral("ID")), claimAs);
    EXPECT_EQ(folderEntries(), QStringList{claimAs});
    EXPECT_EQ(folderEntries(claimAs), QStringList{QStringLiteral("f.txt")});
    EXPECT_EQ(released, QStringList{claimAs});
}

TEST_F(Receiver, AttachmentsAreStoredWithTheSendersTimes)
{
    // DOS file times count in steps of two seconds. The 8 seconds here are even, so the time can
    // come back exactly; an odd number could not.
    const quint32 dosTime = DateTimeToFileDate(Moment(2021, 3, 4, 5, 6, 8));
    const QByteArray input = Opening() + Line("ATTACHMENTS!") + OfferedFile("one.bin", QByteArray(1000, 'a'), dosTime)
                             + OfferedFile("two.bin", "", dosTime) + Line("NOFILES!");
    // Five replies for the opening with ATTACHMENTS! and five for each of the two files. The empty
    // file goes through the same five steps, with a block of zero bytes.
    EXPECT_EQ(run(input), Replies({"OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!",
                                   "OK!", "OK!", "OK!"}));
    const QString folder = dir.path() + QStringLiteral("/10_0_0_9_3150620081530/");
    EXPECT_EQ(folderEntries(QStringLiteral("10_0_0_9_3150620081530")),
              (QStringList{QStringLiteral("one.bin"), QStringLiteral("two.bin")}));
    QFile one(folder + QStringLiteral("one.bin"));
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), QByteArray(1000, 'a'));
    EXPECT_EQ(QFileInfo(one).lastModified(), DateTimeToQDateTime(Moment(2021, 3, 4, 5, 6, 8)));
    EXPECT_EQ(stats.FilesStored, 2);
}

TEST_F(Receiver, FileCountAndSizeLimits)
{
    // The file of 1025 bytes is refused at its size and does not use up the count: two more files
    // are stored after it, and the fourth offer is the one refused. After a "NO!" to the size the
    // sender sends no name, so the next line is a new "FILE!".
    settings.FilesCount = 2;
    settings.MaxFileSize = 1; // 1024 bytes
    const QByteArray exact(1024, 'e');
    const QByteArray input = Opening() + Line("ATTACHMENTS!") + Line("FILE!") + U32(1025) // refused, size
                             + OfferedFile("exact", exact) + OfferedFile("small", "s")
                             + Line("FILE!") // third: refused, count
                             + Line("NOFILES!");
    const QByteArray replies = run(input);
    EXPECT_EQ(replies, Replies({"OK!", "OK!", "OK!", "OK!", "OK!",   // opening, ATTACHMENTS!
                                "OK!", "NO!",                         // 1025 bytes
                                "OK!", "OK!", "OK!", "OK!", "OK!",    // exact
                                "OK!", "OK!", "OK!", "OK!", "OK!",    // small
                                "NO!"}));                             // third FILE!
    EXPECT_EQ(folderEntries(QStringLiteral("10_0_0_9_3150620081530")),
              (QStringList{QStringLiteral("exact"), QStringLiteral("small")}));
    EXPECT_EQ(handedOver.size(), 1);

    // The size limit compares without sign: a "negative" size is huge.
    settings.MaxFileSize = 2097151;
    handedOver.clear();
    EXPECT_EQ(run(Opening() + Line("ATTACHMENTS!") + Line("FILE!") + U32(0xFFFFFFFF) + Line("NOFILES!")),
              Replies({"OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "NO!"}));
}

TEST_F(Receiver, BadFileNamesAreRefusedAndTheNextFileStillArrives)
{
    QByteArray input = Opening() + Line("ATTACHMENTS!");
    const QList<QByteArray> bad = {"../escape", "a/b", "a\\b", "c:d", "..", "", QByteArray("n\0l", 3), "\x1b[0m",
                                   QByteArray(256, 'x')};
    QByteArray expected = Replies({"OK!", "OK!", "OK!", "OK!", "OK!"});
    for (const QByteArray &name : bad) {
        // Refused at the name: the sender goes on with its next file.
        input += Line("FILE!") + U32(1) + Line(name);
        expected += Replies({"OK!", "OK!", "NO!"});
    }
    input += OfferedFile("good", "g") + Line("NOFILES!");
    expected += Replies({"OK!", "OK!", "OK!", "OK!", "OK!"});
    EXPECT_EQ(run(input), expected);
    // The listing covers the folder in which "../escape" would have landed, seen from the
    // sticker's own folder, so this also shows that no name led out of it.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("10_0_0_9_3150620081530")});
    EXPECT_EQ(folderEntries(QStringLiteral("10_0_0_9_3150620081530")), QStringList{QStringLiteral("good")});
}

TEST_F(Receiver, SingleByteTextsFromAPeerArriveIntact)
{
    // An identification, ID, sticker text and file names in Windows-1252, as
    // a peer on a Western single-byte system sends them.
    const QByteArray ident = BytesToHex(qCompress(QByteArray("Caf\xe9-PC\tJ\xf6rg"), 9).mid(4)).toLatin1();
    const QByteArray text = "FromUser=J\xf6rg\r\nFromPC=Caf\xe9-PC\r\nNote=Caf\xe9 cr\xe8me^^\x80 5\r\nFormStatus=1\r\n"
                            "PosStatus=1\r\nVisibleStatus=0\r\nLeft=10\r\nTop=20\r\nCreated=x\r\nColorIndex=3\r\n"
                            "AlphaBlend=1\r\nID=r\xe9union\r\n";
    const QByteArray longName(200, '\xe9'); // 400 bytes once in UTF-8

    struct File
    {
        QByteArray name;
        const char *reply; // the reply to the name
        QString stored;    // empty when refused
    };
    // A name is converted first and judged afterwards, so its length counts in UTF-8: 127 accented
    // letters are 254 bytes and pass, while 200 of them are 400 and fail. The separator, colon and
    // control character rules hold for the converted name too.
    const File files[] = {
        {"r\xe9sum\xe9.txt", "OK!", QString::fromUtf8("résumé.txt")},
        {"\xc3\xa9t\xc3\xa9.txt", "OK!", QString::fromUtf8("été.txt")}, // valid UTF-8 stays UTF-8
        {"Notes\x85.txt", "OK!", QString::fromUtf8("Notes….txt")},
        {"r\xe9sum\x81.txt", "NO!", QString()}, // an undefined byte reads as a C1 control
        {"caf\xe9/x.txt", "NO!", QString()},
        {"\xe9:x.txt", "NO!", QString()},
        {"..\xe9/..", "NO!", QString()},
        {longName, "NO!", QString()},
        {longName.left(127), "OK!", QString(127, QChar(0xE9))}, // 254 bytes
    };
    QByteArray input = Line(ident) + Line("SHOWSTICKER!") + Line("r\xe9union") + Block(pv::PackBytes(text))
                       + Line("ATTACHMENTS!");
    QByteArray expected = Replies({"OK!", "OK!", "OK!", "OK!", "OK!"});
    QStringList stored;
    for (const File &f : files) {
        // An accepted file takes all five steps. A refused one stops at its name, and neither its
        // time nor its bytes may follow, or the receiver would read them as lines of the file
        // loop.
        if (QByteArray(f.reply) == "OK!") {
            input += OfferedFile(f.name, "x");
            expected += Replies({"OK!", "OK!", "OK!", "OK!", "OK!"});
            stored << f.stored;
        } else {
            input += Line("FILE!") + U32(1) + Line(f.name);
            expected += Replies({"OK!", "OK!", "NO!"});
        }
    }
    input += Line("NOFILES!");
    // Well above the nine files offered, so a refusal in this test can come only from a name.
    settings.FilesCount = 20;
    EXPECT_EQ(run(input), expected);

    EXPECT_EQ(asked, QStringList{QString::fromUtf8("CAFé-PC|JöRG|10.0.0.9")});
    EXPECT_EQ(claimed, QStringList{QString::fromUtf8("réunion")});
    ASSERT_EQ(handedOver.size(), 1);
    const std::optional<ReceivedNote> n = ParseReceivedNote(handedOver[0], {}, QString());
    ASSERT_TRUE(n);
    EXPECT_EQ(n->Text, QString::fromUtf8("Café crème\n€ 5"));
    EXPECT_EQ(n->FromUser, QString::fromUtf8("Jörg"));
    EXPECT_EQ(n->ID, QString::fromUtf8("réunion"));
    QStringList arrived = folderEntries(QString::fromUtf8("réunion"));
    // Both lists are sorted the same way because the folder listing's own order may differ from a
    // plain string sort for accented names.
    arrived.sort();
    stored.sort();
    EXPECT_EQ(arrived, stored);
}

TEST_F(Receiver, SingleByteIdsFollowTheNameRules)
{
    struct Case
    {
        QByteArray id;
        const char *reply;
    };
    // 128 bytes of 0xE9 look short enough on the wire but become 256 bytes in UTF-8, one too many.
    // The ID is converted before it is judged, like the file names.
    const Case cases[] = {
        {"caf\xe9_3150620081530", "OK!"},
        {"caf\x81_1", "ERROR!"}, // C1 control
        {"\xe9\\x", "ERROR!"},
        {QByteArray(128, '\xe9'), "ERROR!"}, // 256 bytes in UTF-8
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        handedOver.clear();
        const QByteArray replies = run(Opening(c.id) + Line("ATTACHMENTS!") + Line("NOFILES!"));
        EXPECT_TRUE(replies.startsWith(Replies({"OK!", "OK!", c.reply}))) << replies.toStdString();
        EXPECT_EQ(handedOver.size(), QByteArray(c.reply) == "OK!" ? 1 : 0);
    }
}

TEST_F(Receiver, SameNameTwiceKeepsTheFirstWithATilde)
{
    // The second file gets the name and the first is moved aside to "~n", so neither overwrites
    // the other.
    run(Opening() + Line("ATTACHMENTS!") + OfferedFile("n", "first") + OfferedFile("n", "second")
        + Line("NOFILES!"));
    const QString folder = dir.path() + QStringLiteral("/10_0_0_9_3150620081530/");
    QFile tilde(folder + QStringLiteral("~n"));
    QFile plain(folder + QStringLiteral("n"));
    ASSERT_TRUE(tilde.open(QIODevice::ReadOnly));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(tilde.readAll(), "first");
    EXPECT_EQ(plain.readAll(), "second");
}

TEST_F(Receiver, ConversationsThatBreakOffLeaveNothingBehind)
{
    struct Case
    {
        const char *name;
        QByteArray input;
        QByteArray lastReply;
    };
    // One attachment is already complete in each of these conversations, so there is something on
    // disk that has to go when the rest breaks off.
    const QByteArray files = Opening() + Line("ATTACHMENTS!") + OfferedFile("kept", "k");
    // In the first case 5 bytes are announced and the block counts 4, which is answered with
    // "ERROR!". In the other three the last reply is the one to the last step that went through;
    // an incomplete block, a closed connection and an overlong line get no answer.
    const QList<Case> cases = {
        {"count differs from the size", files + Line("FILE!") + U32(5) + Line("f") + U32(0) + U32(4) + "abcd"
                                            + Line("NOFILES!"),
         "ERROR!\r\n"},
        {"bytes stop in the middle", files + Line("FILE!") + U32(5) + Line("f") + U32(0) + U32(5) + "ab", "OK!\r\n"},
        {"no NOFILES!", files, "OK!\r\n"},
        {"line too long in the loop", files + QByteArray(MaxLineBytes + 10, 'L') + "\r\n", "OK!\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        handedOver.clear();
        const QByteArray replies = run(c.input);
        EXPECT_TRUE(replies.endsWith(c.lastReply)) << replies.toStdString();
        EXPECT_TRUE(handedOver.isEmpty());
        EXPECT_EQ(stats.Aborted, 1);
        EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(',').toStdString();
        EXPECT_EQ(released.size(), claimed.size());
    }
    // A block count that differs closes the connection: what follows is not read.
    run(files + Line("FILE!") + U32(5) + Line("f") + U32(0) + U32(4) + "abcd" + Line(Ident()));
    EXPECT_GT(unread, 0);
}

TEST_F(Receiver, AFileThatCannotBeWrittenIsAnsweredErrorAndTheNextOneArrives)
{
    // 64 KiB, so the settings allow the 20000 bytes and the failure can come only from writing
    // them.
    settings.MaxFileSize = 64;
    const QByteArray input = Opening() + Line("ATTACHMENTS!") + OfferedFile("big", QByteArray(20000, 'b'))
                             + OfferedFile("small", "s") + Line("NOFILES!");
    QByteArray replies;
    {
        // Writes beyond 4 KiB fail as on a full disk.
        FileSizeLimit limit(4096);
        replies = run(input);
    }
    // The tenth reply, to the big file's bytes, is the error. That the next "FILE!" is answered
    // normally shows that the failed block was read to its end, which keeps the two sides in step.
    EXPECT_EQ(replies, Replies({"OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "ERROR!", "OK!", "OK!",
                                "OK!", "OK!", "OK!"}));
    EXPECT_EQ(handedOver.size(), 1);
    // No partial file stays.
    EXPECT_EQ(folderEntries(QStringLiteral("10_0_0_9_3150620081530")), QStringList{QStringLiteral("small")});
    EXPECT_EQ(stats.FilesStored, 1);
}

TEST_F(Receiver, AStickerFileThatCannotBeWrittenIsAnsweredError)
{
    // The ID is still accepted, as nothing is written at that step. The error comes with the
    // block, and the ID claimed before it has to be released again.
    hooks.Folder = dir.path() + QStringLiteral("/missing/folder/");
    EXPECT_TRUE(run(Opening() + Line("ATTACHMENTS!")).startsWith(Replies({"OK!", "OK!", "OK!", "ERROR!"})));
    EXPECT_TRUE(handedOver.isEmpty());
    EXPECT_EQ(released.size(), claimed.size());
}

TEST_F(Receiver, AStickerTheProgramCannotMakeLeavesNothingBehind)
{
    // The hook has already deleted the sticker file by the time it says no, so what the receiver
    // has to clear away here is the attachment folder.
    handOverResult = false;
    run(Opening() + Line("ATTACHMENTS!") + OfferedFile("f", "x") + Line("NOFILES!"));
    EXPECT_EQ(handedOver.size(), 1);
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(Receiver, ForgedBlockLengthsAndBombsAreRefusedWithoutAllocating)
{
    // A block of 4 GiB - 1 is refused at its count.
    const QByteArray head = Line(Ident()) + Line("SHOWSTICKER!") + Line("ID1");
    EXPECT_EQ(run(head + U32(0xFFFFFFFF) + QByteArray(100, 'x')), Replies({"OK!", "OK!", "OK!", "ERROR!"}));
    EXPECT_GT(unread, 90); // only what came with the count in one read
    // No bytes follow the count, so the reply shows that the count alone is judged and the
    // receiver does not wait for the data first.
    EXPECT_EQ(run(head + U32(MaxStickerBlockBytes + 1)), Replies({"OK!", "OK!", "OK!", "ERROR!"}));

    // A packed stream that inflates far beyond the text limit.
    const QByteArray bomb = pv::PackBytes(QByteArray(MaxStickerTextBytes + 1, '\0'));
    // The packed size is small, so a limit on the block cannot catch it and the inflated size has
    // to be checked. The block itself was read whole: the identification after it is accepted and
    // its command answered as usual.
    ASSERT_LT(bomb.size(), 64 * 1024);
    EXPECT_EQ(run(head + Block(bomb) + Line(Ident()) + Line("X"), 1 << 16),
              Replies({"OK!", "OK!", "OK!", "ERROR!", "OK!", "UNKNOWNCOMMAND!"}));
    // A length field that lies about small data.
    QByteArray liar = pv::PackBytes("FromUser=x\r\n");
    liar.chop(8);
    // Read with the lowest byte first, these eight bytes are the largest signed 64-bit number, in
    // place of the true length of a few bytes. Reserving memory by that number would fail at once.
    liar += QByteArray("\xff\xff\xff\xff\xff\xff\xff\x7f", 8);
    EXPECT_EQ(run(head + Block(liar)), Replies({"OK!", "OK!", "OK!", "ERROR!"}));
    EXPECT_TRUE(handedOver.isEmpty());
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(Receiver, AReplyThatCannotBeWrittenEndsTheConnection)
{
    // A peer that streams and never reads: the first reply that does not go
    // through ends it, and nothing more of the stream is parsed.
    QByteArray flood;
    for (int i = 0; i < 20000; ++i)
        flood += Line("garbage");
    ScriptChannel channel(Line(Ident()) + Line("nonsense") + flood, 1 << 16);
    channel.failWrites = true;
    RunReceiver(channel, hooks);
    EXPECT_EQ(asked.size(), 1);
    // The flood is 20000 lines of 9 bytes, 180000 in all, and one read takes at most 65536. More
    // than 114464 unread bytes mean that the receiver did not come back for a second read.
    EXPECT_GT(channel.Unread(), flood.size() - (1 << 16));

    // Refusals too: a refused sender's next lines are not read once its reply fails.
    refuse = true;
    asked.clear();
    // Three identifications and a failing refusal: if the receiver went on after it, Admit would
    // be asked three times and not once.
    ScriptChannel refused(Line(Ident()) + Line(Ident()) + Line(Ident()), 1);
    refused.failWrites = true;
    RunReceiver(refused, hooks);
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(Receiver, ANoteTheStoreCannotKeepWholeIsRefused)
{
    // The text has no ID and no Created line, and the sticker is accepted without them. The note
    // and the user are the two values whose length is varied.
    const auto text = [](const QByteArray &note, const QByteArray &user = "ann") {
        return "FromUser=" + user + "\r\nNote=" + note
               + "\r\nFormStatus=1\r\nPosStatus=1\r\nVisibleStatus=0\r\nLeft=1\r\nTop=2\r\nColorIndex=3\r\n"
                 "AlphaBlend=1\r\n";
    };
    const QByteArray ok = Replies({"OK!", "OK!", "OK!", "OK!"});
    const QByteArray refused = Replies({"OK!", "OK!", "OK!", "ERROR!"});
    // Just within the store's bound, and just beyond it (plain letters, and
    // letters of two bytes each).
    qsizetype longest = 0;
    // A binary search for the longest note that fits, so the test follows the store's bound
    // without repeating it. The middle is rounded up: with 4 fitting and 5 open it tries 5, where
    // rounding down would try 4 again and never end.
    for (qsizetype high = 2 * 1024 * 1024; longest < high;) {
        const qsizetype middle = (longest + high + 1) / 2;
        if (pv::NoteFitsStore(QString(middle, QLatin1Char('a'))))
            longest = middle;
        else
            high = middle - 1;
    }
    EXPECT_EQ(run(Opening("A", text(QByteArray(longest, 'a'))) + Line("NOFILES!"), 1 << 16), ok);
    EXPECT_EQ(run(Opening("B", text(QByteArray(longest + 1, 'a'))), 1 << 16), refused);
    // About half as many letters as the longest note of plain ones, but two bytes each and so more
    // bytes in all. The refusal shows that the bound does not count letters.
    EXPECT_EQ(run(Opening("C", text(QByteArray("\xc3\xa9").repeated(longest / 2 + 1))), 1 << 16), refused);
    // A later "Note=" line is not the note, and is held to the line bound.
    EXPECT_EQ(run(Opening("D", text("n") + "note=" + QByteArray(MaxLineBytes + 1, 'x') + "\r\n"), 1 << 16),
              refused);
    // The other lines are held to the wire's line bound.
    const qsizetype user = MaxLineBytes - qsizetype(strlen("FromUser="));
    EXPECT_EQ(run(Opening("E", text("n", QByteArray(user, 'u'))) + Line("NOFILES!"), 1 << 16), ok);
    EXPECT_EQ(run(Opening("F", text("n", QByteArray(user + 1, 'u'))), 1 << 16), refused);
    // Just the two accepted stickers, A and E, may have reached the program.
    EXPECT_EQ(handedOver.size(), 2);
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(',').toStdString();
}

TEST_F(Receiver, AttachmentsWaitInTheStagingFolderUntilTheHandOver)
{
    QStringList seen;
    hooks.HandOver = [&](const QString &path) {
        // The folder is listed from inside the hook because only at that moment do the sticker
        // file and the finished attachment folder stand side by side. Hidden entries are listed
        // too, so a staging folder still there would make the list longer.
        seen = folderEntries() + folderEntries(QStringLiteral("S1"));
        QFile::remove(path);
        return true;
    };
    // A conversation that breaks off after the bytes leaves neither folder.
    ScriptChannel channel(Opening("S1") + Line("ATTACHMENTS!") + OfferedFile("a.bin", "abc"), 1 << 16);
    RunReceiver(channel, hooks);
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(',').toStdString();

    run(Opening("S1") + Line("ATTACHMENTS!") + OfferedFile("a.bin", "abc") + Line("NOFILES!"));
    // At the hand-over the folder is in place and the staging folder gone.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("S1"), QStringLiteral("S1.pvn"), QStringLiteral("a.bin")}));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("S1")});
}

TEST_F(Receiver, TheSameConnectionMayCarryAnotherSticker)
{
    const QByteArray one = Opening() + Line("ATTACHMENTS!") + Line("NOFILES!");
    // After NOFILES! the receiver expects an identification again. Both stickers carry the same
    // ID, which the first one has released by then.
    run(one + one);
    EXPECT_EQ(handedOver.size(), 2);
}

// ---- Sender ----------------------------------------------------------------------

namespace {

class Sender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sticker.FromUser = QStringLiteral("ann");
        sticker.FromPC = QStringLiteral("desk");
        sticker.Note = QStringLiteral("hi");
        sticker.ColorIndex = 3;
        // A folder that does not exist: stickers without attachments must go out without needing
        // it. Tests that want files call addFile, which points this to a real folder.
        sticker.AttachmentFolder = dir.path() + QStringLiteral("/missing");
    }
    SendResult send(const QByteArray &replies)
    {
        // The replies are prepared in full and the sender reads them as it goes. If they run out,
        // its next read finds the channel closed, which is how a lost connection is played.
        ScriptChannel channel(replies);
        const SendResult result = RunSender(channel, sticker, Moment(2020, 6, 15, 8, 15, 30));
        written = channel.written;
        return result;
    }
    void addFile(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(dir.path() + QStringLiteral("/files"));
        QFile file(dir.path() + QStringLiteral("/files/") + name);
        // A failed assertion in a helper ends the helper and not the test, so the test would go on
        // without the file and fail at its later checks.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        sticker.AttachmentFolder = dir.path() + QStringLiteral("/files");
        sticker.HasAttachments = true;
    }
    QByteArray opening() const
    {
        // Spelled out by hand: the address, the colour 3 from SetUp and the moment used in send().
        // Changing one of those means changing this. The text is built from the sticker as it is
        // now, so a test has to set its fields before comparing.
        const QString id = QStringLiteral("192_168_0_5_3150620081530");
        return Line(Ident()) + Line("SHOWSTICKER!") + Line(id.toUtf8())
               + Block(pv::PackBytes(StickerText(sticker, id)));
    }

    QTemporaryDir dir;
    OutgoingSticker sticker;
    QByteArray written;
};

} // namespace

TEST_F(Sender, StickerWithoutAttachmentsEndsWithNoFiles)
{
    // Five answers are enough for a sticker without files: the sender does not wait for a reply to
    // NOFILES!.
    const SendResult result = send(Replies({"OK!", "OK!", "OK!", "OK!", "OK!"}));
    EXPECT_TRUE(result.Success);
    EXPECT_EQ(result.Text, TransferredText);
    EXPECT_EQ(written, opening() + Line("ATTACHMENTS!") + Line("NOFILES!"));
}

TEST_F(Sender, RefusalsBeforeTheAttachments)
{
    struct Case
    {
        const char *name;
        QByteArray replies;
        bool success;
        QString text;
        bool hasAttachments = false;
    };
    // Only a refused identification is reported as access denied, be it "NO!", "ERROR!" or a
    // lower-case "ok!". Refusals up to the block fail without a text of their own. Refused
    // attachments leave the transfer a success, and the text mentions them only if there were some
    // to send.
    const QList<Case> cases = {
        {"identification refused", Replies({"NO!"}), false, AccessDeniedText},
        {"identification unreadable", Replies({"ERROR!"}), false, AccessDeniedText},
        {"command refused", Replies({"OK!", "UNKNOWNCOMMAND!"}), false, QString()},
        {"ID refused", Replies({"OK!", "OK!", "ERROR!"}), false, QString()},
        {"block refused", Replies({"OK!", "OK!", "OK!", "ERROR!"}), false, QString()},
        {"replies compared exactly", Replies({"ok!"}), false, AccessDeniedText},
        {"attachments refused, none to send", Replies({"OK!", "OK!", "OK!", "OK!", "NO!"}), true, TransferredText},
        {"attachments refused", Replies({"OK!", "OK!", "OK!", "OK!", "NO!"}), true,
         TransferredText + AttachmentsRefusedText, true},
        {"connection lost", Replies({"OK!", "OK!"}), false, QStringLiteral("The remote host closed the connection")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sticker.HasAttachments = c.hasAttachments;
        const SendResult result = send(c.replies);
        EXPECT_EQ(result.Success, c.success);
        EXPECT_EQ(result.Text, c.text);
        EXPECT_FALSE(written.contains("NOFILES!"));
    }
}

TEST_F(Sender, RefusedFilesAreSkippedAndToldApart)
{
    addFile(QStringLiteral("only"), "0123456789");
    // The time is read back from the disk, as the file was made just now and the sender takes the
    // time from the file itself.
    const quint32 dos = DateTimeToFileDate(
        QDateTimeToDateTime(QFileInfo(dir.path() + QStringLiteral("/files/only")).lastModified()));
    const QList<QByteArray> steps = {Line("FILE!"), U32(10), Line("only"), U32(dos), Block("0123456789")};
    // What a refusal at each step means.
    const QList<FileRefusal> meanings = {FileRefusal::NoMoreFiles, FileRefusal::TooLarge, FileRefusal::NameRefused,
                                         FileRefusal::Refused, FileRefusal::NotStored};
    // Refused at each step in turn: the sender always goes on to the next
    // file, here "NOFILES!", and says which file did not arrive and why.
    for (const QByteArray &refusal : {QByteArray("NO!"), QByteArray("ERROR!")}) {
        for (int refusedAt = 0; refusedAt < steps.size(); ++refusedAt) {
            SCOPED_TRACE(refusal.toStdString() + " at step " + std::to_string(refusedAt));
            QByteArray fileReplies;
            QByteArray fileBytes;
            // With a refusal at step 2 the replies are "OK!", "OK!", "NO!", and the sender must
            // have written the command, the size and the name, but neither the time nor the bytes.
            for (int i = 0; i <= refusedAt; ++i) {
                fileReplies += Line(i == refusedAt ? refusal : "OK!");
                fileBytes += steps[i];
            }
            const SendResult result = send(Replies({"OK!", "OK!", "OK!", "OK!", "OK!"}) + fileReplies);
            EXPECT_TRUE(result.Success);
            EXPECT_EQ(result.Text, TransferredText);
            EXPECT_EQ(written, opening() + Line("ATTACHMENTS!") + fileBytes + Line("NOFILES!"));
            ASSERT_EQ(result.Undelivered.size(), 1);
            EXPECT_EQ(result.Undelivered[0].Name, QStringLiteral("only"));
            EXPECT_EQ(result.Undelivered[0].Why, meanings[refusedAt]);
            EXPECT_TRUE(result.Renamed.isEmpty());
        }
    }
    // Stored: nothing to report.
    const SendResult stored = send(Replies({"OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!"}));
    EXPECT_TRUE(stored.Success);
    EXPECT_TRUE(stored.Undelivered.isEmpty());
}

TEST_F(Sender, AttachmentsRefusedAsAWholeNameEveryFile)
{
    addFile(QStringLiteral("one"), "1");
    addFile(QStringLiteral("two"), "2");
    const SendResult result = send(Replies({"OK!", "OK!", "OK!", "OK!", "NO!"}));
    EXPECT_TRUE(result.Success);
    EXPECT_EQ(result.Text, TransferredText + AttachmentsRefusedText);
    QStringList names;
    for (const UndeliveredFile &file : result.Undelivered) {
        names.append(file.Name);
        EXPECT_EQ(file.Why, FileRefusal::NoAttachments);
    }
    // Sorted because the order is not the point here; the next test checks it.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_FALSE(written.contains("FILE!"));
}

// The recipient sees the files arrive in the order the Delivery Manager and
// the attachments window list them, whatever order the folder gives.
TEST_F(Sender, FilesGoInTheOrderTheListsShow)
{
    // Letter case counts only between names otherwise equal: plain byte order would put "B2.txt"
    // before "a.txt". The test needs a file system that keeps "A.txt" and "a.txt" apart.
    for (const char *name : {"b.txt", "A.txt", "c.txt", "a.txt", "B2.txt"})
        addFile(QString::fromLatin1(name), "x");
    // Each file refused at its "FILE!": the undelivered list follows the
    // order the files were offered in.
    const SendResult result = send(Replies({"OK!", "OK!", "OK!", "OK!", "OK!", "NO!", "NO!", "NO!", "NO!", "NO!"}));
    QStringList order;
    for (const UndeliveredFile &file : result.Undelivered)
        order.append(file.Name);
    EXPECT_EQ(order, (QStringList{QStringLiteral("A.txt"), QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                  QStringLiteral("B2.txt"), QStringLiteral("c.txt")}));
}

TEST_F(Sender, ANameTheReceiverRefusesIsOfferedWithUnderscores)
{
    // Needs a file system that allows a colon in a name. The sender changes the name before
    // offering it, so no refusal is needed first, and the file on disk keeps its own.
    addFile(QStringLiteral("minutes 10:30.txt"), "m");
    const SendResult result = send(Replies({"OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!", "OK!"}));
    EXPECT_TRUE(written.contains(Line("minutes 10_30.txt")));
    EXPECT_FALSE(written.contains("10:30"));
    ASSERT_EQ(result.Renamed.size(), 1);
    EXPECT_EQ(result.Renamed[0].Name, QStringLiteral("minutes 10:30.txt"));
    EXPECT_EQ(result.Renamed[0].SentAs, QStringLiteral("minutes 10_30.txt"));
    EXPECT_TRUE(result.Undelivered.isEmpty());
}

TEST(SendableNames, RefusedCharactersBecomeUnderscoresWithoutMeetingAnotherName)
{
    struct Case
    {
        const char *name;
        QString in;
        QStringList taken;
        QString out;
    };
    // The number goes before the extension and counts up from 2 until the name is free. Taken
    // names matter only for a name that had to be changed: "a_b" stays as it is even when it is on
    // the list, which may well contain the file itself.
    const QList<Case> cases = {
        {"plain name unchanged", QStringLiteral("report.txt"), {}, QStringLiteral("report.txt")},
        {"colon", QStringLiteral("minutes 10:30.txt"), {}, QStringLiteral("minutes 10_30.txt")},
        {"backslash", QStringLiteral("a\\b.txt"), {}, QStringLiteral("a_b.txt")},
        {"control characters", QStringLiteral("tab\there\nx\x7f"), {}, QStringLiteral("tab_here_x_")},
        {"dots only", QStringLiteral("..."), {}, QStringLiteral("___")},
        {"dots with more are fine", QStringLiteral("...x"), {}, QStringLiteral("...x")},
        {"non-ASCII kept", QStringLiteral("caf\u00e9:1"), {}, QStringLiteral("caf\u00e9_1")},
        {"meets another file", QStringLiteral("a:b.txt"), {QStringLiteral("a_b.txt")}, QStringLiteral("a_b (2).txt")},
        {"meets two", QStringLiteral("a:b.txt"), {QStringLiteral("a_b.txt"), QStringLiteral("a_b (2).txt")},
         QStringLiteral("a_b (3).txt")},
        {"no extension", QStringLiteral("a:b"), {QStringLiteral("a_b")}, QStringLiteral("a_b (2)")},
        {"a name that needs no change keeps it", QStringLiteral("a_b"), {QStringLiteral("a_b")},
         QStringLiteral("a_b")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = SendableName(c.in, c.taken);
        EXPECT_EQ(out, c.out);
        // Ties the two functions together: whatever SendableName returns must pass the check the
        // receiver makes, or the renamed file would still be refused.
        EXPECT_TRUE(IsPlainName(out));
    }
}

// ---- Both sides ------------------------------------------------------------------

TEST(SenderAndReceiver, ThreeFilesWithALimitOfTwo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.path() + QStringLiteral("/source/");
    QDir().mkpath(source);
    for (const char *name : {"a", "b", "c"}) {
        QFile file(source + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pv::PackBytes(QByteArray(3000, name[0])));
    }
    OutgoingSticker sticker;
    sticker.FromUser = QStringLiteral("ann");
    sticker.FromPC = QStringLiteral("desk");
    sticker.Note = QStringLiteral("two lines\nhere");
    sticker.AttachmentFolder = source;
    sticker.HasAttachments = true;

    QList<QByteArray> handedOver;
    ReceiverHooks hooks;
    // Apart from the source folder, so the files counted at the end can only be ones that went
    // over the wire.
    hooks.Folder = dir.path() + QStringLiteral("/inbox/");
    QDir().mkpath(hooks.Folder);
    hooks.PeerAddress = QStringLiteral("10.1.2.3");
    hooks.Admit = [](const Identity &, const QString &) {
        // Attachments allowed, at most two files, and a size limit far above these small files, so
        // the third can fail for the count alone.
        return std::optional<ReceiverSettings>(ReceiverSettings{true, 2, 500});
    };
    hooks.HandOver = [&](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        handedOver.append(file.readAll());
        QFile::remove(path);
        return true;
    };

    PipePair pipe;
    ReceiverStats stats;
    // The statistics and the handed-over texts are written on this thread. They are read after the
    // join, once the closed sender has let the receiver finish.
    std::thread receiver([&] { stats = RunReceiver(pipe.receiver, hooks); });
    const SendResult result = RunSender(pipe.sender, sticker, Moment(2020, 6, 15, 8, 15, 30));
    pipe.sender.Close();
    receiver.join();

    EXPECT_TRUE(result.Success);
    EXPECT_EQ(result.Text, TransferredText);
    // The third file offered is named as refused for the count.
    ASSERT_EQ(result.Undelivered.size(), 1);
    EXPECT_EQ(result.Undelivered[0].Why, FileRefusal::NoMoreFiles);
    // The name is taken from the result and not assumed to be "c", so the check holds in whatever
    // order the files were offered. The 0 after the address in the folder name is the colour,
    // which this sticker leaves unset.
    EXPECT_FALSE(QFileInfo::exists(hooks.Folder + QStringLiteral("10_1_2_3_0150620081530/")
                                   + result.Undelivered[0].Name));
    ASSERT_EQ(handedOver.size(), 1);
    const StickerValues values(handedOver[0]);
    EXPECT_EQ(values.Value(QStringLiteral("Note")), QStringLiteral("two lines^^here"));
    EXPECT_EQ(values.Value(QStringLiteral("ID")), QStringLiteral("10_1_2_3_0150620081530"));
    EXPECT_EQ(values.Value(QStringLiteral("RemoteIP")), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(stats.FilesStored, 2);
    EXPECT_EQ(QDir(hooks.Folder + QStringLiteral("10_1_2_3_0150620081530")).entryList(QDir::Files).size(), 2);
}
