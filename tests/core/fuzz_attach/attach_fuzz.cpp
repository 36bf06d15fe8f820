// libFuzzer target over the decoders that read bytes from other computers and
// from files on disk: DecompressStream and DecompressText. Every input goes
// through each decoder, so one corpus serves all of them.
//
// To fuzz another decoder (HexToBytes of src/common is next), add its source
// to the SOURCES of pv_add_fuzz_test in CMakeLists.txt and call it from
// fuzzOne below.
#include "core/PackedStream.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

qint64 lengthField(const QByteArray &packed)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(packed[packed.size() - 8 + i]);
    return static_cast<qint64>(value);
}

void fuzzDecompressStream(const QByteArray &input)
{
    // A success produces exactly what the length field says. (The wide
    // limit only keeps honest bombs from slowing the run down.)
    QByteArray out;
    if (pv::UnpackBytes(input, out, 1 << 20)) {
        check(input.size() >= 8);
        check(out.size() == lengthField(input));
        // What came out packs and unpacks to itself.
        QByteArray again;
        check(pv::UnpackBytes(pv::PackBytes(out), again, pv::NoLengthLimit) || out.isEmpty());
        check(again == out);
    }

    // Bounded, as callers that unpack into memory do: never more than asked.
    const qint64 limit = 4096;
    QByteArray limited;
    pv::StreamError error = pv::StreamError::None;
    const bool ok = pv::UnpackBytes(input, limited, limit, &error);
    check(limited.size() <= limit);
    check(ok == (error == pv::StreamError::None));
}

void fuzzDecompressText(const QByteArray &input)
{
    const QString text = DecompressText(input);
    // One UTF-16 unit at most per decoded byte.
    check(text.size() <= pv::MaxDecompressedTextBytes);
    if (!text.isEmpty())
        check(DecompressText(CompressText(text)) == text);
}

void fuzzOne(const QByteArray &input)
{
    fuzzDecompressStream(input);
    fuzzDecompressText(input);
    // HexToBytes goes here once it is available to this build.
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzOne(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}
