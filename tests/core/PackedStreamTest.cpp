// Packed streams, compressed text and their file forms, including hostile input.
#include "support/FileSizeLimit.h"
#include "core/PackedStream.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

// Packs bytes into a level 9 zlib stream followed by an eight-byte length, unpacks them again, and
// checks every result against known bytes. Fixed-seed generators make the data repeatable, and one
// shared sample with its packed form is cut, damaged or relabelled by small helpers to give the
// bad inputs. The stream tests run over memory buffers and a sequential device, the text tests use
// a zlib stream without the length, and the file tests work in a temporary folder. Unpacking a bad
// stream fails but keeps the good bytes before the fault, while the file form accepts such a
// prefix as success.
QByteArray randomBytes(qsizetype size, std::uint32_t seed)
{
    std::mt19937 gen(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (char &c : data)
        c = static_cast<char>(gen() & 0xFF);
    return data;
}

// The seed is fixed, so a shorter result is a prefix of a longer one. Words are added until the
// size is reached or passed, then the overshoot is cut off, which makes the length exact even in
// the middle of a word.
QByteArray textBytes(qsizetype size)
{
    static const char *words[] = {"sticker ", "note ", "alarm ", "the ", "of ", "attach\r\n",
                                  "Pinvale ", "zlib ", "packed ", "remember "};
    std::mt19937 gen(7);
    QByteArray data;
    while (data.size() < size)
        data += words[gen() % 10];
    data.truncate(size);
    return data;
}

// Builds the trailer independently of the packing code, lowest byte first: 300000 is 0x493E0 and
// gives E0 93 04 followed by five zero bytes.
QByteArray lengthField(qint64 n)
{
    QByteArray field(8, '\0');
    // The cast to unsigned makes negative lengths well defined here: -1 becomes eight FF bytes,
    // which the bad-length case relies on.
    for (int i = 0; i < 8; ++i)
        field[i] = static_cast<char>((static_cast<quint64>(n) >> (8 * i)) & 0xFF);
    return field;
}

// Gives the reference stream from zlib itself, so the packing code is not compared with its own
// output.
QByteArray zlibLevel9(const QByteArray &data)
{
    // On entry size is the room in the buffer and compress2 replaces it with the bytes written;
    // compressBound is the worst case, so the call cannot run out of room.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    // A fatal ASSERT needs a function that returns void, so a failure is only recorded here and
    // the function goes on.
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                        reinterpret_cast<const Bytef *>(data.constData()),
                        static_cast<uLong>(data.size()), 9),
              Z_OK);
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

// Outcome of one unpack call. The data counts even when ok is false, because bytes written before
// the fault stay in it.
struct Unpacked {
    bool ok;
    pv::StreamError error;
    QByteArray data;
};

Unpacked unpack(const QByteArray &packed, qint64 maxLength = pv::NoLengthLimit)
{
    // The error starts as None, so a successful call that reported one would show up in the
    // round-trip test.
    Unpacked result{false, pv::StreamError::None, {}};
    result.ok = pv::UnpackBytes(packed, result.data, maxLength, &result.error);
    return result;
}

TEST(PackedStream, AbcGivesLevel9ZlibStreamAndLittleEndianLength)
{
    const QByteArray packed = pv::PackBytes("abc");
    // Two header bytes and eight length bytes already make 10, so anything longer also holds
    // compressed data, and the slices below cannot overlap.
    ASSERT_GT(packed.size(), 10);
    // 78 DA is the zlib header for a 32K window at the highest compression level.
    EXPECT_EQ(packed.left(2), QByteArray::fromHex("78DA"));
    EXPECT_EQ(packed.right(8), QByteArray::fromHex("0300000000000000"));
    EXPECT_EQ(packed.chopped(8), zlibLevel9("abc"));
}

// Nothing in means nothing out: neither an empty zlib stream nor a zero length is written.
// Unpacking no bytes is then the separate EmptySource case.
TEST(PackedStream, EmptyInputGivesNoBytesAndRewindsDestination)
{
    QBuffer source;
    source.open(QIODevice::ReadOnly);
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    EXPECT_TRUE(CompressStream(source, destination));
    EXPECT_EQ(destination.size(), 0);
    EXPECT_EQ(destination.pos(), 0);
}

TEST(PackedStream, PacksFromSourceStartAndRewindsDestination)
{
    const QByteArray data = textBytes(300000);
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    source.seek(data.size()); // a caller that just wrote the data
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    ASSERT_TRUE(CompressStream(source, destination));
    EXPECT_EQ(destination.pos(), 0);
    // All 300000 bytes must be there although the source stood at its end, so packing has to go
    // back to the start by itself.
    EXPECT_EQ(destination.data(), zlibLevel9(data) + lengthField(data.size()));
}

struct RoundTripCase {
    const char *label;
    QByteArray data;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of a dump of
// the bytes.
void PrintTo(const RoundTripCase &c, std::ostream *os) { *os << c.label; }

class PackedRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PackedRoundTrip, UnpackGivesTheOriginalBytes)
{
    const QByteArray &data = GetParam().data;
    const QByteArray packed = pv::PackBytes(data);
    // The trailer holds the length before packing, not the size of the zlib data.
    EXPECT_EQ(packed.right(8), lengthField(data.size()));
    const Unpacked result = unpack(packed);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.error, pv::StreamError::None);
    EXPECT_EQ(result.data, data);
}

// Sizes one below, at and one above the chunk size catch loops that lose or repeat a byte at a
// buffer edge. Random bytes hardly shrink, so the packed side is near those edges too. The labels
// become test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PackedRoundTrip,
    ::testing::Values(RoundTripCase{"OneByte", QByteArray(1, 'x')},
                      RoundTripCase{"ChunkMinusOne", randomBytes(pv::StreamChunkBytes - 1, 1)},
                      RoundTripCase{"Chunk", randomBytes(pv::StreamChunkBytes, 2)},
                      RoundTripCase{"ChunkPlusOne", randomBytes(pv::StreamChunkBytes + 1, 3)},
                      RoundTripCase{"Text1MB", textBytes(1 << 20)},
                      // Output many times larger than input crosses every buffer edge.
                      RoundTripCase{"Zeros3MB", QByteArray(3 << 20, '\0')}),
    [](const auto &info) { return std::string(info.param.label); });

// A packed stream of text big enough to span several inflate calls.
const QByteArray &sample()
{
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid. The text comes first and shrinks well; the random tail does not, and so fills most of
    // the packed form.
    static const QByteArray data = textBytes(600000) + randomBytes(200000, 9);
    return data;
}
const QByteArray &samplePacked()
{
    static const QByteArray packed = pv::PackBytes(sample());
    return packed;
}

// Swaps only the trailer and leaves the zlib data whole, so any error comes from the claimed
// length alone.
QByteArray withLength(qint64 n)
{
    return samplePacked().chopped(8) + lengthField(n);
}

// One bad input with the error and output it must give. Cases that do not test the caller's limit
// pass -1 as maxLength.
struct BadCase {
    const char *label;
    QByteArray packed;
    qint64 maxLength;
    pv::StreamError error;
    qsizetype written;     // bytes expected in the destination, -1: a prefix, see below
};

class PackedBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(PackedBadInput, FailsAndKeepsOnlyTheGoodPrefix)
{
    const BadCase &c = GetParam();
    const Unpacked result = unpack(c.packed, c.maxLength);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
    if (c.written >= 0) {
        EXPECT_EQ(result.data.size(), c.written);
    } else {
        // Cut data: the bytes it held came out, nothing was made up after them.
        EXPECT_GT(result.data.size(), 0);
        EXPECT_LT(result.data.size(), sample().size());
    }
    // Holds for every case: whatever came out must match the start of the sample, and an empty
    // result matches trivially.
    EXPECT_EQ(result.data, sample().left(result.data.size()));
}

void PrintTo(const BadCase &c, std::ostream *os) { *os << c.label; }

// Flips bits in 16 bytes at the middle of the zlib data. XOR with a nonzero value changes each of
// them for certain, and leaving out the last 8 bytes when finding the middle keeps the length
// field intact.
QByteArray damaged()
{
    QByteArray packed = samplePacked();
    const qsizetype at = (packed.size() - 8) / 2;
    for (qsizetype i = at; i < at + 16; ++i)
        packed[i] = static_cast<char>(packed[i] ^ 0x5A);
    return packed;
}

// The cut stream gets the full, correct length back, so only the end of the data can reveal that
// half is missing.
QByteArray truncatedHalf()
{
    const QByteArray zlib = samplePacked().chopped(8);
    return zlib.left(zlib.size() / 2) + lengthField(sample().size());
}

// Index size - 9 is the last byte before the eight-byte length, which is the last byte of the zlib
// checksum. The compressed data is untouched, so all bytes come out before the mismatch is seen.
QByteArray badChecksum()
{
    QByteArray packed = samplePacked();
    packed[packed.size() - 9] = static_cast<char>(packed[packed.size() - 9] ^ 1);
    return packed;
}

// Must equal sample().size(), 600000 bytes of text plus 200000 random ones; change both together.
const qsizetype whole = 800000;

// Fewer than 8 bytes cannot hold the length and are TooShort; exactly 8 hold a length but no data.
// A claim of 800001 runs out of data after 800000 bytes, and a claim of 799999 stops there with
// ExcessData. A negative length or one above the caller's limit is refused before anything is
// written.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackedBadInput,
    ::testing::Values(
        BadCase{"Empty", QByteArray(), -1, pv::StreamError::EmptySource, 0},
        BadCase{"OneByte", QByteArray(1, '\x78'), -1, pv::StreamError::TooShort, 0},
        BadCase{"SevenBytes", QByteArray::fromHex("78DA4B4C4A0600"), -1, pv::StreamError::TooShort, 0},
        BadCase{"LengthOnly", lengthField(3), -1, pv::StreamError::MissingData, 0},
        BadCase{"Garbage", randomBytes(40, 5) + lengthField(10), -1, pv::StreamError::DamagedData, 0},
        BadCase{"NegativeLength", withLength(-1), -1, pv::StreamError::BadLength, 0},
        // A forged huge length must not be allocated; the data's bytes still come out.
        BadCase{"Forged2Pow62", withLength(qint64(1) << 62), -1, pv::StreamError::MissingData, whole},
        BadCase{"LengthOneTooLarge", withLength(whole + 1), -1, pv::StreamError::MissingData, whole},
        BadCase{"LengthOneTooSmall", withLength(whole - 1), -1, pv::StreamError::ExcessData, whole - 1},
        BadCase{"LengthAboveCallerLimit", samplePacked(), whole - 1, pv::StreamError::BadLength, 0},
        BadCase{"TruncatedHalf", truncatedHalf(), -1, pv::StreamError::MissingData, -1},
        BadCase{"WrongChecksum", badChecksum(), -1, pv::StreamError::DamagedData, whole}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(PackedStream, DamagedDataKeepsTheBytesInflatedBeforeTheDamage)
{
    // The damage sits at half of the zlib data, well past the text part's
    // compressed form; what was inflated from before it is exact. Bytes
    // inflated after it may be wrong, which the checksum then reports.
    const Unpacked result = unpack(damaged());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, pv::StreamError::DamagedData);
    // Lies well inside the 600000 bytes of text, all of which were compressed ahead of the damage,
    // so these bytes must be exact.
    const qsizetype good = 400000;
    // Fatal, because with less output the prefix comparison at the end would fail for a misleading
    // reason.
    ASSERT_GE(result.data.size(), good);
    // The claimed length caps the output even when damaged data would inflate to more.
    EXPECT_LE(result.data.size(), sample().size());
    EXPECT_EQ(result.data.left(good), sample().left(good));
}

TEST(PackedStream, ZlibBombWithSmallLengthStopsAtTheLength)
{
    // 64 MB of zeros squeezed to about 64 kilobytes, claiming 10 bytes.
    z_stream zs{};
    // Streaming deflate lets one 1 MiB block of zeros be fed 64 times, so the 64 MiB never exist
    // in memory at once.
    ASSERT_EQ(deflateInit(&zs, 9), Z_OK);
    QByteArray bomb;
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out(1 << 16, '\0');
    for (int i = 0; i < 64; ++i) {
        // zlib declares its input pointer without const by default, but deflate only reads from
        // it.
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        zs.avail_in = static_cast<uInt>(zeros.size());
        // Only the last of the 64 rounds ends the stream; finishing earlier would close it before
        // the remaining zeros.
        const int flush = i == 63 ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer means deflate may hold more, so it is called again until some room
        // is left over.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(out.data());
            zs.avail_out = static_cast<uInt>(out.size());
            deflate(&zs, flush);
            // The buffer size minus the room left is what this call produced.
            bomb.append(out.constData(), out.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    ASSERT_LT(bomb.size(), 1 << 20);

    // The data would inflate to 67108864 bytes, but output stops at the claimed 10 and the surplus
    // is reported.
    Unpacked small = unpack(bomb + lengthField(10));
    EXPECT_FALSE(small.ok);
    EXPECT_EQ(small.error, pv::StreamError::ExcessData);
    EXPECT_EQ(small.data, QByteArray(10, '\0'));

    // The honest length is refused up front by a caller that unpacks into memory.
    Unpacked limited = unpack(bomb + lengthField(qint64(64) << 20), 1 << 20);
    EXPECT_FALSE(limited.ok);
    EXPECT_EQ(limited.error, pv::StreamError::BadLength);
    EXPECT_TRUE(limited.data.isEmpty());
}

TEST(PackedStream, BytesBetweenStreamEndAndLengthAreIgnored)
{
    // Unpacking ends where the zlib stream ends and takes the length from the last 8 bytes, so the
    // four bytes between them do no harm. Compressed text is stricter and refuses trailing bytes.
    const QByteArray packed = zlibLevel9("abc") + "junk" + lengthField(3);
    const Unpacked result = unpack(packed);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.data, "abc");
}

TEST(PackedStream, DestinationThatRefusesBytesFails)
{
    QBuffer source;
    source.setData(pv::PackBytes("abc"));
    source.open(QIODevice::ReadOnly);
    QBuffer readOnly;
    // A QBuffer opened only for reading refuses every write, which stands for any destination that
    // fails.
    readOnly.open(QIODevice::ReadOnly);
    pv::StreamError error = pv::StreamError::None;
    EXPECT_FALSE(DecompressStream(source, readOnly, &error));
    EXPECT_EQ(error, pv::StreamError::WriteFailed);

    QBuffer plain;
    plain.setData("abc");
    plain.open(QIODevice::ReadOnly);
    EXPECT_FALSE(CompressStream(plain, readOnly, &error));
    EXPECT_EQ(error, pv::StreamError::WriteFailed);
}

// A socket-like device: bytes come in order and cannot be read from the end.
class SequentialBuffer : public QIODevice {
public:
    // Set the data before reading begins, as the read position is not moved back.
    void setData(const QByteArray &data) { data_ = data; }
    bool isSequential() const override { return true; }
    // The base class counts bytes it has already taken into its own buffer, which at_ has passed,
    // so both parts are needed for the true total.
    qint64 bytesAvailable() const override { return data_.size() - at_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        // At the end this gives 0, so the reader gets no bytes rather than an error.
        const qint64 n = qMin(max, data_.size() - at_);
        memcpy(out, data_.constData() + at_, static_cast<size_t>(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray data_;
    // Index of the next byte to hand out, from 0 up to the size of data_.
    qint64 at_ = 0;
};

// Packing needs just one pass from front to back. Unpacking needs the length at the very end of
// the source, so a device that cannot seek is refused before any output.
TEST(PackedStream, SequentialSourcePacksButCannotBeUnpacked)
{
    SequentialBuffer plain;
    plain.setData("abc");
    plain.open(QIODevice::ReadOnly);
    QBuffer packed;
    packed.open(QIODevice::ReadWrite);
    ASSERT_TRUE(CompressStream(plain, packed));
    EXPECT_EQ(packed.data(), pv::PackBytes("abc"));

    SequentialBuffer source;
    source.setData(packed.data());
    source.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    pv::StreamError error = pv::StreamError::None;
    EXPECT_FALSE(DecompressStream(source, out, &error));
    EXPECT_EQ(error, pv::StreamError::NotSeekable);
    EXPECT_TRUE(out.data().isEmpty());
}

// ---- compressed text ----

TEST(CompressedText, AbcIsTheBareZlibStream)
{
    // After the two header bytes and five of deflate data comes the checksum 024D0127. Its low
    // half is 1+97+98+99 = 295 (0x127) and its high half sums the running totals, 98+196+295 = 589
    // (0x24D).
    EXPECT_EQ(CompressText("abc"), QByteArray::fromHex("78DA4B4C4A0600024D0127"));
    EXPECT_TRUE(CompressText(QString()).isEmpty());
}

TEST(CompressedText, RoundTripsUtf8)
{
    // The tab, the accented letter and the Cyrillic ones, each of two bytes in UTF-8, would be
    // lost or changed by an 8-bit text conversion.
    const QString text = QStringLiteral("DESK-PC\tZo\u00EB \u041F\u041A");
    EXPECT_EQ(DecompressText(CompressText(text)), text);
}

struct TextCase {
    const char *label;
    QByteArray bytes;
    QString expected;
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.label; }

class DecompressTextCases : public ::testing::TestWithParam<TextCase> {};

// There is no error value: any fault gives an empty string. A null and an empty QString compare
// equal, so this does not tell them apart.
TEST_P(DecompressTextCases, GivesTheTextOrNothing)
{
    EXPECT_EQ(DecompressText(GetParam().bytes), GetParam().expected);
}

// A missing or wrong checksum and even one trailing byte void the whole text, which is also why a
// packed stream with its length is refused. Text exactly at the bound passes; one byte more gives
// nothing, not a shortened text.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecompressTextCases,
    ::testing::Values(
        TextCase{"Empty", QByteArray(), QString()},
        TextCase{"Valid", QByteArray::fromHex("78DA4B4C4A0600024D0127"), QStringLiteral("abc")},
        TextCase{"Truncated", QByteArray::fromHex("78DA4B4C4A06"), QString()},
        TextCase{"WrongChecksum", QByteArray::fromHex("78DA4B4C4A0600024D0128"), QString()},
        TextCase{"TrailingBytes", QByteArray::fromHex("78DA4B4C4A0600024D012700"), QString()},
        TextCase{"Garbage", QByteArray("not compressed at all"), QString()},
        TextCase{"PackedStreamIsNotText", pv::PackBytes("abc"), QString()},
        TextCase{"AtTheBound", zlibLevel9(QByteArray(pv::MaxDecompressedTextBytes, 'a')),
                 QString(pv::MaxDecompressedTextBytes, QLatin1Char('a'))},
        TextCase{"OneBeyondTheBound",
                 zlibLevel9(QByteArray(pv::MaxDecompressedTextBytes + 1, 'a')), QString()},
        TextCase{"Bomb", zlibLevel9(QByteArray(16 << 20, 'a')), QString()}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- file forms ----

class PackedFiles : public ::testing::Test {
protected:
    // Each test gets a new fixture and so its own folder, removed with everything in it when the
    // test ends.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    // A failed ASSERT leaves only this helper, not the calling test, though the test is still
    // marked as failed.
    void write(const QString &name, const QByteArray &data) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(data), data.size());
    }
    QByteArray read(const QString &name) const
    {
        QFile f(path(name));
        // The marker tells a file that cannot be opened from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(PackedFiles, RoundTripReplacesExistingFiles)
{
    const QByteArray data = textBytes(500000) + randomBytes(100000, 4);
    write("source.bin", data);
    write("stored", "old stored bytes");
    write("out.bin", "old extracted bytes, longer than nothing");
    ASSERT_TRUE(PackFile(path("source.bin"), path("stored")));
    EXPECT_EQ(read("stored"), pv::PackBytes(data));
    ASSERT_TRUE(UnpackFile(path("stored"), path("out.bin")));
    EXPECT_EQ(read("out.bin"), data);
}

// The file form takes an empty stored file as an empty original, where UnpackBytes reports
// EmptySource.
TEST_F(PackedFiles, EmptyFilePacksToEmptyAndUnpacksToEmpty)
{
    write("empty", QByteArray());
    ASSERT_TRUE(PackFile(path("empty"), path("stored")));
    EXPECT_EQ(read("stored"), QByteArray());
    EXPECT_TRUE(UnpackFile(path("stored"), path("out")));
    EXPECT_EQ(read("out"), QByteArray());
}

// Unlike UnpackBytes, which fails on the same bytes, the file form keeps what could be recovered
// and returns true.
TEST_F(PackedFiles, DamagedStoredFileExtractsItsGoodPrefixAndSucceeds)
{
    write("stored", truncatedHalf());
    EXPECT_TRUE(UnpackFile(path("stored"), path("out")));
    const QByteArray out = read("out");
    EXPECT_GT(out.size(), 0);
    EXPECT_LT(out.size(), sample().size());
    EXPECT_EQ(out, sample().left(out.size()));
}

TEST_F(PackedFiles, MissingSourceOrUncreatableDestinationFailsWithReason)
{
    write("source", "data");
    QString reason;
    EXPECT_FALSE(PackFile(path("missing"), path("stored"), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(QFile::exists(path("stored")));

    // Cleared before each call, so a reason left from the previous one cannot satisfy the check.
    reason.clear();
    EXPECT_FALSE(PackFile(path("source"), path("no/such/folder/stored"), &reason));
    EXPECT_FALSE(reason.isEmpty());

    reason.clear();
    EXPECT_FALSE(UnpackFile(path("missing"), path("out"), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(QFile::exists(path("out")));

    // The stored file has to be good here, so that only the missing destination folder can cause
    // the failure.
    ASSERT_TRUE(PackFile(path("source"), path("stored")));
    EXPECT_FALSE(UnpackFile(path("stored"), path("no/such/folder/out")));
}

TEST_F(PackedFiles, FullDiskWhileUnpackingFailsAndLeavesNoPartialFile)
{
    write("stored", pv::PackBytes(randomBytes(1 << 20, 6)));
    QString reason;
    // Starts as true, so the check below can only pass if the call really returned false.
    bool unpacked = true;
    {
        // The block confines the limit to the unpacking. The stored data grows to 1 MiB, four
        // times the limit, so writing fails partway.
        FileSizeLimit full(256 * 1024);
        ASSERT_TRUE(full.active());
        unpacked = UnpackFile(path("stored"), path("out"), &reason);
    }
    EXPECT_FALSE(unpacked);
    EXPECT_TRUE(reason.contains("too large", Qt::CaseInsensitive)) << reason.toStdString();
    EXPECT_FALSE(QFile::exists(path("out")));
}

TEST_F(PackedFiles, FolderAsSourceFails)
{
    QString reason;
    EXPECT_FALSE(PackFile(dir.path(), path("stored"), &reason));
    EXPECT_FALSE(QFile::exists(path("stored")));
}

// ---- progress, stopping and the length of a stored file ----

TEST_F(PackedFiles, ProgressCountsTheSourceAndAStopLeavesNoFileBehind)
{
    // Two and a half chunks, so the data spans several chunks and ends in a partial one.
    const QByteArray data = randomBytes(5 * pv::StreamChunkBytes / 2, 7);
    write("source.bin", data);

    // Both directions report the bytes of their source, rising to its size.
    for (const bool packing : {true, false}) {
        QList<qint64> seen;
        qint64 total = 0;
        const pv::StreamProgress count = [&](qint64 done, qint64 t) {
            seen.append(done);
            total = t;
            return true;
        };
        if (packing)
            ASSERT_TRUE(PackFile(path("source.bin"), path("stored"), nullptr, count));
        else
            ASSERT_TRUE(UnpackFile(path("stored"), path("out.bin"), nullptr, count));
        // When unpacking, the total counts only the zlib data, so the eight-byte length is taken
        // off the size of the stored file.
        const qint64 size = QFileInfo(path(packing ? "source.bin" : "stored")).size() - (packing ? 0 : 8);
        ASSERT_FALSE(seen.isEmpty()) << packing;
        EXPECT_EQ(total, size) << packing;
        // Equal neighbours are allowed: progress may repeat a value but must not go back.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << packing;
        EXPECT_LE(seen.last(), size) << packing;
    }
    EXPECT_EQ(read("out.bin"), data);

    // A stop in the middle: the earlier stored file and the earlier
    // extracted file stay as they were, and nothing else is written.
    const QByteArray stored = read("stored");
    write("other.bin", randomBytes(3 * pv::StreamChunkBytes, 8));
    // Hidden files are listed too, so a leftover temporary file would show up as a difference.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    int calls = 0;
    // Returns true on the first call and false from the second on, so work has begun when the stop
    // comes.
    const pv::StreamProgress stopAtSecond = [&](qint64, qint64) { return ++calls < 2; };
    QString reason;
    EXPECT_FALSE(PackFile(path("other.bin"), path("stored"), &reason, stopAtSecond));
    EXPECT_EQ(reason, pv::StreamErrorText(pv::StreamError::Cancelled));
    EXPECT_EQ(read("stored"), stored);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);

    // Without the reset the counter would be past 2 already and the stop would come at the first
    // call.
    calls = 0;
    EXPECT_FALSE(UnpackFile(path("stored"), path("cut.bin"), &reason, stopAtSecond));
    EXPECT_FALSE(QFile::exists(path("cut.bin")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);

    // The stream routines say why they stopped.
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    pv::StreamError error = pv::StreamError::None;
    EXPECT_FALSE(CompressStream(source, sink, &error, [](qint64, qint64) { return false; }));
    EXPECT_EQ(error, pv::StreamError::Cancelled);
}

// Only the trailing field is read; the zlib data is not checked, which is why eight bytes holding
// 5 give 5. An empty file counts as length 0, while -1 marks a file that is missing, too short or
// has a negative field.
TEST_F(PackedFiles, PackedLengthIsTheSizeBeforePacking)
{
    struct Case {
        const char *label;
        QByteArray stored;
        qint64 length;
    };
    const QByteArray big = textBytes(300000);
    const Case cases[] = {
        {"empty stored file", QByteArray(), 0},
        {"38 bytes of text", pv::PackBytes(QByteArray(38, 'x')), 38},
        {"abc", pv::PackBytes("abc"), 3},
        {"larger than a buffer", pv::PackBytes(big), big.size()},
        {"field only", QByteArray::fromHex("0500000000000000"), 5},
        {"seven bytes", QByteArray(7, '\x01'), -1},
        {"negative field", QByteArray::fromHex("78da0000ffffffffffffffff"), -1},
    };
    for (const Case &c : cases) {
        write("stored", c.stored);
        EXPECT_EQ(pv::PackedLength(path("stored")), c.length) << c.label;
    }
    EXPECT_EQ(pv::PackedLength(path("missing")), -1);
    EXPECT_EQ(pv::PackedLength(dir.path()), -1);
}

} // namespace
