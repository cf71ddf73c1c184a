#include "backends/imgui/ImGuiOverlay.h"

#include "backends/imgui/DebugPanel.h"
#include "backends/imgui/detail/EventCapture.h"
#include "backends/sdl/SdlPlatform.h"
#include "engine/log/Log.h"
#include "sdk/debugoverlay/DebugOverlay.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <filesystem>
#include <system_error>

namespace Backends {

namespace {

class ImGuiOverlay final : public Renderer {
public:
    ImGuiOverlay(SdlPlatform& platform, std::unique_ptr<Renderer> game, DebugOverlayOptions options)
        : platform(platform), game(std::move(game)), options(std::move(options)) {
        platform.SetEventHook([this](const void* event) { return OnEvent(*static_cast<const SDL_Event*>(event)); });
        Sdk::DebugOverlay::SetPanel(&panel);
    }

    ~ImGuiOverlay() override {
        platform.SetEventHook(nullptr);
        if (&Sdk::DebugOverlay::GetPanel() == &panel) {
            Sdk::DebugOverlay::SetPanel(nullptr);
        }
        if (context == nullptr) {
            return;
        }
        ImGui::SetCurrentContext(context);
        if (hasOpenGl) {
            ImGui_ImplOpenGL3_Shutdown();
        }
        if (hasSdl) {
            ImGui_ImplSDL2_Shutdown();
        }
        ImGui::DestroyContext(context);
    }

    ImGuiOverlay(const ImGuiOverlay&) = delete;
    ImGuiOverlay& operator=(const ImGuiOverlay&) = delete;

    // ImGui, its font and its backends start the first time the panel shows, not with the
    // game: the Japanese font alone takes longer to load than the rest of the first frame's
    // set-up, and most launches never open the panel. False, logged once, where they cannot
    // start; the panel then stays closed and the game runs on without it.
    bool Start() {
        if (context != nullptr || failed) {
            return !failed;
        }
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        // No imgui.ini in whatever folder the game was started from.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        LoadFont(io, options);

        hasSdl = ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(platform.GetNativeWindow()), platform.GetGlContext());
        hasOpenGl = hasSdl && ImGui_ImplOpenGL3_Init("#version 330 core");
        if (!hasOpenGl) {
            Engine::Log::Warning(std::string("debug panel: ImGui's ") + (hasSdl ? "OpenGL" : "SDL") +
                                 " backend did not start; the game runs without the panel");
            failed = true;
            panel.Hide();
        }
        return !failed;
    }

    void Render(Engine::Scene& scene) override {
        // The panel is drawn into the game's frame: while it shows, and once after it closed,
        // the game's frame is drawn whole beneath it.
        const bool shown = panel.IsShown();
        if (shown || wasShown) {
            game->InvalidateFrame();
        }
        wasShown = shown;
        game->Render(scene);
        if (!shown || !Start()) {
            return;
        }
        ImGui::SetCurrentContext(context);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        panel.Draw();
        ImGui::Render();
        // Over the game's frame in the window, whatever target the game's renderer left bound.
        const ImGuiIO& io = ImGui::GetIO();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, static_cast<GLsizei>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
                   static_cast<GLsizei>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }

    bool Present(bool whole) override { return game->Present(whole); }
    void InvalidateFrame() override { game->InvalidateFrame(); }
    std::optional<glm::vec3> GetBackdrop() const override { return game->GetBackdrop(); }
    Status Screenshot(const std::string& path) override { return game->Screenshot(path); }

private:
    static void LoadFont(ImGuiIO& io, const DebugOverlayOptions& options) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(options.fontFile, error)) {
            Engine::Log::Warning("debug panel: the font " + options.fontFile +
                                 " is missing; Japanese labels will not be readable");
            return;
        }
        ImFontConfig config;
        // One sample across: the Japanese atlas is large enough as it is.
        config.OversampleH = 1;
        if (io.Fonts->AddFontFromFileTTF(options.fontFile.c_str(), options.fontSize, &config,
                                         io.Fonts->GetGlyphRangesJapanese()) == nullptr) {
            Engine::Log::Warning("debug panel: the font " + options.fontFile + " could not be read");
        }
    }

    bool OnEvent(const SDL_Event& event) {
        if (failed) {
            return false;
        }
        detail::PanelFocus focus;
        focus.isShown = panel.IsShown();
        if (context != nullptr) {
            ImGui::SetCurrentContext(context);
            const ImGuiIO& io = ImGui::GetIO();
            focus.wantsMouse = io.WantCaptureMouse;
            focus.wantsKeyboard = io.WantCaptureKeyboard;
        }
        focus.rect = panel.GetWindowRect();
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(static_cast<SDL_Window*>(platform.GetNativeWindow()), &width, &height);
        focus.windowSize = {static_cast<float>(width), static_cast<float>(height)};

        if (detail::EventCapture::IsToggle(event) && event.key.repeat == 0) {
            panel.Toggle();
        } else if (focus.isShown && context != nullptr) {
            // Only while shown: a click made while the panel was closed must not land on it
            // when it opens.
            ImGui_ImplSDL2_ProcessEvent(&event);
        }
        return capture.IsPanels(event, focus);
    }

    SdlPlatform& platform;
    std::unique_ptr<Renderer> game;
    const DebugOverlayOptions options;
    ImGuiContext* context = nullptr;
    bool hasSdl = false;
    bool hasOpenGl = false;
    bool failed = false;
    DebugPanel panel;
    bool wasShown = false;
    detail::EventCapture capture;
};

} // namespace

std::unique_ptr<Renderer> WithDebugOverlay(Platform& platform, std::unique_ptr<Renderer> game,
                                           const DebugOverlayOptions& options) {
    auto* window = dynamic_cast<SdlPlatform*>(&platform);
    if (window == nullptr) {
        return game;
    }
    if (window->IsGlEs()) {
        Engine::Log::Info("debug panel: not available in an OpenGL ES context");
        return game;
    }
    return std::make_unique<ImGuiOverlay>(*window, std::move(game), options);
}

} // namespace Backends
