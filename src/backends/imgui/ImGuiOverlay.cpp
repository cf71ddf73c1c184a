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
    ImGuiOverlay(SdlPlatform& platform, std::unique_ptr<Renderer> game) : platform(platform), game(std::move(game)) {}

    ~ImGuiOverlay() override {
        platform.SetEventHook(nullptr);
        if (&Sdk::DebugOverlay::GetPanel() == &panel) {
            Sdk::DebugOverlay::SetPanel(nullptr);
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

    // The reason on failure.
    std::string Start(const DebugOverlayOptions& options) {
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        // No imgui.ini in whatever folder the game was started from.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        LoadFont(io, options);

        hasSdl = ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(platform.GetNativeWindow()), platform.GetGlContext());
        if (!hasSdl) {
            return "ImGui's SDL backend did not start";
        }
        hasOpenGl = ImGui_ImplOpenGL3_Init("#version 330 core");
        if (!hasOpenGl) {
            return "ImGui's OpenGL backend did not start";
        }
        platform.SetEventHook([this](const void* event) { return OnEvent(*static_cast<const SDL_Event*>(event)); });
        Sdk::DebugOverlay::SetPanel(&panel);
        return {};
    }

    void Render(Engine::Scene& scene) override {
        game->Render(scene);
        if (!panel.IsShown()) {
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

    Status Screenshot(const std::string& path) override { return game->Screenshot(path); }

    std::unique_ptr<Renderer> Release() { return std::move(game); }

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
        ImGui::SetCurrentContext(context);
        const ImGuiIO& io = ImGui::GetIO();
        detail::PanelFocus focus;
        focus.isShown = panel.IsShown();
        focus.wantsMouse = io.WantCaptureMouse;
        focus.wantsKeyboard = io.WantCaptureKeyboard;
        focus.rect = panel.GetWindowRect();
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(static_cast<SDL_Window*>(platform.GetNativeWindow()), &width, &height);
        focus.windowSize = {static_cast<float>(width), static_cast<float>(height)};

        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F1 && event.key.repeat == 0) {
            panel.Toggle();
        } else if (focus.isShown) {
            // Only while shown: a click made while the panel was closed must not land on it
            // when it opens.
            ImGui_ImplSDL2_ProcessEvent(&event);
        }
        return capture.IsPanels(event, focus);
    }

    SdlPlatform& platform;
    std::unique_ptr<Renderer> game;
    ImGuiContext* context = nullptr;
    bool hasSdl = false;
    bool hasOpenGl = false;
    DebugPanel panel;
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
    auto overlay = std::make_unique<ImGuiOverlay>(*window, std::move(game));
    if (const std::string error = overlay->Start(options); !error.empty()) {
        Engine::Log::Warning("debug panel: " + error + "; the game runs without it");
        // The game's renderer is inside the overlay; take it back before the overlay goes.
        return overlay->Release();
    }
    return overlay;
}

} // namespace Backends
