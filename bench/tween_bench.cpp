// Per-frame cost of the tween and scheduler phases with many things running at once (a table of
// sixteen cards, five characters and the UI keeps a few dozen; these go well beyond).
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/tween/Tween.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

class Spinner final : public Engine::Component {};

void TweenFrame(benchmark::State& state) {
    Engine::Runtime runtime({.seed = 1});
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        Engine::Transform& pose = runtime.GetScene().CreateObject("Card" + std::to_string(i)).GetTransform();
        Engine::Tween::LocalRotate(pose, {63.5f, -90.0f, 360.0f}, 2.0f, Engine::RotateMode::FastBeyond360).SetLoops(-1);
        Engine::Tween::LocalMove(pose, {0.0f, 1.0f, 0.0f}, 0.5f).SetLoops(-1, Engine::LoopType::Yoyo);
    }
    Engine::TweenManager& tweens = runtime.GetTweens();
    for (auto _ : state) {
        tweens.Update(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * count * 2);
}
BENCHMARK(TweenFrame)->Arg(64)->Arg(1024);

Engine::Task Blink(int& frames) {
    for (;;) {
        co_await Engine::NextFrame{};
        ++frames;
    }
}

void SchedulerFrame(benchmark::State& state) {
    Engine::Runtime runtime({.seed = 1});
    const auto count = static_cast<int>(state.range(0));
    auto& owner = runtime.GetScene().CreateObject("Owner").AddComponent<Spinner>();
    Engine::Scheduler& scheduler = runtime.GetScheduler();
    int frames = 0;
    for (int i = 0; i < count; ++i) {
        scheduler.StartCoroutine(owner, Blink(frames));
        // Far enough out never to fire while measured: the cost of waiting timers.
        scheduler.After(1e6f, [] {});
    }
    double gameTime = 0.0;
    for (auto _ : state) {
        gameTime += 1.0 / 60.0;
        runtime.GetTime().BeginFrame(1.0f / 60.0f);
        scheduler.Update(gameTime);
    }
    benchmark::DoNotOptimize(frames);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(SchedulerFrame)->Arg(64)->Arg(1024);

} // namespace
