// The run record's costs, headless, with a history of 10 000 runs in a real file:
// - opening the history screen (the record read whole, summed up into the chart and figures,
//   the screen laid out), then one frame: it must fit in a frame of 1/30 s;
// - recording one run, the work the result adds to its first frame (the write is through to
//   the operating system, as every saved value is), and the result's whole Show with it.
//
// The file lives under the system's temporary folder: point TMPDIR at the disk to measure
// (a tmpfs makes the writes cheaper than a phone's flash).
#include "BenchFolder.h"

#include "app/GameScene.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "game/History/HistoryPresenter.h"
#include "game/Result/ResultPresenter.h"
#include "sdk/history/DesktopRunHistory.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int RecordedRuns = 10000;

// A player's years: a run or three most days, ages drifting between 20 and 80.
void FillRecord(Sdk::History::RunHistoryStore& store, int runs) {
    for (int i = 0; i < runs; ++i) {
        Sdk::History::RunRecord run;
        const int daysBack = (runs - i) / 2;
        const auto day = std::chrono::year_month_day{std::chrono::sys_days{std::chrono::year(2027) / 1 / 6} -
                                                     std::chrono::days(daysBack)};
        run.finishedAt = {static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
                          static_cast<int>(static_cast<unsigned>(day.day())), 8 + i % 2 * 10, i % 60, 0, 9 * 3600};
        run.stages = 200;
        run.firstAnswersRight = 60 + i % 120;
        run.ratePercent = static_cast<float>(run.firstAnswersRight) / 2.0f;
        run.brainAge = 80 - run.firstAnswersRight / 3;
        run.answerSeconds = 600.0f + static_cast<float>(i % 97);
        store.Append(run);
    }
}

struct Game {
    Engine::Runtime runtime{{.seed = 1, .assetRoots = {ODDCARD_GENERATED_ASSETS, ODDCARD_SOURCE_ASSETS}}};
    App::GameRefs scene;
    BenchFolder folder{"oddcard-history-bench"};
    std::unique_ptr<Sdk::History::DesktopRunHistory> record;

    Game() {
        record = Sdk::History::DesktopRunHistory::Open(folder.File("history.db"));
        FillRecord(*record, RecordedRuns);
        Sdk::History::SetStore(record.get());
        runtime.GetDevice().SetScreenSize({1080, 1920});
        runtime.GetDevice().SetLocalClock([] { return Engine::LocalTime{2027, 1, 6, 21, 0, 0, 9 * 3600}; });
        scene = App::BuildGameScene();
        runtime.Step(0.0f);
    }
    ~Game() { Sdk::History::SetStore(nullptr); }
};

void BM_OpenHistoryWith10000Runs(benchmark::State& state) {
    Game game;
    History::HistoryPresenter& history = *game.scene.historyPresenter;
    for (auto _ : state) {
        history.Show();
        game.runtime.Step(1.0f / 30.0f);
        state.PauseTiming();
        history.GetGameObject().SetActive(false);
        state.ResumeTiming();
    }
    if (!history.GetShown() || history.GetShown()->runCount != RecordedRuns) {
        state.SkipWithError("the screen did not show the whole record");
    }
    state.counters["frame_budget_ms"] = 1000.0 / 30.0;
}
BENCHMARK(BM_OpenHistoryWith10000Runs)->Unit(benchmark::kMillisecond);

// One run appended to a file of 10 000: what the result pays for the record.
void BM_RecordOneRun(benchmark::State& state) {
    BenchFolder folder{"oddcard-history-bench"};
    auto record = Sdk::History::DesktopRunHistory::Open(folder.File("history.db"));
    FillRecord(*record, RecordedRuns);
    Sdk::History::RunRecord run;
    run.finishedAt = {2027, 1, 6, 21, 0, 0, 9 * 3600};
    run.stages = 200;
    for (auto _ : state) {
        benchmark::DoNotOptimize(record->Append(run));
    }
    if (!record->IsStoring()) {
        state.SkipWithError("runs were not stored");
    }
}
BENCHMARK(BM_RecordOneRun)->Unit(benchmark::kMicrosecond);

// The result's Show and its first frame, the run recorded into a file of 10 000 among it
// (argument 1), or into memory only (0): the difference is what the record costs the player.
void BM_ResultFirstFrame(benchmark::State& state) {
    Game game;
    Sdk::History::MemoryRunHistory memoryOnly;
    if (state.range(0) == 0) {
        Sdk::History::SetStore(&memoryOnly);
    }
    Result::ResultPresenter& result = *game.scene.resultPresenter;
    for (auto _ : state) {
        result.Show();
        game.runtime.Step(1.0f / 30.0f);
        state.PauseTiming();
        result.GetGameObject().SetActive(false);
        game.runtime.Step(0.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResultFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
