// What text labels cost a frame: a screen of unchanged labels (drawn from their textures), the
// same screen with one label whose text changes every frame (a countdown), and the rasterising
// of one label on its own. Frames are drawn offscreen at the window's default 540 x 960; without
// a GL context the frame benchmarks report an error and the rest still runs.
#include "backends/gl/GlRenderer.h"
#include "backends/gl/detail/TextRasteriser.h"
#include "backends/sdl/SdlPlatform.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UI.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct TextScreen {
    Engine::Runtime runtime{{.seed = 1}};
    std::unique_ptr<Backends::SdlPlatform> platform;
    std::unique_ptr<Backends::GlRenderer> renderer;
    std::vector<Engine::UI::Label*> labels;
    std::string error;

    explicit TextScreen(int labelCount) {
        Backends::WindowOptions window;
        window.hidden = true;
        window.vsync = false;
        window.offscreen = true;
        auto opened = Backends::SdlPlatform::Open(window);
        if (!opened) {
            error = opened.Error();
            return;
        }
        platform = std::move(opened.Value());
        auto created = Backends::GlRenderer::Create();
        if (!created) {
            error = created.Error();
            return;
        }
        renderer = std::move(created.Value());
        platform->PollEvents(runtime);
        Engine::GameObject& canvas = runtime.GetScene().CreateObject("Canvas");
        canvas.AddComponent<Engine::UI::Canvas>();
        // A result screen's worth and more: ages, rates, captions in rows down the screen.
        for (int i = 0; i < labelCount; ++i) {
            Engine::GameObject& object = canvas.CreateChild("Label" + std::to_string(i));
            object.GetTransform().SetLocalPosition({(i % 2 == 0 ? -270.0f : 270.0f), 900.0f - 90.0f * static_cast<float>(i / 2), 0.0f});
            auto& label = object.AddComponent<Engine::UI::Label>();
            label.text = i % 3 == 0 ? std::to_string(20 + i) + "<size=100>才</size>" : "あなたの脳年齢は " + std::to_string(i);
            label.size = {520.0f, 90.0f};
            label.color = glm::vec4(1.0f);
            labels.push_back(&label);
        }
    }
};

void UiFrameUnchangedLabels(benchmark::State& state) {
    TextScreen screen(static_cast<int>(state.range(0)));
    if (!screen.renderer) {
        state.SkipWithError(("no GL context: " + screen.error).c_str());
        return;
    }
    screen.renderer->Render(screen.runtime.GetScene());
    const std::uint64_t before = screen.renderer->GetTextStats().rasterised;
    for (auto _ : state) {
        screen.renderer->Render(screen.runtime.GetScene());
    }
    state.counters["rasterised/frame"] = benchmark::Counter(
        static_cast<double>(screen.renderer->GetTextStats().rasterised - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(UiFrameUnchangedLabels)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

void UiFrameOneLabelChanging(benchmark::State& state) {
    TextScreen screen(static_cast<int>(state.range(0)));
    if (!screen.renderer) {
        state.SkipWithError(("no GL context: " + screen.error).c_str());
        return;
    }
    int tick = 0;
    for (auto _ : state) {
        screen.labels.front()->text = std::to_string(tick++ % 1000) + "<size=100>才</size>";
        screen.renderer->Render(screen.runtime.GetScene());
    }
}
BENCHMARK(UiFrameOneLabelChanging)->Arg(20)->Unit(benchmark::kMicrosecond);

void RasteriseOneLabel(benchmark::State& state) {
    Backends::detail::TextRasteriser rasteriser(Backends::RendererOptions{}.fontFile);
    Backends::detail::TextRequest request;
    request.runs = Engine::UI::Label::ParseRichText("あなたの脳年齢は<size=100>38才</size>", 60.0f);
    request.pixelScale = static_cast<float>(state.range(0)) / 100.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rasteriser.Rasterise(request, 4096));
    }
}
BENCHMARK(RasteriseOneLabel)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
