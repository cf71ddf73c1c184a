#include "app/App.h"

#include "app/CommandLine.h"
#include "app/DataFolderLock.h"
#include "app/FramePacer.h"
#include "app/GameScene.h"
#include "app/HistoryExport.h"
#include "app/InputDriver.h"
#include "app/KeyboardControls.h"
#include "app/KeyboardOverlay.h"
#include "app/Paths.h"
#include "app/ads/AdsOption.h"
#include "app/ads/HouseAdView.h"
#include "app/automation/Autoplay.h"
#include "app/automation/LineSource.h"
#include "app/automation/NetworkReachability.h"
#include "app/automation/ScriptRunner.h"
#include "backends/gl/GlRenderer.h"
#include "backends/gl/SoftwareRasteriser.h"
#include "backends/gamepad/GamePads.h"
#include "backends/gl/TextMeasure.h"
#include "backends/mixer/MixerAudio.h"
#include "backends/rumble/ControllerRumble.h"
#include "backends/sdl/SdlPlatform.h"
#include "backends/sdl/WindowPlacement.h"
#include "backends/video/Video.h"
#ifdef ODDCARD_HAS_DEBUG_OVERLAY
#include "backends/imgui/ImGuiOverlay.h"
#include "game/DebugOptions/DebugOptions.h"
#endif
#include "config/BuildConfig.h"
#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/i18n/I18n.h"
#include "engine/input/Input.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/UI.h"
#include "game/Common/Consts.h"
#include "game/Common/InstalledServices.h"
#include "game/Common/LanguageSetting.h"
#include "sdk/ads/house/HouseAdNetwork.h"
#include "sdk/analytics/DesktopAnalytics.h"
#include "sdk/history/DesktopRunHistory.h"
#include "sdk/remoteconfig/DesktopRemoteConfig.h"
#include "sdk/review/DesktopReview.h"
#include "sdk/reward/DesktopReward.h"
#include "sdk/vibrator/DesktopVibrator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <iostream>
#include <system_error>
#include <thread>
#include <utility>

namespace App {
namespace {

namespace fs = std::filesystem;

constexpr float HeadlessFrameSeconds = 1.0f / 30.0f;
// Another running game holds the data folder.
constexpr int InUseExitStatus = 3;
// Game seconds the bot looks before each press: quick headless, watchable in a window.
constexpr float HeadlessBotThinkSeconds = 0.15f;
constexpr float WindowBotThinkSeconds = 0.5f;

// "wall" in every answer: real seconds since the process started (static initialisation runs
// before main, so this is as near the start as the program can see).
const std::chrono::steady_clock::time_point ProcessStart = std::chrono::steady_clock::now();

double WallSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - ProcessStart).count(); }

// The image files of the canvas images below the root object `root`, active or not.
std::vector<std::string> ImageFilesUnder(const Engine::Scene& scene, std::string_view root) {
    std::vector<std::string> files;
    const Engine::GameObject* top = scene.FindObject(root);
    std::vector<const Engine::GameObject*> pending;
    if (top) {
        pending.push_back(top);
    }
    while (!pending.empty()) {
        const Engine::GameObject* object = pending.back();
        pending.pop_back();
        for (const auto& component : object->GetComponents()) {
            const auto* image = dynamic_cast<const Engine::UI::Image*>(component.get());
            if (image && image->sprite && image->sprite->texture && !image->sprite->texture->file.empty()) {
                files.push_back(image->sprite->texture->file);
            }
        }
        for (const auto& child : object->GetChildren()) {
            pending.push_back(child.get());
        }
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::unique_ptr<Engine::SettingsStore> OpenSettings(const std::string& dataDir) {
    if (dataDir.empty()) {
        return nullptr;
    }
    return Engine::SqliteSettingsStore::Open((fs::path(dataDir) / "settings.db").string());
}

class Program {
public:
    explicit Program(const Options& o) : options(o) {}

    int Run();

private:
    bool OpenScript();
    bool ReadAdsProfile();
    bool OpenDataFolder();
    void SetUpGame();
    bool OpenWindow();
    bool OpenDrawing();
    void InstallServices();
    void ChooseLanguage();
    void StartGame();
    void TearDown();
    void StartDrivers();
    void Loop();
    bool IsDriven() const { return script || bot; }
    bool AreDriversDone() const;
    void Finish();
    void TakeScreenshot();
    void RememberWindow();
    void StartControllers();
    InputDriver::PadSink VirtualPadSink();
    bool OpenInBrowser(const std::string& address);

    const Options& options;
    std::string dataDir;
    FontFiles fonts;
    // Held until everything that writes into the folder has gone.
    DataFolderLock folderLock;
    // Before the runtime, so it outlives the scene: the adverts the scene still holds and the
    // view that mirrors them call into the network as they go.
    std::optional<Sdk::Ads::House::HouseAdProfile> adsProfile;
    std::unique_ptr<Sdk::Ads::House::HouseAdNetwork> houseAds;
    std::unique_ptr<Engine::Runtime> runtime;
    std::unique_ptr<Sdk::RemoteConfig::DesktopRemoteConfig> remoteConfig;
    std::unique_ptr<Backends::Platform> platform;
    std::unique_ptr<Backends::Renderer> renderer;
    std::unique_ptr<Sdk::Analytics::DesktopAnalytics> analytics;
    std::unique_ptr<Sdk::Reward::DesktopReward> reward;
    std::unique_ptr<Sdk::History::DesktopRunHistory> history;
    std::unique_ptr<Sdk::Review::DesktopReview> review;
    // Before the rumble, which rumbles the controller these name.
    std::unique_ptr<Backends::GamePads> pads;
    std::unique_ptr<Backends::VirtualPad> virtualPad;
    std::unique_ptr<Sdk::Vibrator::VibratorService> rumble;
    std::unique_ptr<Sdk::Vibrator::DesktopVibrator> vibrator;
    std::unique_ptr<Automation::NetworkReachability> network;
    // After every service it installs, so it empties the registries before they go.
    Common::InstalledServices services;
    GameRefs gameRefs;
    InputDriver input;
    KeyboardControls keyboard{input, {.quit = [this] { platform->RequestQuit(); },
                                      .toggleFullscreen =
                                          [this] {
                                              if (window) {
                                                  window->SetFullscreen(!window->IsFullscreen());
                                              }
                                          },
                                      .screenshot = [this] { screenshotAsked = true; }}};
    KeyboardOverlay overlay;
    bool screenshotAsked = false;
    // The same object as `platform` when there is a window; for what only a window does.
    Backends::SdlPlatform* window = nullptr;
    std::unique_ptr<Backends::WindowPlacementStore> placement;
    // The start-up screen's images, read on the set-up thread for the first frame.
    Backends::PreparedImages firstImages;
    std::unique_ptr<Automation::FileLineSource> scriptSource;
    std::unique_ptr<Automation::ScriptRunner> script;
    std::unique_ptr<Automation::Autoplay> bot;
    int screenshots = 0;
    int exitStatus = 0;
    double busiestFrameSeconds = 0.0;
};

int Program::Run() {
    // Before anything heavy: a script that cannot be read is a bad option.
    if (!OpenScript() || !ReadAdsProfile()) {
        return 2;
    }
    if (!OpenDataFolder()) {
        return InUseExitStatus;
    }
    // Most of the wait for the first frame is opening the window and its GL context (the
    // driver loads its shader compiler), and that needs nothing of the game: the game is set up
    // on a thread of its own meanwhile. The two touch nothing in common until the set-up is
    // joined below, and SDL is only ever called from this thread. Headless, there is nothing
    // to wait for, and the set-up runs here at the join.
    if (!options.headless) {
        // Before the GL driver loads, and before the thread reads the environment. A size
        // remembered from the last run is not read yet; the usual window stands for it.
        const glm::ivec2 requested{options.screenWidth, options.screenHeight};
        Backends::AskSoftwareRasteriserThreads(requested.x > 0 ? requested : Backends::WindowOptions{}.size,
                                               options.fullscreen);
        // Before the thread: it sets the environment for a moment. Should it fail, opening the
        // window tries again and says why.
        static_cast<void>(Backends::SdlPlatform::StartVideo());
    }
    std::future<void> setUp =
        std::async(options.headless ? std::launch::deferred : std::launch::async, [this] { SetUpGame(); });
    const bool windowOpened = OpenWindow();
    // What the set-up threw is thrown here, as if it had run on this thread.
    setUp.get();
    if (!windowOpened || !OpenDrawing()) {
        TearDown();
        return 1;
    }
    StartGame();
    StartDrivers();
    Loop();
    Finish();
    TearDown();
    return exitStatus;
}

// False when another running game has the folder, or when nothing could keep one out. Each
// process keeps its own copy of the settings and writes it through, so two on one folder would
// each overwrite what the other saved: the second launch is refused before it reads anything.
bool Program::OpenDataFolder() {
    dataDir = ResolveDataDir(options.dataDir);
    std::error_code error;
    fs::create_directories(dataDir, error);
    if (error) {
        Engine::Log::Error("cannot make the data folder " + Engine::Log::Escaped(dataDir) + ": " + error.message() +
                           "; progress will not be kept");
        dataDir.clear();
        return true;
    }
    // The log is appended to, so the running game's log only gains the line below (or, should
    // this launch find it full, goes on in the old log until it next starts a new one).
    Engine::Log::SetFile((fs::path(dataDir) / "oddcard.log").string());
    switch (folderLock.Take(dataDir)) {
    case DataFolderLock::Outcome::Held: return true;
    case DataFolderLock::Outcome::InUse:
        Engine::Log::Error("the data folder " + Engine::Log::Escaped(dataDir) +
                           " is in use by another running game; close that game first, or give this one "
                           "another --data-dir");
        return false;
    case DataFolderLock::Outcome::Refused: Engine::Log::Error(folderLock.Error()); return false;
    }
    return false;
}

// Everything of the game that needs no window: the runtime with its settings, the remote
// config, the platform services and the scene, assembled but not started. Calls no SDL.
void Program::SetUpGame() {
    Engine::RuntimeOptions runtimeOptions;
    runtimeOptions.seed = options.seed;
    runtimeOptions.assetRoots = ResolveAssetRoots();
    fonts = ResolveFonts(runtimeOptions.assetRoots);
    runtime = std::make_unique<Engine::Runtime>(runtimeOptions);
    if (auto store = OpenSettings(dataDir)) {
        runtime->SetSettings(std::move(store));
    }
    ChooseLanguage();

    Engine::Device& device = runtime->GetDevice();
    device.SetPackageId(std::string(BuildConfig::PackageId));
    device.SetAppVersion(std::string(BuildConfig::AppVersion));
    std::optional<bool> forced;
    if (options.network != NetworkChoice::System) {
        forced = options.network == NetworkChoice::ForcedOnline;
    }
    network = std::make_unique<Automation::NetworkReachability>(forced);
    if (options.headless && !options.realtime) {
        network->ReadOnGameClock();
    }
    network->Apply(device);

    // Built-in defaults answer every key until a fetch has been activated.
    Sdk::RemoteConfig::DesktopRemoteConfigOptions configOptions;
    configOptions.sourceUrl = options.configUrl.empty() ? BundledConfigUrl(runtimeOptions.assetRoots) : options.configUrl;
    if (!dataDir.empty()) {
        configOptions.storePath = (fs::path(dataDir) / "remoteconfig.db").string();
    }
    remoteConfig = std::make_unique<Sdk::RemoteConfig::DesktopRemoteConfig>(std::move(configOptions));
    remoteConfig->SetDefaults(Common::Consts::FBConfigParameter);
    services.Install({.remoteConfig = remoteConfig.get()});

    InstallServices();
    // Built on the silent audio backend: the sound device is SDL's, opened on the main thread
    // once this is joined, and it then decodes every clip the scene listed.
    gameRefs = AssembleGameScene();
    // The first frame is the start-up screen; its images are read here, while the window opens,
    // instead of by its first draw. For the usual window: a remembered size is not read yet.
    if (!options.headless) {
        const glm::ivec2 requested{options.screenWidth, options.screenHeight};
        firstImages = Backends::PreparedImages::Read(ImageFilesUnder(runtime->GetScene(), "SplashPresenter"),
                                                     requested.x > 0 ? requested : Backends::WindowOptions{}.size);
    }
}

// Before the scene is assembled, so every label is made in the player's language.
void Program::ChooseLanguage() {
    if (const auto english = runtime->GetResources().ResolveFile("Locale/en", {".mo"})) {
        Engine::I18n::LoadCatalogue(Engine::I18n::Language::English, *english);
    } else {
        Engine::Log::Warning("no English catalogue (Locale/en.mo) among the assets; English texts show in Japanese");
    }
    Common::LanguageSetting::SetStartupChoice(Engine::I18n::FromEnvironment([](const char* name) { return std::getenv(name); }),
                                              options.language);
    Common::LanguageSetting::Apply();
    Engine::Log::Info("language: " + std::string(Engine::I18n::CodeOf(Engine::I18n::GetLanguage())));
}

void Program::InstallServices() {
    // One house network serves as both the mediation and the direct network; seeded from the
    // run's seed, a seeded headless run fills the same adverts again.
    houseAds = std::make_unique<Sdk::Ads::House::HouseAdNetwork>(*adsProfile, HouseAdSeed(options.seed));
    analytics = Sdk::Analytics::DesktopAnalytics::Open(dataDir.empty() ? "" : (fs::path(dataDir) / "analytics.db").string());
    reward = Sdk::Reward::DesktopReward::Open(dataDir.empty() ? "" : (fs::path(dataDir) / "reward.db").string());
    // Without a data folder the runs of this session are kept in memory.
    if (!dataDir.empty()) {
        history = Sdk::History::DesktopRunHistory::Open((fs::path(dataDir) / "history.db").string());
    }
    review = std::make_unique<Sdk::Review::DesktopReview>();
    services.Install({.mediation = houseAds.get(),
                      .direct = houseAds.get(),
                      .analytics = analytics.get(),
                      .reward = reward.get(),
                      .history = history.get(),
                      .review = review.get()});
}

void Program::TearDown() {
    runtime->Quit();
    runtime->GetScene().FlushDestroys();
    services.Remove();
}

bool Program::OpenScript() {
    if (options.scriptPath.empty()) {
        return true;
    }
    auto opened = Automation::FileLineSource::Open(options.scriptPath);
    if (!opened.IsOk()) {
        std::fprintf(stderr, "oddcard: cannot read the script %s: %s\n", Engine::Log::Escaped(options.scriptPath).c_str(),
                     opened.Error().c_str());
        return false;
    }
    scriptSource = std::move(opened).Value();
    return true;
}

bool Program::ReadAdsProfile() {
    auto profile = App::ReadAdsProfile(options.adsProfile);
    if (!profile.IsOk()) {
        std::fprintf(stderr, "oddcard: %s\n", Engine::Log::Escaped(profile.Error()).c_str());
        return false;
    }
    adsProfile = std::move(profile).Value();
    return true;
}

// This thread's part while the game is set up: the window and its GL context. Touches nothing
// of the game.
bool Program::OpenWindow() {
    const glm::ivec2 requested{options.screenWidth, options.screenHeight};
    if (options.headless) {
        platform = std::make_unique<Backends::HeadlessPlatform>(requested.x > 0 ? requested : glm::ivec2(1080, 1920));
        renderer = std::make_unique<Backends::NullRenderer>();
        return true;
    }
    Backends::WindowOptions windowOptions;
    if (requested.x > 0) {
        windowOptions.size = requested;
    }
    windowOptions.fullscreen = options.fullscreen;
    // A size or fullscreen asked for on the command line (tests, kiosks) is this run's
    // alone: nothing remembered is used, nothing is remembered.
    if (requested.x <= 0 && !options.fullscreen && !dataDir.empty()) {
        placement = std::make_unique<Backends::WindowPlacementStore>((fs::path(dataDir) / "window.db").string());
        if (const std::optional<Backends::ScreenRect> last = placement->Load()) {
            windowOptions.position = last->position;
            windowOptions.size = last->size;
        }
    }
    // A script is usually typed or run from another window; the game must not stop for it.
    windowOptions.pauseWhenInactive = options.scriptPath.empty() || options.pauseWhenLeft;
    // Mapped once its first frame is drawn (the loop shows it), so that the first pixels on the
    // screen are the game's: a window mapped at once shows black until then.
    windowOptions.hidden = true;
    auto opened = Backends::SdlPlatform::Open(windowOptions);
    if (!opened) {
        std::fprintf(stderr, "oddcard: cannot open a window: %s\n(use --headless to run without a display)\n",
                     opened.Error().c_str());
        return false;
    }
    window = opened.Value().get();
    platform = std::move(opened).Value();
    return true;
}

// The rest of the machine, once the game is set up: the renderer, the debug panel, the sound
// device, a controller's rumble, and the window's first events.
bool Program::OpenDrawing() {
    if (window) {
        Backends::RendererOptions drawing;
        drawing.fontFile = fonts.main;
        drawing.latinFontFile = fonts.latin;
        auto created = Backends::GlRenderer::Create(drawing);
        if (!created) {
            std::fprintf(stderr, "oddcard: cannot draw in the window: %s\n", created.Error().c_str());
            return false;
        }
        created.Value()->Adopt(std::move(firstImages));
        renderer = std::move(created).Value();
#ifdef ODDCARD_HAS_DEBUG_OVERLAY
        // Shift+F1 opens the debug options panel over the game; release builds leave it out.
        Common::DebugOptions::Register();
        Backends::DebugOverlayOptions panel;
        panel.fontFile = fonts.main;
        renderer = Backends::WithDebugOverlay(*platform, std::move(renderer), panel);
#endif
        // The clips the scene listed on the silent backend are handed over and decoded by the
        // device, each on a thread of its own.
        runtime->GetAudio().SetBackend(Backends::MixerAudioBackend::OpenOrNull());
        // A controller's rumble is felt only by someone at the machine: on the controller that
        // plays, once the game reads its controllers.
        rumble = std::make_unique<Backends::RumbleOnFirstPulse>([this] { return pads.get(); });
        runtime->GetDevice().SetUrlOpener([this](const std::string& address) { return OpenInBrowser(address); });
    }
    vibrator = std::make_unique<Sdk::Vibrator::DesktopVibrator>(rumble.get());
    services.Install({.vibrator = vibrator.get()});
    // Once before the game starts, so that its screens see the real screen size.
    platform->PollEvents(*runtime);
    return true;
}

void Program::StartGame() {
    // The scene enters the game itself, through the title (the start-up screen's hand-over).
    StartGameScene(gameRefs);
    // Over everything the game draws, as a network's adverts lie over an app.
    BuildHouseAdView(*houseAds);
    // The focus ring, the help and the notices, over the adverts too.
    overlay = BuildKeyboardOverlay();
    // The start-up screen's first act, while there is none.
    runtime->GetTime().SetTargetFrameRate(30);
}

void Program::StartDrivers() {
    if (scriptSource) {
        Automation::ScriptServices services;
        services.input = &input;
        services.network = network.get();
        services.wallSeconds = WallSeconds;
        services.analytics = analytics.get();
        // Headless too: the layout is the renderer's, on the CPU, so a run with no window can
        // check that every text fits as well as one in a window.
        services.measureText = [measure = std::make_shared<Backends::TextMeasure>(fonts.main, fonts.latin)](const Engine::UI::Label& label) {
            return measure->Measure(label);
        };
        if (platform->HasWindow()) {
            services.screenshot = [this](const std::string& path) { return renderer->Screenshot(path).Error(); };
        } else if (auto* headless = dynamic_cast<Backends::HeadlessPlatform*>(platform.get())) {
            services.resizeScreen = [headless](glm::ivec2 size) { headless->SetScreenSize(size); };
        }
        services.pad = [this] { return VirtualPadSink(); };
        script = std::make_unique<Automation::ScriptRunner>(*scriptSource, std::cout, std::move(services));
    }
    if (options.autoplay) {
        Automation::AutoplayOptions play;
        play.missRate = options.missRate;
        play.runs = options.runs.value_or(options.headless ? 1 : 0);
        play.thinkSeconds = options.headless ? HeadlessBotThinkSeconds : WindowBotThinkSeconds;
        bot = std::make_unique<Automation::Autoplay>(play, input);
    }
}

bool Program::AreDriversDone() const {
    if (!IsDriven()) {
        return false;
    }
    return (!script || script->IsFinished()) && (!bot || bot->IsFinished());
}

void Program::Loop() {
    const bool virtualClock = options.headless && !options.realtime;
    // Headless with a script alone, game time moves only when the script says so: the same
    // script gives the same run however fast its lines arrive.
    const bool scriptHoldsTheClock = virtualClock && !bot;
    FramePacer pacer(FramePacer::Clock::now());
    while (platform->PollEvents(*runtime)) {
        // In a window the window's poll hands the controllers' events over.
        if (pads && !window) {
            pads->Poll(runtime->GetInput());
        }
        const bool paused = runtime->GetTime().IsPaused();
        float dt = pacer.BeginFrame(FramePacer::Clock::now(), paused);
        if (virtualClock) {
            dt = HeadlessFrameSeconds;
        }

        // On the virtual clock the fetch's 10 s time-out would pass in a few milliseconds of real
        // time, long before even a local document is read, and a fetch's end would land on
        // whichever frame the worker happened to finish in. Every fetch started before this
        // frame (at start-up, or again when the network comes back) has ended before the frame's
        // script lines and step, its own transfer time-out bounding the wait, so the same seed
        // and script play the same game.
        if (virtualClock) {
            remoteConfig->WaitForFetches();
        }
        network->Apply(runtime->GetDevice(), runtime->GetTime().GetTime());
        if (script) {
            script->BeforeFrame(scriptHoldsTheClock);
            if (script->IsQuitRequested()) {
                break;
            }
        }
        if (bot) {
            bot->BeforeFrame();
        }
        if (AreDriversDone()) {
            break;
        }
        input.BeforeFrame(runtime->GetInput());
        // Keys are read before the step: it ends by clearing the frame's presses.
        keyboard.BeforeStep(runtime->GetScene(), runtime->GetInput());
        const FramePacer::Clock::time_point workStart = FramePacer::Clock::now();
        runtime->Step(dt);
        keyboard.AfterStep(runtime->GetScene());
        renderer->Render(runtime->GetScene());
        busiestFrameSeconds =
            std::max(busiestFrameSeconds, std::chrono::duration<double>(FramePacer::Clock::now() - workStart).count());
        if (std::exchange(screenshotAsked, false)) {
            TakeScreenshot();
        }
        if (window && !window->HasBeenShown()) {
            // The window maps filled with the colour the frame lies on, and the frame is
            // copied in straight after.
            window->Show(renderer->GetBackdrop().value_or(glm::vec3(0.0f)));
        }
        // A renderer that keeps its frame in the window shows only what changed, itself.
        if (!renderer->Present(platform->TakeExposed())) {
            platform->Present();
        }
        input.AfterFrame();
        if (script) {
            script->AfterFrame();
        }
        // After the first frame is up: looking through the machine's input devices costs a
        // launch a few milliseconds, and nobody plays before the title shows.
        if (window && !pads) {
            StartControllers();
        }

        if (options.quitAfterSeconds >= 0.0 && runtime->GetTime().GetTime() >= options.quitAfterSeconds) {
            break;
        }
        if (virtualClock) {
            continue;
        }
        // Asleep until the next frame is due: no spinning, at 30 frames a second or 4 in the
        // background.
        // The player's own pause keeps the usual rate: its panel answers at once.
        const auto next = pacer.NextFrameAt(runtime->GetTime().GetTargetFrameRate(), runtime->GetTime().IsWindowLeft());
        if (next) {
            std::this_thread::sleep_until(*next);
        }
    }
    RememberWindow();
}

void Program::RememberWindow() {
    if (window && placement) {
        placement->Save(window->GetWindowedPlacement());
    }
}

void Program::Finish() {
    if (script) {
        if (!script->IsFinished()) {
            script->Stop("the game ended before this command was complete");
        }
        if (script->GetFailureCount() > 0) {
            Engine::Log::Warning("script: " + std::to_string(script->GetFailureCount()) + " line(s) failed");
            exitStatus = 1;
        }
        if (!script->GetReadError().empty()) {
            std::fprintf(stderr, "oddcard: cannot read the script %s: %s\n",
                         Engine::Log::Escaped(options.scriptPath).c_str(), script->GetReadError().c_str());
            exitStatus = 2;
        }
    }
    if (bot) {
        nlohmann::ordered_json summary = bot->Summary(WallSeconds());
        // The slowest frame's own work (step and draw), for the run-level benchmark.
        summary["busiestFrameMs"] = std::round(busiestFrameSeconds * 1e6) / 1e3;
        std::cout << Engine::Json::Dump(summary) << '\n' << std::flush;
        if (bot->HasFailed()) {
            exitStatus = std::max(exitStatus, 1);
        }
    }
    // Answers that never arrived are no run that went well.
    if ((script && script->HasOutputFailed()) || !std::cout) {
        std::fprintf(stderr, "oddcard: the answers could not be written to standard output\n");
        exitStatus = 2;
    }
}

void Program::TakeScreenshot() {
    if (dataDir.empty()) {
        Engine::Log::Warning("no data folder: the screenshot is not written");
        return;
    }
    // Numbers go on from the last launch's: a new screenshot never replaces an older one.
    std::string path;
    std::error_code error;
    do {
        path = (fs::path(dataDir) / ("screenshot-" + std::to_string(++screenshots) + ".png")).string();
    } while (fs::exists(path, error));
    const Backends::Status status = renderer->Screenshot(path);
    if (status.IsOk()) {
        Engine::Log::Info("screenshot written: " + path);
        if (overlay.notice) {
            overlay.notice->Show("スクリーンショットを保存しました\n{0}", {path});
        }
    } else {
        Engine::Log::Error("screenshot failed: " + Engine::Log::Escaped(status.Error()));
        if (overlay.notice) {
            overlay.notice->Show("スクリーンショットを保存できませんでした\n{0}", {status.Error()});
        }
    }
}

void Program::StartControllers() {
    pads = Backends::GamePads::Open();
    if (pads && window) {
        window->SetControllerHook([this](const void* event) { return pads->Handle(event, runtime->GetInput()); });
    }
}

// A script's controller: SDL's virtual one, attached at its first press. Without a window, the
// controllers are read from then on (a headless run does not look for real ones before).
InputDriver::PadSink Program::VirtualPadSink() {
    if (!pads) {
        StartControllers();
    }
    if (!virtualPad && pads) {
        virtualPad = Backends::VirtualPad::Attach();
        pads->Refresh();
    }
    if (!virtualPad) {
        return {};
    }
    return [this](Engine::Key key, bool down, bool stick) { virtualPad->Set(key, down, stick); };
}

bool Program::OpenInBrowser(const std::string& address) {
    const Backends::Status opened = Backends::SdlPlatform::OpenUrl(address);
    if (opened.IsOk()) {
        Engine::Log::Info("opened in the browser: " + Engine::Log::Escaped(address));
        return true;
    }
    Engine::Log::Warning("cannot open " + Engine::Log::Escaped(address) + ": " + opened.Error());
    if (overlay.notice) {
        overlay.notice->Show(Backends::SdlPlatform::HasUrlOpener() ? "Webページを開けませんでした\n{0}"
                                                                  : "Webページを開くアプリがありません\n{0}",
                             {address});
    }
    return false;
}

} // namespace

namespace {

// A standard stream that is closed when the program starts is given /dev/null, so that no file
// the game opens later (its log, a database) takes its number and receives its text. Answers
// the streams that were closed.
struct ClosedStreams {
    bool input = false;
    bool output = false;
};

ClosedStreams GuardStandardStreams() {
    ClosedStreams closed;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0) {
            continue;
        }
        closed.input = closed.input || fd == STDIN_FILENO;
        closed.output = closed.output || fd == STDOUT_FILENO;
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    return closed;
}

// The list of flags or the version, which is all such a launch is for: one that never arrived
// (standard output closed, its device full) is an answer that cannot be written, status 2.
int WriteOutput(const std::string& text, bool isOutputClosed) {
    if (isOutputClosed) {
        std::fprintf(stderr, "oddcard: standard output is closed: the answer has nowhere to go\n");
        return 2;
    }
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (!written) {
        std::fprintf(stderr, "oddcard: cannot write to standard output: %s\n",
                     errno != 0 ? std::strerror(errno) : "write error");
        return 2;
    }
    return 0;
}

} // namespace

int Main(int argc, char** argv) {
    const ClosedStreams closed = GuardStandardStreams();
    // A reader of the answers that goes away is a write error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParseResult parsed = ParseCommandLine(arguments);
    if (!parsed.IsOk()) {
        std::fprintf(stderr, "oddcard: %s\n\n%s", Engine::Log::Escaped(parsed.Error()).c_str(), UsageText().c_str());
        return 2;
    }
    const Options& options = parsed.Value();
    if (closed.input && options.scriptPath == "-") {
        std::fprintf(stderr, "oddcard: cannot read the script -: standard input is closed\n");
        return 2;
    }
    if (closed.output && (!options.scriptPath.empty() || options.autoplay)) {
        std::fprintf(stderr, "oddcard: standard output is closed: the answers have nowhere to go\n");
        return 2;
    }
    if (options.help) {
        return WriteOutput(UsageText(), closed.output);
    }
    if (options.version) {
        return WriteOutput("Odd Card " + std::string(BuildConfig::AppVersion) + "\n", closed.output);
    }
    if (!options.exportHistory.empty()) {
        return ExportHistory(ResolveDataDir(options.dataDir), options.exportHistory, closed.output);
    }
    Program program(options);
    return program.Run();
}

} // namespace App
