// Cost of the note store for 100 and 1,000 notes: the whole save as "Save
// All" and exit do it (load sticker.ini, rewrite Winlist, atomic replace with
// its flush to disk), the whole load at start-up, and the in-memory parts on
// their own. The store's size on disk is reported as a counter.
#include "core/NoteStore.h"

#include "app/MainForm.h"
#include "app/StoreKeeper.h"
#include "core/IniFile.h"
#include "core/NoteStoreWriter.h"
#include "sticker/StickForm.h"

#include <QApplication>
#include <QElapsedTimer>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using pv::StoredNote;

const char *const Words[] = {
    "call", "the", "office", "about", "report", "buy", "milk", "bread", "meeting", "room", "at", "bring",
    "slides", "remember", "password", "change", "dentist", "friday", "send", "invoice", "to", "Anna",
    "check", "backup", "server", "printer", "on", "floor", "3", "order", "paper", "lunch", "with", "Tom",
};

// Notes of 1 to 6 lines of 3 to 12 words each; a quarter with an alarm, a
// tenth received from another computer.
QList<StoredNote> RealisticNotes(int count)
{
    QRandomGenerator random(20241214);
    QList<StoredNote> notes;
    notes.reserve(count);
    for (int i = 0; i < count; ++i) {
        StoredNote n;
        const int lines = 1 + random.bounded(6);
        for (int l = 0; l < lines; ++l) {
            if (l > 0)
                n.Note += u'\n';
            const int words = 3 + random.bounded(10);
            for (int w = 0; w < words; ++w) {
                if (w > 0)
                    n.Note += u' ';
                n.Note += QLatin1String(Words[random.bounded(int(std::size(Words)))]);
            }
        }
        n.FormStatus = 1 + random.bounded(2);
        n.PosStatus = random.bounded(8) == 0 ? 2 : 1;
        n.VisibleStatus = random.bounded(5) == 0 ? 1 : 0;
        n.Left = random.bounded(1700);
        n.Top = random.bounded(900);
        n.Created = QStringLiteral("14.12.2024 (17:%1)").arg(i % 60, 2, 10, QLatin1Char('0'));
        n.ColorIndex = 5 * random.bounded(52);
        n.ID = QString::number(n.ColorIndex) + QStringLiteral("141224171405");
        n.AlphaBlend = random.bounded(3) != 0;
        if (i % 4 == 0) {
            n.Alarm.AlarmEnabled = true;
            // Every alarm at its own moment; half of them without a time limit.
            n.Alarm.AlarmTime = EncodeDateTime(QDate(2025, 1, 1).addDays(i), QTime(9 + i % 10, i % 60, 0));
            n.Alarm.ExpiredTime = i % 8 == 0 ? 0 : EncodeDateTime(QDate(2025, 1, 2).addDays(i), QTime(18, 0, 0));
            n.Alarm.NoticeCount = quint16(i % 10);
            n.Alarm.PlaySound = true;
            n.Alarm.SoundFile = QStringLiteral("sounds/alarm.wav");
            n.Alarm.BlinkIcon = true;
            n.ExpIndex = i % 7;
        }
        if (i % 10 == 3) {
            n.RemoteIP = QStringLiteral("192.168.1.%1").arg(1 + i % 250);
            n.FromUser = QStringLiteral("anna on DESK-%1").arg(i % 9);
        }
        notes.append(n);
    }
    return notes;
}

// A sticker.ini with the usual Configuration and a store of count notes.
struct StoreFile
{
    explicit StoreFile(int count)
        : notes(RealisticNotes(count))
    {
        path = dir.filePath(QStringLiteral("sticker.ini"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("[Configuration]\nHotKey=Ctrl+Alt+N\nManagerHotKey=Ctrl+Alt+M\nAutoSave=1\n"
                    "TransparentValue=220\nDefaultPort=6090\n");
        f.close();
        pv::SaveNoteStore(path, notes, true);
    }
    QTemporaryDir dir;
    QString path;
    QList<StoredNote> notes;
};

void SetCounters(benchmark::State &state, const StoreFile &store)
{
    state.counters["notes"] = double(store.notes.size());
    state.counters["file_bytes"] = double(QFileInfo(store.path).size());
}

void BM_SaveNoteStore(benchmark::State &state)
{
    StoreFile store(int(state.range(0)));
    for (auto _ : state) {
        QString error;
        if (!pv::SaveNoteStore(store.path, store.notes, true, &error))
            state.SkipWithError(qPrintable(error));
    }
    SetCounters(state, store);
}
BENCHMARK(BM_SaveNoteStore)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LoadNoteStore(benchmark::State &state)
{
    StoreFile store(int(state.range(0)));
    for (auto _ : state) {
        const QList<StoredNote> notes = pv::LoadNoteStore(store.path);
        if (notes.size() != store.notes.size())
            state.SkipWithError("wrong number of notes");
        benchmark::DoNotOptimize(notes);
    }
    SetCounters(state, store);
}
BENCHMARK(BM_LoadNoteStore)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The in-memory parts alone: rewriting Winlist, and reading it back.
void BM_WriteNoteStoreInMemory(benchmark::State &state)
{
    StoreFile store(int(state.range(0)));
    IniFile ini(store.path);
    for (auto _ : state)
        pv::WriteNoteStore(ini, store.notes, true);
    SetCounters(state, store);
}
BENCHMARK(BM_WriteNoteStoreInMemory)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ReadNoteStoreInMemory(benchmark::State &state)
{
    StoreFile store(int(state.range(0)));
    const IniFile ini(store.path);
    for (auto _ : state)
        benchmark::DoNotOptimize(pv::ReadNoteStore(ini));
    SetCounters(state, store);
}
BENCHMARK(BM_ReadNoteStoreInMemory)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// What saving as the user goes costs the interface thread with many notes:
// taking every sticker's record, comparing it with the last one and handing
// it to the writer's thread. The write itself (BM_SaveNoteStore) runs there.
// "longest_ms" is the longest single block seen.
void BM_AutoSaveInterfaceBlock(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QList<StoredNote> notes = RealisticNotes(count);
    auto form = std::make_unique<TfrmStickerMain>();
    for (StoredNote note : notes) {
        note.VisibleStatus = 1; // hidden notes have no window to paint
        RestoreSticker(form->StickerContext(), note);
    }
    pv::StoreKeeper *keeper = form->StoreKeeper();
    auto *writer = form->findChild<pv::NoteStoreWriter *>();
    double longestMs = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form->Board().StickerList()[round % count]->SetNote(QStringLiteral("edited %1").arg(round));
        ++round;
        QElapsedTimer block;
        state.ResumeTiming();
        block.start();
        keeper->CheckNow();
        const double ms = double(block.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        longestMs = std::max(longestMs, ms);
        if (writer)
            writer->WaitUntilIdle();
        state.ResumeTiming();
    }
    state.counters["notes"] = double(count);
    state.counters["longest_ms"] = longestMs;
    form.reset();
}
BENCHMARK(BM_AutoSaveInterfaceBlock)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(50);

// A damaged count over a small store: bounded, whatever the number says.
void BM_LoadHugeNoteCount(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sticker.ini"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("[Configuration]\nwincount=2147483647\n[Winlist]\nNote0=a\nNote1=b\n");
    f.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(pv::LoadNoteStore(path));
}
BENCHMARK(BM_LoadHugeNoteCount)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The auto-save figure needs real sticker windows, off any display, in a
    // private home.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
