// What the house-ad network shows, on the screen: one UI object per advert it reports showing.
//
// Implements: every frame, the adverts of HouseAdNetwork::GetShown() mirrored into objects of a
// canvas of their own, created after the game's so that they draw over every screen, dialog
// and fade, and catch the presses there, the way a network's adverts lie over an app:
//   "AdBanner"       the strip where the network put it (the bottom tenth of the play area),
//   "AdRectangle"    a medium rectangle at its pixel rectangle,
//   "AdInterstitial" full screen with "closeButton",
//   "AdRewarded"     full screen with "countdownText", and "closeButton" once it may close,
//   "AdAppOpen"      full screen with "closeButton".
// Each carries the "広告" badge and a promotion of the game's own stages. A press on a close
// button closes the advert through HouseAdNetwork::Close, so the network's events follow as
// from any advert. The objects are plain UI, so the renderer draws them and the automation's
// dump, waits and presses see them by these names.
// Does not: decide what shows (the network and the advertising controller do), or animate.
// Needs: the current Runtime (device screen size, time); the network outlives the view or is
// taken away with SetNetwork(nullptr).
#pragma once

#include "engine/core/GameObject.h"
#include "sdk/ads/house/HouseAdNetwork.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace Engine::UI {
class Label;
}

namespace App {

// A rectangle on the screen in pixels: left, top, width, height.
struct PixelRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

class HouseAdView final : public Engine::Component {
public:
    // The object name of each format's advert.
    static std::string_view ObjectName(Sdk::Ads::House::AdFormat format);
    // Where an advert lies on the current runtime's screen. A direct-network advert was
    // placed at its left and top with its width (a banner is a tenth of the play area tall, a
    // rectangle 0.5625 of its width); a mediation banner takes the play area's bottom tenth, a
    // mediation rectangle the place the advertising controller gives the direct network's
    // rectangle at that position; full-screen adverts cover the whole window, their content in
    // the play area. Every frame, so they follow the window's size.
    static PixelRect PlacementOf(const Sdk::Ads::House::ShownAd& ad);

    // Not owned; null shows nothing (every advert object goes).
    void SetNetwork(Sdk::Ads::House::HouseAdNetwork* network);

    void OnUpdate() override;
    void OnDestroy() override;

    // Brings the objects up to what the network shows now; the frame hook does this too.
    void Refresh();

    struct Shown {
        Sdk::Ads::House::ShownAd ad;
        PixelRect rect;
        Engine::GameObject* object = nullptr;
    };
    // The adverts on screen after the last refresh, oldest first (drawn in that order).
    std::vector<Shown> GetShown() const;
    // A full-screen advert is on screen after the last refresh: the game under it sees no press.
    bool IsFullScreenShown() const;

private:
    struct Entry {
        Sdk::Ads::House::ShownAd ad;
        PixelRect rect;
        Engine::WeakRef<Engine::GameObject> object;
        Engine::WeakRef<Engine::GameObject> closeButton;
        Engine::WeakRef<Engine::UI::Label> countdown;
    };

    Entry Build(const Sdk::Ads::House::ShownAd& ad);
    void Layout(Entry& entry);
    void KeepFullScreenOnTop();
    void Clear();

    Sdk::Ads::House::HouseAdNetwork* network = nullptr;
    std::vector<Entry> entries;
};

// The adverts' own canvas, with the view on it, made in the current scene after everything
// else so that it draws on top: object "HouseAds".
HouseAdView& BuildHouseAdView(Sdk::Ads::House::HouseAdNetwork& network);

} // namespace App
