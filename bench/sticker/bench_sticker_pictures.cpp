// Cost of recolouring the sticker pictures: the full body on its own (from
// scratch, through a prepared plan, from the per-hue cache) and everything a
// new sticker needs for a hue not seen before.
#include "sticker/StickerPictures.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

using pv::StickerPicture;
using pv::StickerPictures;

// Hues are walked so that consecutive iterations never reuse one.
int NextHue(int &hue)
{
    hue = (hue + 1) & 0xFF;
    return hue;
}

void BM_RecolourBitmap_FullBody(benchmark::State &state)
{
    const QImage body = StickerPictures::instance().original(StickerPicture::FullBody);
    int hue = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(RecolourBitmap(body, NextHue(hue)));
}
BENCHMARK(BM_RecolourBitmap_FullBody)->Unit(benchmark::kMicrosecond);

void BM_RecolourPlan_FullBody(benchmark::State &state)
{
    const pv::RecolourPlan plan(StickerPictures::instance().original(StickerPicture::FullBody));
    int hue = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(plan.recolour(NextHue(hue)));
    state.counters["shades"] = plan.distinctShades();
}
BENCHMARK(BM_RecolourPlan_FullBody)->Unit(benchmark::kMicrosecond);

void BM_RecolourPlan_RollBody(benchmark::State &state)
{
    const pv::RecolourPlan plan(StickerPictures::instance().original(StickerPicture::RollBody));
    int hue = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(plan.recolour(NextHue(hue)));
}
BENCHMARK(BM_RecolourPlan_RollBody)->Unit(benchmark::kMicrosecond);

void BM_Cached_FullBody(benchmark::State &state)
{
    StickerPictures &pictures = StickerPictures::instance();
    (void)pictures.recoloured(StickerPicture::FullBody, 85);
    for (auto _ : state)
        benchmark::DoNotOptimize(pictures.recoloured(StickerPicture::FullBody, 85));
}
BENCHMARK(BM_Cached_FullBody)->Unit(benchmark::kMicrosecond);

// Body plus the seven button pictures for a hue not in the cache.
void BM_NewSticker_NewHue(benchmark::State &state)
{
    StickerPictures &pictures = StickerPictures::instance();
    int hue = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pictures.clearCache();
        state.ResumeTiming();
        const int h = NextHue(hue);
        pictures.prepareSticker(h, h);
    }
}
BENCHMARK(BM_NewSticker_NewHue)->Unit(benchmark::kMicrosecond);

// The same, plus the pixmaps the image controls show (normal and pressed).
void BM_NewSticker_NewHueWithPixmaps(benchmark::State &state)
{
    StickerPictures &pictures = StickerPictures::instance();
    int hue = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pictures.clearCache();
        state.ResumeTiming();
        const int h = NextHue(hue);
        benchmark::DoNotOptimize(pictures.opaquePixmap(StickerPicture::FullBody, h));
        for (StickerPicture p : pv::StickerButtonPictures) {
            benchmark::DoNotOptimize(pictures.transparentPixmap(p, h));
            benchmark::DoNotOptimize(pictures.opaquePixmap(p, h));
        }
    }
}
BENCHMARK(BM_NewSticker_NewHueWithPixmaps)->Unit(benchmark::kMicrosecond);

// One-off cost at start: loading the pictures and preparing their plans.
void BM_LoadAndPlanAllPictures(benchmark::State &state)
{
    for (auto _ : state) {
        StickerPictures pictures;
        benchmark::DoNotOptimize(pictures.original(StickerPicture::FullBody));
    }
}
BENCHMARK(BM_LoadAndPlanAllPictures)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
