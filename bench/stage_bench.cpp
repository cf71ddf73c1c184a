// Stage generation and a frame of the card table with a miss blast in flight, headless.
#include "app/GameScene.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Select/SelectPresenter.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>

namespace {

double PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Table {
    Engine::Runtime runtime{{.seed = 1, .assetRoots = {ODDCARD_GENERATED_ASSETS, ODDCARD_SOURCE_ASSETS}}};
    App::GameRefs scene;

    // The whole game's scene, as the program builds it, idle on its title.
    Table() {
        runtime.GetDevice().SetScreenSize({1080, 1920});
        scene = App::BuildGameScene();
        runtime.Step(0.0f);
    }
};

void BM_GenerateStage(benchmark::State& state) {
    Table table;
    int stage = 1;
    for (auto _ : state) {
        Common::GlobalParams::StageNumber = stage;
        table.scene.selectPresenter->SetStage();
        // Frees the previous stage's answer buttons, as the frame after a new stage would.
        table.runtime.GetScene().FlushDestroys();
        stage = stage % 200 + 1;
    }
    state.counters["peak_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_GenerateStage);

// Sixteen cards and five characters thrown by a blast, stepped at 30 frames a second; the
// blast is thrown again every two seconds so that everything stays in flight.
void BM_TableFrameWithBlast(benchmark::State& state) {
    Table table;
    Common::PolygonObjectManager& manager = *table.scene.table.polygonObjectManager;
    for (int i = 0; i < 12; ++i) {
        manager.Clear(1, 0);
    }
    std::array<int, 16> layout{};
    for (int i = 0; i < 16; ++i) {
        layout[static_cast<std::size_t>(i)] = (i / 4) * 13 + 3 + i % 4;
    }
    auto blast = [&] {
        manager.Reset();
        manager.CreateStage(0, layout, 5);
        manager.Miss(0);
    };
    blast();
    int frame = 0;
    for (auto _ : state) {
        table.runtime.Step(1.0f / 30.0f);
        if (++frame % 60 == 0) {
            state.PauseTiming();
            for (int i = 0; i < 12; ++i) {
                manager.Clear(1, 0);
            }
            blast();
            state.ResumeTiming();
        }
    }
    state.counters["peak_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_TableFrameWithBlast)->Unit(benchmark::kMicrosecond);

} // namespace
