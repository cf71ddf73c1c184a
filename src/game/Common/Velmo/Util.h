// Small stateless helpers shared by the screens: platform and screen-shape tests, the layout
// scale for wide screens, the run's progress, sprite loading, the time-of-day sky, random draws,
// the store page addresses, the version gates and the buttons' touch feedback.
//
// The device (screen, platform, package id, reachability, clock), the resources, the scene's
// sky and the random generator are those of the current Engine::Runtime. Main thread only.
#pragma once

#include "engine/resources/Resources.h"
#include "game/Common/Velmo/VibrationType.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Transform;
namespace UI {
class Button;
} // namespace UI
} // namespace Engine

namespace Common::Velmo {

class Util {
public:
    Util() = delete;

    // [SECTION] Platform and screen
    static bool IsIOS();
    static bool IsAndroid();
    // False in every build we ship, the desktop one included.
    static bool IsEditor();
    // Reachable by mobile data or by a local network.
    static bool IsNetworkConnection();
    // Tall phones with a notch: width / height at most 0.47.
    static bool IsIphoneX();
    // Tablets: width / height at least 0.7.
    static bool IsIPad();
    // The scale of a screen's layout root: 1 up to 9:16, falling linearly to 0.85 at 3:4 and
    // staying there for anything wider, so the portrait layout fits tablets.
    static glm::vec3 GetTabletCanvasScale();

    // [SECTION] The run
    // Stage number over the remote number of stages per run, 0 at the start and 1 at the end.
    static float GetStageProgressRate();

    // [SECTION] Resources and presentation
    // The whole texture at `path` as a sprite with its pivot at the bottom-left corner; nothing
    // (and an error log) when there is no such texture.
    static std::optional<Engine::Sprite> CreateSprite(std::string_view path);
    // The sprite named exactly `spriteName` of the sliced sheet at `path`, or nothing.
    static std::optional<Engine::Sprite> GetMultipleSprite(std::string_view path, std::string_view spriteName);
    // The scene's sky by the local hour: "Day" from 4:00 to 16:59, "Evening" otherwise. A
    // missing material leaves the scene without a sky.
    static void TimeChangeSkybox();

    // [SECTION] Random draws (upper bounds excluded)
    static bool IsTrueOrFalse();
    // A draw from [from, to) other than `exclusion`.
    static std::int32_t ExclusionRandom(std::int32_t from, std::int32_t to, std::int32_t exclusion);
    // `count` distinct draws from [from, to), in the order drawn, optionally never
    // `exclusionNumber`. A range too small for `count` is logged and gives every eligible
    // value, so that a slip in the arguments cannot hang the game.
    static std::vector<std::int32_t> GetRandomToNotDuplicate(std::int32_t from, std::int32_t to, std::int32_t count,
                                                             bool isExclusionNumber = false,
                                                             std::int32_t exclusionNumber = -1);

    // [SECTION] Store and ranking identifiers
    static std::string GetGooglePlayStoreUrl();
    static std::string GetAppStoreUrl();
    // The third part of the package id ("jp.example.oddcard" gives "oddcard"); empty and an
    // error log when the id has fewer than three parts.
    static std::string GetGameCenterBundleId();

    // [SECTION] Version gates
    // Both read the running version and the remote values afresh at every call, so a value
    // activated late takes effect at the next one.
    //
    // On when the running version is exactly the remote camouflage version, or when the remote
    // switch forces it on for every version.
    static bool IsCamouflage();
    // The running version is older than the remote lowest current version, by their numbers.
    // Whether to ask at all (camouflage, a failed fetch) is the caller's decision.
    static bool IsUpdateNeeded();
    // "1.2.3" -> 10203: the last part weighs 1, the one before it 100, then 10 000 and so on.
    // A part that is not an integer, or one that would take the number out of 32 bits, is
    // logged and ends the conversion with the sum of the parts to its right ("1.2.3b" -> 0).
    static std::int32_t ConvertAppVersionToInt(std::string_view appVersion);
    // A decimal 32-bit integer: optional white space around, an optional sign, digits and
    // nothing else. Nothing when the text is not one or is out of range.
    static std::optional<std::int32_t> ParseInt32(std::string_view text);

    // [SECTION] Touch feedback
    // Wires a button's press feedback once, when its screen starts: while pressed (and
    // interactable) it plays `audioFileName` ("" for none), gives the pulse of `vibrationType`
    // and grows to its rest scale times `expansionRate` over 0.1 s; on release it shrinks back
    // to the rest scale, its local scale at this call. Its highlighted and pressed tints become
    // white: the scale is the feedback. Ends with the button; wiring a button twice doubles the
    // feedback. Returns the button, for the caller's click subscription.
    static Engine::UI::Button& TouchButton(Engine::UI::Button& button, std::string_view audioFileName = "",
                                           VibrationType vibrationType = VibrationType::None,
                                           float expansionRate = 1.2f);
    // The start button's endless pulse: wait 0.2 s, grow to 1.1 over 0.6 s, wait 0.05 s, back
    // to 1.0 over 0.6 s, and again (absolute scales, not factors of the rest scale).
    static void ZoomInOutAnimationStart(Engine::Transform& target);
};

} // namespace Common::Velmo
