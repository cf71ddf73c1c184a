/*
 * Gathers stateless helpers for the game's screens: device and layout queries, sprites and sky,
 * random draws, store and ranking identifiers, version gates, and button feedback. Each answer is
 * worked out afresh from the engine's runtime, the remote configuration or the run's globals, so
 * nothing is cached here between calls. The layout tests share one aspect ratio, and the update
 * gate turns both version texts into integers before comparing them. Most helpers finish within
 * the call, but the touch feedback leaves subscriptions on the button and the zoom pulse leaves a
 * tween running on its target.
 */
#include "game/Common/Velmo/Util.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/Common/Consts.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/FBConfigValue.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/SoundManager.h"
#include "game/Common/Velmo/Vibration.h"
#include "sdk/remoteconfig/RemoteConfig.h"

#include <algorithm>
#include <climits>

namespace Common::Velmo {

namespace {

// Neither host ends in a slash, because the paths appended to them begin with one.
constexpr std::string_view GooglePlayStoreHost = "https://play.google.com";
constexpr std::string_view AppStoreHost = "https://apps.apple.com";

// Width over height, divided in single precision as the layout code has always done; the
// thresholds below were tuned against exactly these values.
// The shape of the play area: a landscape window holds a portrait one, which is what the
// layout and the adverts are measured on.
float ScreenAspect() {
    const glm::ivec2 size = Engine::GetRuntime().GetDevice().GetPlayArea().size;
    // Both sides are cast before dividing: 1080 by 1920 gives 0.5625, where integer division would
    // give 0.
    return static_cast<float>(size.x) / static_cast<float>(size.y);
}

// "Skybox/Day" gives "Day", and a path without a slash comes back whole. The result is a view into
// the argument, so it must be copied if it is to outlive it.
std::string_view LastPathPart(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Platform and screen

bool Util::IsIOS() { return Engine::GetRuntime().GetDevice().GetPlatform() == Engine::Platform::IOS; }

bool Util::IsAndroid() { return Engine::GetRuntime().GetDevice().GetPlatform() == Engine::Platform::Android; }

bool Util::IsEditor() { return false; }

// Only the two named kinds of link count as connected; any other value reads as offline.
bool Util::IsNetworkConnection() {
    const Engine::Reachability reachability = Engine::GetRuntime().GetDevice().GetReachability();
    return reachability == Engine::Reachability::ViaCarrierData || reachability == Engine::Reachability::ViaLocalArea;
}

// A test of shape, not of model: 1125 by 2436 gives about 0.462 and passes, and so does any other
// play area at least that narrow, on either platform.
bool Util::IsIphoneX() { return static_cast<double>(ScreenAspect()) <= 0.47; }

// Also shape alone: 3:4 gives 0.75 and passes, 9:16 gives 0.5625 and does not.
bool Util::IsIPad() { return static_cast<double>(ScreenAspect()) >= 0.7; }

glm::vec3 Util::GetTabletCanvasScale() {
    constexpr float PhoneAspect = 0.5625f;   // 9:16
    constexpr float TabletAspect = 0.75f;    // 3:4
    constexpr float TabletShrink = 0.15f;    // 1 at 9:16 down to 0.85 at 3:4
    const float aspect = ScreenAspect();
    if (aspect <= PhoneAspect) {
        return glm::vec3(1.0f);
    }
    // The divisor is negative, so the scale falls as the screen widens. Halfway between the two
    // shapes, at 0.65625, the quotient is -0.5 and the scale 0.925.
    float scale = ((aspect - PhoneAspect) / (PhoneAspect - TabletAspect)) * TabletShrink + 1.0f;
    // Shapes wider than 3:4 would go on shrinking; a square area would reach 0.65 and is held at
    // 0.85.
    scale = std::max(scale, 1.0f - TabletShrink);
    return glm::vec3(scale);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The run

float Util::GetStageProgressRate() {
    // At least 1: a run of no stages is refused when it is read, as the operator's checker
    // refuses it.
    const std::int64_t totalStages = FBConfigUtility::GetValueLong(FBConfigKey::TotalStage);
    // Stage 3 of 20 gives 0.15. The result is not clamped, so a stage number beyond the total
    // gives more than 1.
    return static_cast<float>(GlobalParams::StageNumber) / static_cast<float>(totalStages);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Resources and presentation

std::optional<Engine::Sprite> Util::CreateSprite(std::string_view path) {
    std::shared_ptr<const Engine::Texture> texture = Engine::GetRuntime().GetResources().LoadTexture(path);
    if (!texture) {
        Engine::Log::Error(std::string(path) + "のパスにTexture2Dに変換できるファイルは見つかりません");
        return std::nullopt;
    }
    Engine::Sprite sprite;
    sprite.name = std::string(LastPathPart(path));
    // The sprite covers the whole texture. Its size has to be read before the texture pointer is
    // moved into the sprite below, which leaves the local one null.
    sprite.rect = glm::vec4(0.0f, 0.0f, static_cast<float>(texture->width), static_cast<float>(texture->height));
    sprite.pivot = glm::vec2(0.0f);
    sprite.texture = std::move(texture);
    return sprite;
}

// Picks the first sprite whose name matches exactly. Unlike CreateSprite, a miss is not logged
// here: the caller only gets an empty result.
std::optional<Engine::Sprite> Util::GetMultipleSprite(std::string_view path, std::string_view spriteName) {
    std::vector<Engine::Sprite> sprites = Engine::GetRuntime().GetResources().LoadSprites(path);
    const auto match = std::find_if(sprites.begin(), sprites.end(),
                                    [spriteName](const Engine::Sprite& sprite) { return sprite.name == spriteName; });
    if (match == sprites.end()) {
        return std::nullopt;
    }
    return std::move(*match);
}

void Util::TimeChangeSkybox() {
    const int hour = Engine::GetRuntime().GetDevice().GetLocalTime().hour;
    // Both ends are included, so "Day" runs from 4:00 to 16:59 local time and "Evening" covers the
    // rest. The hour is read once per call; the sky does not follow the clock until this is called
    // again.
    const std::string_view skyName = (hour >= 4 && hour <= 16) ? "Day" : "Evening";
    Engine::GetScene().SetSkyMaterial(
        Engine::GetRuntime().GetResources().LoadMaterial("Skybox/" + std::string(skyName)));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Random draws

bool Util::IsTrueOrFalse() { return Engine::GetRandom().Range(0, 2) == 1; }

// Draws from `from` up to but not including `to`, and draws again while the excluded value comes
// up. An exclusion outside the range changes nothing. The number of draws varies, so the shared
// generator may advance by more than one step.
std::int32_t Util::ExclusionRandom(std::int32_t from, std::int32_t to, std::int32_t exclusion) {
    // This case must be refused, or the loop below would never end: [5, 6) without 5 holds
    // nothing. The subtraction is done in 64 bits because the width of a full 32-bit range does
    // not fit in 32. The fallback `from` is then the excluded value itself.
    const bool onlyExcluded = to - static_cast<std::int64_t>(from) == 1 && from == exclusion;
    if (to <= from || onlyExcluded) {
        Engine::Log::Error("ExclusionRandom: [" + std::to_string(from) + ", " + std::to_string(to) +
                           ") holds no value other than " + std::to_string(exclusion));
        return from;
    }
    Engine::Random& random = Engine::GetRandom();
    std::int32_t value = random.Range(from, to);
    while (value == exclusion) {
        value = random.Range(from, to);
    }
    return value;
}

// Returns distinct values in the order drawn, not sorted. Asking [1, 5) for four values without 3
// finds three eligible ones, logs an error and returns 1, 2 and 4 in some order.
std::vector<std::int32_t> Util::GetRandomToNotDuplicate(std::int32_t from, std::int32_t to, std::int32_t count,
                                                        bool isExclusionNumber, std::int32_t exclusionNumber) {
    const std::int64_t rangeSize = std::max<std::int64_t>(0, static_cast<std::int64_t>(to) - from);
    // The exclusion costs a value only when it lies inside the range; otherwise the eligible count
    // would come out one too low.
    const bool excludesOne = isExclusionNumber && exclusionNumber >= from && exclusionNumber < to;
    const std::int64_t eligible = rangeSize - (excludesOne ? 1 : 0);
    std::int64_t wanted = std::max<std::int32_t>(count, 0);
    if (wanted > eligible) {
        Engine::Log::Error("GetRandomToNotDuplicate: [" + std::to_string(from) + ", " + std::to_string(to) +
                           ") holds " + std::to_string(eligible) + " eligible values, not " + std::to_string(count));
        // The cap is what lets the loop below end, since it repeats until enough distinct values
        // are found. With nothing wanted the loop is skipped, so an empty range never reaches the
        // generator.
        wanted = eligible;
    }

    Engine::Random& random = Engine::GetRandom();
    std::vector<std::int32_t> values;
    values.reserve(static_cast<std::size_t>(wanted));
    while (static_cast<std::int64_t>(values.size()) < wanted) {
        const std::int32_t value = random.Range(from, to);
        const bool excluded = isExclusionNumber && value == exclusionNumber;
        if (!excluded && std::find(values.begin(), values.end(), value) == values.end()) {
            values.push_back(value);
        }
    }
    return values;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Store and ranking identifiers

std::string Util::GetGooglePlayStoreUrl() {
    return std::string(GooglePlayStoreHost) + "/store/apps/details?id=" + Engine::GetRuntime().GetDevice().GetPackageId() +
           "&hl=ja";
}

std::string Util::GetAppStoreUrl() { return std::string(AppStoreHost) + "/jp/app/id" + std::string(Consts::AppStoreId); }

// Returns the third dot-separated part of the package id: "com.example.game" and
// "com.example.game.beta" both give "game". With fewer than three parts it logs an error and
// returns an empty string.
std::string Util::GetGameCenterBundleId() {
    const std::string& packageId = Engine::GetRuntime().GetDevice().GetPackageId();
    // Empty parts count ("a..c" has three), as a plain split does.
    std::vector<std::string_view> parts;
    std::string_view rest = packageId;
    for (auto dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
        parts.push_back(rest.substr(0, dot));
        rest.remove_prefix(dot + 1);
    }
    // The text after the last dot has no dot of its own to end it, so the loop leaves it over;
    // without this line a three-part id would count as two.
    parts.push_back(rest);
    if (parts.size() < 3) {
        Engine::Log::Error("BundleIDに誤りがあります GetGameCenterBundleId");
        return {};
    }
    return std::string(parts[2]);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Version gates

bool Util::IsCamouflage() {
    // Exact text, not the version number: "0.9" is camouflaged while "0.9.0" is not.
    const std::string& appVersion = Engine::GetRuntime().GetDevice().GetAppVersion();
    if (appVersion == FBConfigUtility::GetValueString(FBConfigKey::CamouflageVersion)) {
        return true;
    }
    // Consulted only when the version does not match, so the flag can switch the result on for
    // other versions but cannot switch it off for the matching one.
    return FBConfigUtility::GetValueBool(FBConfigKey::Camouflage);
}

// Strictly greater: an equal or newer installed version needs no update. The comparison relies on
// both texts having the same number of parts, each from 0 to 99.
bool Util::IsUpdateNeeded() {
    return ConvertAppVersionToInt(FBConfigUtility::GetValueString(FBConfigKey::UpdateVersion)) >
           ConvertAppVersionToInt(Engine::GetRuntime().GetDevice().GetAppVersion());
}

// Reads the parts from the right, each weighing 100 times the one before: "1.2.3" is 3 + 200 +
// 10000 = 10203. A part that cannot be read or does not fit ends the reading with a warning, and
// the sum of the parts to its right is returned, so "1.x.3" gives 3.
std::int32_t Util::ConvertAppVersionToInt(std::string_view appVersion) {
    constexpr std::int64_t PartWeight = 100;
    // Once the weight has left 32 bits only zero parts still fit; holding it there keeps the
    // 64-bit products and sums below from wrapping, so the range check sees the true value.
    constexpr std::int64_t WeightCap = std::int64_t{INT32_MAX} + 1;
    std::int64_t sum = 0;
    std::int64_t weight = 1;
    std::string_view rest = appVersion;
    while (true) {
        const auto dot = rest.rfind('.');
        const std::string_view part = dot == std::string_view::npos ? rest : rest.substr(dot + 1);
        const std::optional<std::int32_t> value = ParseInt32(part);
        // The weights run 1, 100, 10000, 1000000, 100000000 and then the cap, so a sixth part
        // passes only if it is zero. A fifth part may be 21 but not 22, as 2200000000 exceeds the
        // 32-bit maximum.
        const bool fits = value && (*value == 0 || weight < WeightCap) &&
                          sum + *value * weight >= INT32_MIN && sum + *value * weight <= INT32_MAX;
        if (!fits) {
            Engine::Log::Warning("変換エラー 変換前:" + Engine::Log::Escaped(appVersion) + " 変換後:" + std::to_string(sum));
            break;
        }
        sum += *value * weight;
        weight = std::min(weight * PartWeight, WeightCap);
        // Tested after the addition, because the leftmost part has no dot before it and still has
        // to be counted.
        if (dot == std::string_view::npos) {
            break;
        }
        rest = rest.substr(0, dot);
    }
    return static_cast<std::int32_t>(sum);
}

std::optional<std::int32_t> Util::ParseInt32(std::string_view text) {
    // The same integer syntax the remote values are read with, narrowed to 32 bits.
    const std::optional<std::int64_t> value = Sdk::RemoteConfig::ParseLong(text);
    // The range is checked before narrowing; a plain cast would turn 4294967297 into 1.
    if (!value || *value < INT32_MIN || *value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}


// ---------------------------------------------------------------------------------------------
// [SECTION] Touch feedback

Engine::UI::Button& Util::TouchButton(Engine::UI::Button& button, std::string_view audioFileName,
                                      VibrationType vibrationType, float expansionRate) {
    // What the two subscriptions share; it lives as long as they do, so with the button.
    struct TouchRecord {
        Engine::UI::Button* button;
        std::string audioFileName;
        VibrationType vibrationType;
        // The button's scale at the time of the TouchButton call, to which every release returns.
        // Call it while the button is at rest, not in the middle of a scale tween.
        glm::vec3 baseRate;
        float expansionRate;
    };
    // Both presses and releases take this long; a release therefore always ends after the
    // press's growth, at the rest scale.
    constexpr float ScaleSeconds = 0.1f;
    auto record = std::make_shared<const TouchRecord>(TouchRecord{
        &button, std::string(audioFileName), vibrationType, button.GetTransform().GetLocalScale(), expansionRate});

    // The scale is the feedback: pressing or hovering shows no change of colour.
    constexpr glm::vec4 OpaqueWhite(1.0f);
    // Works on a copy of the whole block, so the colours not named here keep their values.
    Engine::UI::ColorBlock colors = button.colors;
    colors.highlightedColor = OpaqueWhite;
    colors.pressedColor = OpaqueWhite;
    button.colors = colors;

    // The subscriptions end with the button, so the pointer to it in the record never dangles.
    button.OnPointerDown
        .Subscribe([record] {
            // Only the press is tested. A release always scales back, so a button disabled while
            // held down does not stay enlarged.
            if (!record->button->IsInteractable()) {
                return;
            }
            if (!record->audioFileName.empty()) {
                // Null once the application is quitting; the press then goes on without sound.
                if (SoundManager* sound = SoundManager::Instance()) {
                    sound->PlaySe(sound->GetSeIndex(record->audioFileName));
                }
            }
            Vibration::Vibrate(record->vibrationType);
            // Computed from the recorded rest scale, not the current one, so quick repeated
            // presses do not add up: a width of 1 at a rate of 1.1 grows to 1.1 every time.
            const glm::vec3 pressed(record->baseRate.x * record->expansionRate,
                                    record->baseRate.y * record->expansionRate, 0.0f);
            Engine::Tween::Scale(record->button->GetTransform(), pressed, ScaleSeconds);
        })
        .AddTo(button);
    button.OnPointerUp
        .Subscribe([record] { Engine::Tween::Scale(record->button->GetTransform(), record->baseRate, ScaleSeconds); })
        .AddTo(button);
    return button;
}

// One cycle takes 1.45 seconds: a 0.2 wait, 0.6 growing, a 0.05 hold and 0.6 shrinking. The scales
// are absolute, so this suits a target whose rest scale is 1; each restart then begins where the
// last cycle ended, without a jump.
void Util::ZoomInOutAnimationStart(Engine::Transform& target) {
    Engine::Tween::Sequence pulse;
    pulse.AppendInterval(0.2f)
        .Append(Engine::Tween::Scale(target, glm::vec3(1.1f), 0.6f).SetEase(Engine::Ease::OutQuad))
        .AppendInterval(0.05f)
        .Append(Engine::Tween::Scale(target, glm::vec3(1.0f), 0.6f).SetEase(Engine::Ease::OutQuad));
    pulse.SetLoops(-1, Engine::LoopType::Restart);
}

} // namespace Common::Velmo
