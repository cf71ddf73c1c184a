// The points-reward portal, where the service leaves drawing it to the game (the desktop
// service does): a panel over the title listing the unclaimed items, a button that claims them
// all, and one that closes it. A service with its own portal (a platform page) never asks for it.
//
// It listens from its first frame on the portal of the service installed then. Main thread only.
#pragma once

#include "engine/core/GameObject.h"

namespace Engine::UI {
class Button;
class Image;
class Label;
} // namespace Engine::UI

namespace Title {

class RewardPortalPanel final : public Engine::Component {
public:
    // Items listed by their report time; the rest are counted.
    static constexpr int ListedItems = 3;

    // What the scene provides.
    // Shown while the portal is open; it is not this component's own object, which must stay
    // active to hear the service.
    Engine::GameObject* portalObject = nullptr;
    Engine::UI::Label* detailText = nullptr;
    Engine::UI::Button* claimButton = nullptr;
    Engine::UI::Button* closeButton = nullptr;
    // The title's marker of unclaimed items, kept in step with the claims made here.
    Engine::UI::Image* badge = nullptr;

    void OnStart() override;

    void Open();
    void Close();

private:
    void ClaimAll();
};

} // namespace Title
