#pragma once
// Packed streams and compressed text.
//
// Packed stream: one zlib stream (RFC 1950 container, deflate level 9) of the
// data, followed by the data's length as a signed 64-bit little-endian
// integer. Empty data packs to zero bytes (no zlib stream, no length).
// Compressed text: the bare zlib stream (level 9) of the text's UTF-8 bytes;
// empty text compresses to nothing.
//
//   bool CompressStream(QIODevice &source, QIODevice &destination,
//                       pv::StreamError *error = nullptr,
//                       const pv::StreamProgress &progress = {})
//       Packs all of `source` (rewound to its start when it can seek) into
//       `destination` at its current position, then rewinds `destination`
//       (after a failure it stays where the failing write left it).
//       Both devices stay open; data flows through fixed-size buffers.
//       Fails only when a device reports an error (ReadFailed, WriteFailed).
//   bool DecompressStream(QIODevice &source, QIODevice &destination,
//                         pv::StreamError *error = nullptr,
//                         qint64 maxLength = pv::NoLengthLimit,
//                         const pv::StreamProgress &progress = {})
//       Unpacks the packed stream in `source` (a device that can seek: file
//       or buffer) into `destination`. The length field is never used to
//       size anything: the bytes are streamed as the zlib data yields them,
//       and the call fails when the data and the field disagree. On a
//       failure `destination` keeps the bytes inflated before it. Callers
//       unpacking into memory pass `maxLength`; a larger field fails before
//       anything is written.
//   QByteArray CompressText(const QString &text)
//   QString DecompressText(const QByteArray &bytes)
//       Any fault (damage, trailing bytes, output beyond
//       pv::MaxDecompressedTextBytes) gives an empty text.
//   bool PackFile(const QString &sourcePath, const QString &destinationPath,
//                 QString *reason = nullptr, const pv::StreamProgress &progress = {})
//   bool UnpackFile(const QString &sourcePath, const QString &destinationPath,
//                   QString *reason = nullptr, const pv::StreamProgress &progress = {})
//       File forms; the destination is created or replaced. PackFile
//       writes beside the final name and renames into place, so a failed
//       pack (unreadable source, full disk) leaves any earlier file intact
//       and no partial one. UnpackFile writes the destination directly; it
//       fails when a file cannot be opened, read or written (and then
//       removes the partial destination). Damaged packed data is not a
//       failure of UnpackFile: the destination holds the bytes inflated
//       before the damage (an empty stored file extracts to an empty file).
//       `reason` receives the system's message of a failure. A stop asked
//       for through `progress` is a failure that leaves no file either.
//   qint64 pv::PackedLength(const QString &packedPath)
//       The length field of a stored file: the size of the file it was
//       packed from, without reading the rest. 0 for an empty stored file,
//       -1 when the file is missing, unreadable or too short for a field.
//
// Progress: the stream routines call `progress` after each buffer of the
// source with the bytes consumed so far and the source's size (-1 when a
// sequential source does not know it). Returning false stops the work with
// StreamError::Cancelled. It runs on the thread doing the work.
//   QByteArray pv::PackBytes(const QByteArray &data)
//   bool pv::UnpackBytes(const QByteArray &packed, QByteArray &data,
//                        qint64 maxLength, pv::StreamError *error = nullptr)
//       In-memory conveniences over the two stream routines.
//
// The routines keep no shared state and may run on any thread.
#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace pv {

enum class StreamError {
    None,
    EmptySource,     // nothing to unpack
    TooShort,        // fewer bytes than the length field needs
    NotSeekable,     // the packed stream must be a file or a buffer
    BadLength,       // negative length, or larger than the caller allows
    DamagedData,     // the zlib data is invalid (also a wrong checksum)
    MissingData,     // the zlib data ends before the length is reached
    ExcessData,      // the zlib data holds more than the length says
    ReadFailed,      // the source device reported an error
    WriteFailed,     // the destination device took fewer bytes than given
    Cancelled,       // the progress callback asked to stop
};

using StreamProgress = std::function<bool(qint64 done, qint64 total)>;

inline constexpr qint64 NoLengthLimit = -1;

// Largest text DecompressText returns, in bytes. The one compressed text on
// the wire is an identification line (computer and user name), a few dozen
// bytes; anything near this size is hostile.
inline constexpr qint64 MaxDecompressedTextBytes = 64 * 1024;

// Size of the read and write buffers used while streaming. The fuzz build
// makes it small, so that short inputs cross buffer edges too.
#ifndef PV_STREAM_CHUNK_BYTES
#define PV_STREAM_CHUNK_BYTES (128 * 1024)
#endif
inline constexpr qint64 StreamChunkBytes = PV_STREAM_CHUNK_BYTES;

QString StreamErrorText(StreamError error);

qint64 PackedLength(const QString &packedPath);

QByteArray PackBytes(const QByteArray &data);
bool UnpackBytes(const QByteArray &packed, QByteArray &data, qint64 maxLength,
                 StreamError *error = nullptr);

} // namespace pv

bool CompressStream(QIODevice &source, QIODevice &destination,
                    pv::StreamError *error = nullptr,
                    const pv::StreamProgress &progress = {});
bool DecompressStream(QIODevice &source, QIODevice &destination,
                      pv::StreamError *error = nullptr,
                      qint64 maxLength = pv::NoLengthLimit,
                      const pv::StreamProgress &progress = {});

QByteArray CompressText(const QString &text);
QString DecompressText(const QByteArray &bytes);
// The same, giving the text's bytes as they were compressed (the wire reads
// them in more than one encoding); empty on any fault.
QByteArray DecompressTextBytes(const QByteArray &bytes);

bool PackFile(const QString &sourcePath, const QString &destinationPath,
              QString *reason = nullptr, const pv::StreamProgress &progress = {});
bool UnpackFile(const QString &sourcePath, const QString &destinationPath,
                QString *reason = nullptr, const pv::StreamProgress &progress = {});
