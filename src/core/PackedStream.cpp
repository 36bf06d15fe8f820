/*
 * Packs and unpacks data with zlib, as streams between devices, as files and as short texts held
 * in memory. The file and byte-array forms open their devices and leave the work to CompressStream
 * and DecompressStream, which move data through two fixed buffers and report a StreamError. The
 * packed form ends with the length of the original data, which unpacking reads first and compares
 * with what the inflater yields. The text forms call zlib directly, carry no length, and answer a
 * fault with an empty result.
 */
#include "core/PackedStream.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include <zlib.h>

#include <climits>
#include <memory>

namespace {

constexpr int LengthFieldBytes = 8;
constexpr int BestCompression = 9;

// Lets a routine record the error and leave in one statement; a null error pointer means the
// caller only wants the bool.
bool fail(pv::StreamError *error, pv::StreamError what)
{
    if (error)
        *error = what;
    return false;
}

void rewind(QIODevice &device)
{
    if (!device.isSequential())
        device.seek(0);
}

// Lowest byte first, whatever the byte order of the machine: 300 (0x012C) is stored as 2C 01
// followed by six zero bytes.
void putLength(char *out, qint64 length)
{
    auto value = static_cast<quint64>(length);
    for (int i = 0; i < LengthFieldBytes; ++i) {
        out[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

// Starts at the last byte, which is the highest. The cast to unsigned char keeps bytes of 0x80 and
// above from spreading their sign over the value. A field with its top bit set comes out negative,
// and both callers turn that down.
qint64 getLength(const char *in)
{
    quint64 value = 0;
    for (int i = LengthFieldBytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    return static_cast<qint64>(value);
}

// A short write is retried, so a full disk ends in a write that fails with
// the system's reason rather than in a silent partial count.
bool writeAll(QIODevice &device, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 written = device.write(data, size);
        // Zero counts as a failure too, since a device that takes nothing would keep this loop
        // running forever.
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Ends the z_stream on every way out of the routines below.
struct DeflateGuard {
    z_stream *stream;
    ~DeflateGuard() { deflateEnd(stream); }
};
struct InflateGuard {
    z_stream *stream;
    ~InflateGuard() { inflateEnd(stream); }
};

} // namespace

namespace pv {

QString StreamErrorText(StreamError error)
{
    switch (error) {
    case StreamError::None: return QStringLiteral("No error");
    case StreamError::EmptySource: return QStringLiteral("The packed data is empty");
    case StreamError::TooShort: return QStringLiteral("The packed data is too short");
    case StreamError::NotSeekable: return QStringLiteral("The packed data cannot be read from its end");
    case StreamError::BadLength: return QStringLiteral("The packed data has an unacceptable length");
    case StreamError::DamagedData: return QStringLiteral("The packed data is damaged");
    case StreamError::MissingData: return QStringLiteral("The packed data is incomplete");
    case StreamError::ExcessData: return QStringLiteral("The packed data holds more than its length says");
    case StreamError::ReadFailed: return QStringLiteral("The data could not be read");
    case StreamError::WriteFailed: return QStringLiteral("The data could not be written");
    case StreamError::Cancelled: return QStringLiteral("Cancelled");
    }
    return QString();
}

qint64 PackedLength(const QString &packedPath)
{
    QFile file(packedPath);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 size = file.size();
    if (size == 0)
        return 0; // empty data packs to nothing
    char field[LengthFieldBytes];
    if (size < LengthFieldBytes || !file.seek(size - LengthFieldBytes)
        || file.read(field, LengthFieldBytes) != LengthFieldBytes)
        return -1;
    const qint64 length = getLength(field);
    // A negative field is folded into -1, so callers have a single value to test for.
    return length < 0 ? -1 : length;
}

QByteArray PackBytes(const QByteArray &data)
{
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QByteArray packed;
    QBuffer destination(&packed);
    destination.open(QIODevice::WriteOnly);
    CompressStream(source, destination);
    destination.close();
    return packed;
}

bool UnpackBytes(const QByteArray &packed, QByteArray &data, qint64 maxLength,
                 StreamError *error)
{
    // Cleared first, so a failure leaves only the bytes inflated by this call, never old content.
    data.clear();
    QBuffer source;
    source.setData(packed);
    source.open(QIODevice::ReadOnly);
    QBuffer destination(&data);
    destination.open(QIODevice::WriteOnly);
    const bool ok = DecompressStream(source, destination, error, maxLength);
    destination.close();
    return ok;
}

} // namespace pv

bool CompressStream(QIODevice &source, QIODevice &destination, pv::StreamError *error,
                    const pv::StreamProgress &progress)
{
    using pv::StreamError;
    if (error)
        *error = StreamError::None;
    if (!source.isReadable())
        return fail(error, StreamError::ReadFailed);
    if (!destination.isWritable())
        return fail(error, StreamError::WriteFailed);
    if (!source.isSequential() && !source.seek(0))
        return fail(error, StreamError::ReadFailed);

    const auto in = std::make_unique<char[]>(pv::StreamChunkBytes);
    const auto out = std::make_unique<char[]>(pv::StreamChunkBytes);

    // Used for progress reports alone; the length written at the end comes from the bytes really
    // read.
    const qint64 total = source.isSequential() ? -1 : source.size();
    qint64 got = source.read(in.get(), pv::StreamChunkBytes);
    // Failures return at once: seeking would clear the device's error text.
    if (got < 0)
        return fail(error, StreamError::ReadFailed);
    if (got == 0) {
        // Empty data packs to nothing at all, not even a length.
        rewind(destination);
        return true;
    }

    // Zeroed, because deflateInit reads the allocator fields, and null there selects zlib's
    // default allocation.
    z_stream zs{};
    if (deflateInit(&zs, BestCompression) != Z_OK)
        return fail(error, StreamError::WriteFailed);
    // Created only after deflateInit has succeeded, so deflateEnd never runs on a stream that was
    // not set up.
    DeflateGuard guard{&zs};

    qint64 done = got;
    int flush = Z_NO_FLUSH;
    for (;;) {
        zs.next_in = reinterpret_cast<Bytef *>(in.get());
        zs.avail_in = static_cast<uInt>(got);
        // A full output buffer may mean that zlib holds more output, so deflate is called again
        // until it leaves room. By then it has also consumed all the input, and the input buffer
        // can be refilled.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(out.get());
            zs.avail_out = static_cast<uInt>(pv::StreamChunkBytes);
            deflate(&zs, flush);
            const qint64 have = pv::StreamChunkBytes - zs.avail_out;
            if (!writeAll(destination, out.get(), have))
                return fail(error, StreamError::WriteFailed);
        } while (zs.avail_out == 0);
        // The inner loop has drained everything by now, the closing checksum included, so the zlib
        // stream is complete.
        if (flush == Z_FINISH)
            break;
        if (progress && !progress(done, total))
            return fail(error, StreamError::Cancelled);
        got = source.read(in.get(), pv::StreamChunkBytes);
        if (got < 0)
            return fail(error, StreamError::ReadFailed);
        done += got;
        // The end shows only as a read of zero bytes, so one more pass without input finishes the
        // stream. With 131072-byte buffers that are filled when possible, a file of 300000 bytes
        // is read as 131072, 131072, 37856 and 0.
        if (got == 0)
            flush = Z_FINISH;
    }

    char field[LengthFieldBytes];
    // The counted bytes are stored rather than the size reported earlier, so the field is right
    // for sequential sources as well.
    putLength(field, done);
    if (!writeAll(destination, field, LengthFieldBytes))
        return fail(error, StreamError::WriteFailed);
    rewind(destination);
    return true;
}

bool DecompressStream(QIODevice &source, QIODevice &destination, pv::StreamError *error,
                      qint64 maxLength, const pv::StreamProgress &progress)
{
    using pv::StreamError;
    if (error)
        *error = StreamError::None;
    if (!source.isReadable())
        return fail(error, StreamError::ReadFailed);
    if (source.isSequential())
        return fail(error, StreamError::NotSeekable);
    if (!destination.isWritable())
        return fail(error, StreamError::WriteFailed);

    // Zero bytes is what empty data packs to, so it gets its own error, apart from a source too
    // short to hold the field.
    const qint64 size = source.size();
    if (size == 0)
        return fail(error, StreamError::EmptySource);
    if (size < LengthFieldBytes)
        return fail(error, StreamError::TooShort);

    char field[LengthFieldBytes];
    // The field lies at the very end, which is why the source must be able to seek.
    if (!source.seek(size - LengthFieldBytes)
        || source.read(field, LengthFieldBytes) != LengthFieldBytes)
        return fail(error, StreamError::ReadFailed);
    const qint64 length = getLength(field);
    // The field only tells when to stop and what to check at the end; it
    // never sizes a buffer, so a forged value costs nothing but this test.
    if (length < 0 || (maxLength >= 0 && length > maxLength))
        return fail(error, StreamError::BadLength);
    if (!source.seek(0))
        return fail(error, StreamError::ReadFailed);

    const auto in = std::make_unique<char[]>(pv::StreamChunkBytes);
    const auto out = std::make_unique<char[]>(pv::StreamChunkBytes);

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return fail(error, StreamError::DamagedData);
    InflateGuard guard{&zs};

    // The inflater sees only the bytes before the length field.
    const qint64 total = size - LengthFieldBytes;
    // Counts the zlib bytes not yet read, and so keeps the eight field bytes away from the
    // inflater.
    qint64 remaining = total;
    qint64 written = 0;
    int ret = Z_OK;
    do {
        // Once nothing remains, this asks for zero bytes and gets zero, so a stream that was cut
        // short ends as MissingData instead of looping.
        const qint64 got = source.read(in.get(), qMin(remaining, pv::StreamChunkBytes));
        if (got < 0)
            return fail(error, StreamError::ReadFailed);
        if (got == 0)
            return fail(error, StreamError::MissingData);
        remaining -= got;
        zs.next_in = reinterpret_cast<Bytef *>(in.get());
        zs.avail_in = static_cast<uInt>(got);
        do {
            zs.next_out = reinterpret_cast<Bytef *>(out.get());
            zs.avail_out = static_cast<uInt>(pv::StreamChunkBytes);
            // Z_BUF_ERROR is absent from the faults tested below. It arises when the last call
            // filled the output exactly and used up the input; the extra call then makes no
            // progress, and the outer loop reads on.
            ret = inflate(&zs, Z_NO_FLUSH);
            // Whatever came out before a fault is kept.
            const qint64 have = pv::StreamChunkBytes - zs.avail_out;
            // Never writes past the announced length. With length 10, 8 bytes written and 5
            // produced, 2 are kept, and the surplus of 3 ends the call as ExcessData.
            const qint64 keep = qMin(have, length - written);
            if (!writeAll(destination, out.get(), keep))
                return fail(error, StreamError::WriteFailed);
            written += keep;
            if (have > keep)
                return fail(error, StreamError::ExcessData);
            // Tested after the write, so the bytes inflated ahead of the damage are already in the
            // destination.
            if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR
                || ret == Z_STREAM_ERROR)
                return fail(error, StreamError::DamagedData);
        } while (zs.avail_out == 0 && ret != Z_STREAM_END);
        // The buffer that completes the stream is not reported, so the last chance to cancel is
        // the buffer before it.
        if (ret != Z_STREAM_END && progress && !progress(total - remaining, total))
            return fail(error, StreamError::Cancelled);
    } while (ret != Z_STREAM_END);

    // Bytes between the end of the zlib stream and the length field are
    // ignored, as a reader that stops at the stream's end would.
    if (written < length)
        return fail(error, StreamError::MissingData);
    return true;
}

QByteArray CompressText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return QByteArray();
    // compressBound gives the worst case for this input, so one compress2 call is enough. The call
    // then replaces size with the bytes really used, and the result is cut to that.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray result(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(result.data()), &size,
                  reinterpret_cast<const Bytef *>(bytes.constData()),
                  static_cast<uLong>(bytes.size()), BestCompression)
        != Z_OK)
        return QByteArray();
    result.truncate(static_cast<qsizetype>(size));
    return result;
}

QByteArray DecompressTextBytes(const QByteArray &bytes)
{
    // zlib counts its input in an unsigned int, so a longer array could not be handed over in one
    // piece.
    if (bytes.isEmpty() || bytes.size() > static_cast<qsizetype>(UINT_MAX))
        return QByteArray();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return QByteArray();
    InflateGuard guard{&zs};

    // The cast only satisfies the type of next_in; inflate does not change its input.
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    QByteArray text;
    char out[4096];
    int ret = Z_OK;
    do {
        zs.next_out = reinterpret_cast<Bytef *>(out);
        zs.avail_out = sizeof out;
        ret = inflate(&zs, Z_NO_FLUSH);
        // Unlike in DecompressStream, Z_BUF_ERROR is final here: the whole input was given at the
        // start and no more can follow.
        if (ret != Z_OK && ret != Z_STREAM_END)
            return QByteArray(); // damaged, or cut short (no progress possible)
        const qsizetype have = static_cast<qsizetype>(sizeof out - zs.avail_out);
        // Checked before appending, so the text never grows past the limit. 16 full buffers of
        // 4096 bytes reach exactly 65536 and pass; one byte more fails.
        if (text.size() + have > pv::MaxDecompressedTextBytes)
            return QByteArray();
        text.append(out, have);
    } while (ret != Z_STREAM_END);
    // A valid compressed text is exactly one complete zlib stream.
    if (zs.avail_in != 0)
        return QByteArray();
    return text;
}

QString DecompressText(const QByteArray &bytes)
{
    // Bytes that are not valid UTF-8 become replacement characters here; a caller that must tell
    // them apart uses DecompressTextBytes.
    return QString::fromUtf8(DecompressTextBytes(bytes));
}

bool PackFile(const QString &sourcePath, const QString &destinationPath, QString *reason,
              const pv::StreamProgress &progress)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = source.errorString();
        return false;
    }
    // Written beside the target and renamed over it on success: a failed
    // pack (unreadable source, full disk) leaves the previous file intact
    // and no partial one.
    QSaveFile destination(destinationPath);
    // Unbuffered, so a failing write is reported by that write and its message is still there for
    // the reason.
    if (!destination.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (reason)
            *reason = destination.errorString();
        return false;
    }
    pv::StreamError error = pv::StreamError::None;
    if (!CompressStream(source, destination, &error, progress)) {
        // The message comes from the device that failed. A stop asked for is no device error, so
        // it takes its text from StreamErrorText.
        if (reason)
            *reason = error == pv::StreamError::ReadFailed ? source.errorString()
                : error == pv::StreamError::Cancelled      ? pv::StreamErrorText(error)
                                                           : destination.errorString();
        destination.cancelWriting();
        return false;
    }
    // The target is replaced only here, so a failure at this point still leaves the earlier file
    // in place.
    if (!destination.commit()) {
        if (reason)
            *reason = destination.errorString();
        return false;
    }
    return true;
}

bool UnpackFile(const QString &sourcePath, const QString &destinationPath, QString *reason,
                const pv::StreamProgress &progress)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = source.errorString();
        return false;
    }
    // A plain truncating write: a damaged stream must leave its good prefix
    // in the file, and extraction should not pay for a sync to disk.
    QFile destination(destinationPath);
    if (!destination.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (reason)
            *reason = destination.errorString();
        return false;
    }
    // Faults in the packed data are not failures here: the file keeps what
    // was inflated before them. Faults of the devices are, and so is a
    // stop asked for, and then no half-written file is left behind.
    pv::StreamError error = pv::StreamError::None;
    // The result is ignored on purpose and only the error kind decides. NoLengthLimit turns off
    // the upper bound on the length field, as the output goes to disk and not to memory.
    DecompressStream(source, destination, &error, pv::NoLengthLimit, progress);
    if (error == pv::StreamError::ReadFailed || error == pv::StreamError::WriteFailed
        || error == pv::StreamError::Cancelled) {
        if (reason)
            *reason = error == pv::StreamError::ReadFailed ? source.errorString()
                : error == pv::StreamError::Cancelled      ? pv::StreamErrorText(error)
                                                           : destination.errorString();
        // Comes after the reason is taken, because removing works on the same object and can
        // replace its error text.
        destination.remove();
        return false;
    }
    destination.close();
    // Closing can itself fail, so success is reported only once that has been checked.
    if (destination.error() != QFileDevice::NoError) {
        if (reason)
            *reason = destination.errorString();
        destination.remove();
        return false;
    }
    return true;
}
