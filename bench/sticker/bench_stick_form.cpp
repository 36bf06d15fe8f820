// Cost of making a sticker window with all its pictures, on the offscreen
// platform (widget work only, no X server): the bare window object, a new
// note (hue drawn, body and buttons recoloured, shown with its editor open)
// and a restored note, each for a hue that is new to the picture cache and
// for one that is already cached.
#include "core/StickerLayout.h"
#include "sticker/StickForm.h"
#include "sticker/StickerHost.h"
#include "sticker/WindowEffects.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// The program around the stickers: default settings, its own list.
class BenchHost : public pv::StickerHost
{
public:
    TSettingsRec &StickerSettings() override { return Settings; }
    QList<TfrmStick *> &StickerList() override { return Stickers; }
    void StickersChanged() override {}
    void HideNoteToTray(TfrmStick *sticker) override { sticker->hide(); }
    bool IsClosing() const override { return false; }
    void StopSound() override {}
    void WriteConfigurationBool(const QString &, bool) override {}

    TSettingsRec Settings;
    QList<TfrmStick *> Stickers;
};

pv::StickerContext &Context()
{
    static BenchHost host;
    static pv::StickerContext context(host);
    return context;
}

// Hue draws for NewSticker: the two place draws, then 0..51 (x 5 = the hue).
int g_hueDraw = 0;
int g_drawIndex = 0;
bool g_newHues = true;

void UseHueDraws(bool newHues)
{
    g_newHues = newHues;
    g_drawIndex = 0;
    pv::SetRandomSource([](int n) {
        if (n == 52) {
            if (g_newHues) {
                // A different hue each time; the cache keeps 64 hues, 52 cycle
                // through it, so clear it to make every hue new.
                pv::StickerPictures::instance().clearCache();
                g_hueDraw = (g_hueDraw + 1) % 52;
            }
            return g_hueDraw;
        }
        return (g_drawIndex++ * 7) % n;
    });
}

void BM_WindowObject(benchmark::State &state)
{
    pv::SetRandomSource({});
    for (auto _ : state) {
        auto *sticker = new TfrmStick(Context());
        benchmark::DoNotOptimize(sticker);
        delete sticker;
    }
}
BENCHMARK(BM_WindowObject)->Unit(benchmark::kMicrosecond);

void NewStickerBench(benchmark::State &state, bool newHues)
{
    UseHueDraws(newHues);
    for (auto _ : state) {
        TfrmStick *sticker = NewSticker(Context(), QPoint(900, 768));
        benchmark::DoNotOptimize(sticker);
        state.PauseTiming();
        delete sticker;
        state.ResumeTiming();
    }
    pv::SetRandomSource({});
}

void BM_NewSticker_NewHue(benchmark::State &state)
{
    NewStickerBench(state, true);
}
BENCHMARK(BM_NewSticker_NewHue)->Unit(benchmark::kMicrosecond);

void BM_NewSticker_CachedHue(benchmark::State &state)
{
    NewStickerBench(state, false);
}
BENCHMARK(BM_NewSticker_CachedHue)->Unit(benchmark::kMicrosecond);

void BM_RestoreSticker_Shown(benchmark::State &state)
{
    pv::SetRandomSource({});
    int hue = 0;
    for (auto _ : state) {
        hue = (hue + 37) % 255;
        TfrmStick *sticker = RestoreSticker(Context(), {.Note = QStringLiteral("Line one\nLine two\nLine three"), .Left = 100,
                                             .Top = 100, .Created = QStringLiteral("14/12/2024 17:14:05"),
                                             .ColorIndex = hue, .ID = QStringLiteral("35141224171405")});
        benchmark::DoNotOptimize(sticker);
        state.PauseTiming();
        delete sticker;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestoreSticker_Shown)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pv::SetAnimationsEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
