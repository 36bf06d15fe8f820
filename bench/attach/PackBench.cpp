// Packing and unpacking files through the streaming routines, next to zlib's
// own one-shot compress2/uncompress on the same data in the same run, and the
// memory a 100 MB pack needs.
//
// Data: deterministic mixed content, 64 KiB of text-like words followed by
// 16 KiB of random bytes, repeated (roughly what a folder of documents with
// some pictures gives).
#include "core/PackedStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr qint64 MB = 1024 * 1024;

// Fills `out` with the next `size` bytes of the mixed stream at `offset`.
class MixedData {
public:
    void fill(char *out, qint64 size)
    {
        for (qint64 i = 0; i < size; ++i) {
            const qint64 inBlock = offset_ % (80 * 1024);
            if (inBlock < 64 * 1024) {
                if (word_.empty() || wordPos_ == word_.size()) {
                    static const char *words[] = {
                        "the ", "sticker ", "note ", "of ", "and ", "meeting ", "tomorrow ",
                        "remember ", "to ", "call ", "invoice ", "2024-05-17 ", "project ",
                        "a ", "list\r\n", "attachment ", "report ", "Pinvale ", "draft ",
                        "budget: ", "12.50 ", "is ", "ready ", "for ", "review.\r\n"};
                    word_ = words[next() % (sizeof words / sizeof *words)];
                    wordPos_ = 0;
                }
                out[i] = word_[wordPos_++];
            } else {
                out[i] = static_cast<char>(next() >> 24);
            }
            ++offset_;
        }
    }

private:
    std::uint32_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    std::uint32_t state_ = 2463534242u;
    qint64 offset_ = 0;
    std::string word_;
    std::size_t wordPos_ = 0;
};

QByteArray mixedBytes(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    MixedData().fill(data.data(), size);
    return data;
}

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Source files are written in pieces, so making the 100 MB file does not
// raise the process's memory before its pack is measured.
QString sourceFile(qint64 size)
{
    static std::map<qint64, QString> made;
    auto found = made.find(size);
    if (found != made.end())
        return found->second;
    const QString path = workDir().filePath(QStringLiteral("source-%1").arg(size));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    MixedData data;
    QByteArray piece(MB, Qt::Uninitialized);
    for (qint64 left = size; left > 0; left -= MB) {
        const qint64 n = qMin(left, MB);
        data.fill(piece.data(), n);
        file.write(piece.constData(), n);
    }
    made[size] = path;
    return path;
}

QString packedFile(qint64 size)
{
    const QString path = sourceFile(size) + QStringLiteral(".packed");
    if (!QFile::exists(path))
        PackFile(sourceFile(size), path);
    return path;
}

long rssKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::stol(line.substr(n + 1));
    return -1;
}

// Resets the kernel's peak-RSS mark so the next reading shows only what
// follows; false where the kernel does not allow it.
bool resetPeakRss()
{
    std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

long maxRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void setThroughput(benchmark::State &state, qint64 bytes)
{
    state.SetBytesProcessed(state.iterations() * bytes);
}

// ---- packing ----

void BM_PackFile(benchmark::State &state)
{
    const qint64 size = state.range(0) * MB;
    const QString source = sourceFile(size);
    const QString target = workDir().filePath(QStringLiteral("bench-packed"));
    for (auto _ : state)
        benchmark::DoNotOptimize(PackFile(source, target));
    state.counters["ratio"] = double(QFile(target).size()) / double(size);
    setThroughput(state, size);
}

void BM_Zlib_compress2(benchmark::State &state)
{
    const qint64 size = state.range(0) * MB;
    const QByteArray data = mixedBytes(size);
    QByteArray out(static_cast<qsizetype>(compressBound(static_cast<uLong>(size))), Qt::Uninitialized);
    uLongf outSize = 0;
    for (auto _ : state) {
        outSize = static_cast<uLongf>(out.size());
        compress2(reinterpret_cast<Bytef *>(out.data()), &outSize,
                  reinterpret_cast<const Bytef *>(data.constData()), static_cast<uLong>(size), 9);
        benchmark::ClobberMemory();
    }
    state.counters["ratio"] = double(outSize) / double(size);
    setThroughput(state, size);
}

// ---- unpacking ----

void BM_UnpackFile(benchmark::State &state)
{
    const qint64 size = state.range(0) * MB;
    const QString packed = packedFile(size);
    const QString target = workDir().filePath(QStringLiteral("bench-unpacked"));
    for (auto _ : state)
        benchmark::DoNotOptimize(UnpackFile(packed, target));
    setThroughput(state, size);
}

void BM_Zlib_uncompress(benchmark::State &state)
{
    const qint64 size = state.range(0) * MB;
    const QByteArray data = mixedBytes(size);
    uLongf packedSize = compressBound(static_cast<uLong>(size));
    QByteArray packed(static_cast<qsizetype>(packedSize), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef *>(data.constData()), static_cast<uLong>(size), 9);
    QByteArray out(size, Qt::Uninitialized);
    for (auto _ : state) {
        uLongf outSize = static_cast<uLongf>(size);
        uncompress(reinterpret_cast<Bytef *>(out.data()), &outSize,
                   reinterpret_cast<const Bytef *>(packed.constData()), packedSize);
        benchmark::ClobberMemory();
    }
    setThroughput(state, size);
}

// ---- the streaming routines alone, file in, output thrown away ----

// Takes every byte and keeps none, to time the routines without the file
// system's write path.
class NullDevice : public QIODevice {
protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override { return len; }
};

void BM_CompressStream_ToNull(benchmark::State &state)
{
    const qint64 size = state.range(0) * MB;
    QFile source(sourceFile(size));
    source.open(QIODevice::ReadOnly);
    NullDevice sink;
    sink.open(QIODevice::WriteOnly);
    for (auto _ : state)
        benchmark::DoNotOptimize(CompressStream(source, sink));
    setThroughput(state, size);
}

void BM_DecompressStream_ToNull(benchmark::State &state)
{
    const qint64 size = state.range(0) * MB;
    QFile source(packedFile(size));
    source.open(QIODevice::ReadOnly);
    NullDevice sink;
    sink.open(QIODevice::WriteOnly);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecompressStream(source, sink));
    setThroughput(state, size);
}

// ---- memory ----

// Runs first, before any benchmark has held a large buffer. Reports the peak
// resident memory added while packing and unpacking 100 MB files.
// Runs first, before any benchmark has held a large buffer. Reports the peak
// resident memory added while packing and while unpacking 100 MB files:
// from the kernel's resettable peak mark where allowed, else from the
// growth of ru_maxrss (valid only because nothing larger ran before).
long peakGrowthKiB(const std::function<void()> &work)
{
    const long rssBefore = rssKiB("VmRSS:");
    if (resetPeakRss()) {
        work();
        return rssKiB("VmHWM:") - rssBefore;
    }
    const long maxBefore = maxRssKiB();
    work();
    return maxRssKiB() - maxBefore;
}

void BM_PeakMemory100MB(benchmark::State &state)
{
    const QString source = sourceFile(100 * MB);
    const QString packed = workDir().filePath(QStringLiteral("memory-packed"));
    const QString unpacked = workDir().filePath(QStringLiteral("memory-unpacked"));
    long packPeak = -1, unpackPeak = -1;
    for (auto _ : state) {
        packPeak = peakGrowthKiB([&] { PackFile(source, packed); });
        unpackPeak = peakGrowthKiB([&] { UnpackFile(packed, unpacked); });
    }
    state.counters["pack_peak_KiB"] = double(packPeak);
    state.counters["unpack_peak_KiB"] = double(unpackPeak);
    state.counters["peak_mark_reset"] = resetPeakRss() ? 1 : 0;
}

BENCHMARK(BM_PeakMemory100MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackFile)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Zlib_compress2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackFile)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Zlib_compress2)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompressStream_ToNull)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpackFile)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Zlib_uncompress)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpackFile)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Zlib_uncompress)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecompressStream_ToNull)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecompressStream_ToNull)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
