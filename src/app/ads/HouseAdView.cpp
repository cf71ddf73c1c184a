#include "app/ads/HouseAdView.h"

#include "app/screens/BaseScreen.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/i18n/I18n.h"
#include "engine/log/Log.h"
#include "engine/ui/UI.h"
#include "game/Common/Velmo/AdManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace App {
namespace {

using Sdk::Ads::House::AdFormat;
using Sdk::Ads::House::NetworkKind;
using Sdk::Ads::House::ShownAd;

// A direct-network rectangle is 0.5625 of its width tall (the 16:9 creative turned on its side).
constexpr float RectangleAspect = 0.5625f;
// Banners take the bottom tenth of the screen.
constexpr float BannerShare = 0.1f;

// Colours of the house adverts: the game's own blue and its yellow advert badge.
constexpr glm::vec4 BannerBlue{0.13f, 0.36f, 0.78f, 1.0f};
constexpr glm::vec4 RectangleWhite{0.97f, 0.97f, 1.0f, 1.0f};
constexpr glm::vec4 FullScreenNavy{0.06f, 0.08f, 0.2f, 1.0f};
constexpr glm::vec4 PanelBlue{0.16f, 0.42f, 0.86f, 1.0f};
constexpr glm::vec4 BadgeYellow{1.0f, 0.82f, 0.1f, 1.0f};
constexpr glm::vec4 InkDark{0.1f, 0.1f, 0.12f, 1.0f};
constexpr glm::vec4 CloseGrey{0.22f, 0.22f, 0.26f, 0.92f};

constexpr const char* BadgeText = "広告";
// The badge's height as a share of a banner's and of a rectangle's height; its text's share of it.
constexpr float BannerBadgeShare = 0.4f;
constexpr float RectangleBadgeShare = 0.12f;
constexpr float BadgeTextShare = 0.7f;

bool IsFullScreen(AdFormat format) {
    return format == AdFormat::Interstitial || format == AdFormat::Rewarded || format == AdFormat::AppOpen;
}

// The place the advertising controller gives the direct network's rectangle on this screen:
// the same place whichever network serves the slot, so the confirm screen's layout holds for
// both. The network is handed whole pixels.
PixelRect DirectRectangle(bool popup) {
    const Common::Velmo::AdPlacement placed =
        popup ? Common::Velmo::AdManager::GetFivePopupRectangleRect() : Common::Velmo::AdManager::GetFiveRectangleRect();
    const float width = std::trunc(placed.width);
    return {std::trunc(placed.x), std::trunc(placed.y), width, RectangleAspect * width};
}

// Placed by Layout every frame, so made at the origin.
Engine::UI::Image& AddPart(Engine::GameObject& parent, std::string name, glm::vec4 colour, bool catchesPresses) {
    Engine::UI::Image& image = AddImage(parent, std::move(name), "", glm::vec3(0.0f), glm::vec2(0.0f), colour);
    image.raycastTarget = catchesPresses;
    return image;
}

Engine::UI::Label& AddText(Engine::GameObject& parent, std::string name, std::string text, glm::vec4 colour) {
    Engine::UI::Label& label = AddLabel(parent, std::move(name), std::move(text), glm::vec3(0.0f), glm::vec2(0.0f), 60.0f);
    label.color = colour;
    label.bold = true;
    return label;
}

void Place(Engine::GameObject& object, glm::vec2 position, glm::vec2 size) {
    object.GetTransform().SetLocalPosition({position, 0.0f});
    if (auto* image = object.GetComponent<Engine::UI::Image>()) {
        image->size = size;
    }
    if (auto* label = object.GetComponent<Engine::UI::Label>()) {
        label->size = size;
    }
}

// What each house advert says: the game promoting its own two kinds of stage.
const char* Promotion(AdFormat format) {
    switch (format) {
    case AdFormat::Banner: return "ODD CARD  ちがうマークを探せ!";
    case AdFormat::Rectangle: return "ODD CARD\nふせたカードを当てろ!\n全200ステージ";
    case AdFormat::Interstitial: return "ODD CARD\n<size=56>ちがうマークのカードを探せ!\n全200ステージで\n脳年齢をはかろう</size>";
    case AdFormat::Rewarded: return "ODD CARD\n<size=56>ふせたカードを当てろ!\n見終わると\n次のステージへ進めます</size>";
    case AdFormat::AppOpen: return "ODD CARD\n<size=56>今日の脳年齢は何才?</size>";
    }
    return "ODD CARD";
}

std::string CountdownText(const ShownAd& ad) {
    if (ad.isClosable) {
        return Engine::I18n::Tr("報酬を獲得しました");
    }
    return Engine::I18n::Tr("報酬まであと {0} 秒", static_cast<int>(std::ceil(ad.countdownLeft)));
}

} // namespace

std::string_view HouseAdView::ObjectName(AdFormat format) {
    switch (format) {
    case AdFormat::Banner: return "AdBanner";
    case AdFormat::Rectangle: return "AdRectangle";
    case AdFormat::Interstitial: return "AdInterstitial";
    case AdFormat::Rewarded: return "AdRewarded";
    case AdFormat::AppOpen: return "AdAppOpen";
    }
    return "Ad";
}

PixelRect HouseAdView::PlacementOf(const ShownAd& ad) {
    const Engine::Device& device = Engine::GetRuntime().GetDevice();
    if (IsFullScreen(ad.format)) {
        const glm::vec2 screen(device.GetScreenSize());
        return {0.0f, 0.0f, screen.x, screen.y};
    }
    // The banner's tenth is of the play area, the phone-shaped part of the window.
    const Engine::PixelArea area = device.GetPlayArea();
    const glm::vec2 offset(area.offset);
    const auto W = static_cast<float>(area.size.x);
    const auto H = static_cast<float>(area.size.y);
    if (ad.network == NetworkKind::Direct) {
        const auto width = static_cast<float>(ad.width);
        const float height = ad.format == AdFormat::Banner ? BannerShare * H : RectangleAspect * width;
        return {static_cast<float>(ad.x), static_cast<float>(ad.y), width, height};
    }
    if (ad.format == AdFormat::Banner) {
        return {offset.x, offset.y + H - BannerShare * H, W, BannerShare * H};
    }
    const bool centred = ad.rectanglePosition == Sdk::Ads::Mediation::RectanglePosition::Centered;
    return DirectRectangle(centred);
}

void HouseAdView::SetNetwork(Sdk::Ads::House::HouseAdNetwork* given) {
    if (network) {
        network->SetShownChanged(nullptr);
    }
    network = given;
    if (!network) {
        Clear();
        return;
    }
    // Mirrored the moment it changes: a press in the next frame, before this view's own frame
    // hook, finds every advert where the network has put it (the confirm screen's close button
    // lies where the rectangle was an instant before its popup came up).
    network->SetShownChanged([this] {
        if (IsActiveAndEnabled()) {
            Refresh();
        }
    });
}

void HouseAdView::OnUpdate() { Refresh(); }

void HouseAdView::OnDestroy() {
    if (network) {
        network->SetShownChanged(nullptr);
    }
    network = nullptr;
}

void HouseAdView::Refresh() {
    if (!network) {
        return;
    }
    const std::vector<ShownAd> shown = network->GetShown();
    // Gone from the network (closed, hidden, moved): its object goes at once, so nothing of it
    // is drawn or pressed in this frame.
    std::erase_if(entries, [&](Entry& entry) {
        const bool stays = std::any_of(shown.begin(), shown.end(), [&](const ShownAd& ad) { return ad.id == entry.ad.id; });
        if (!stays) {
            if (Engine::GameObject* object = entry.object.Get()) {
                object->SetActive(false);
                object->Destroy();
            }
        }
        return !stays;
    });
    for (const ShownAd& ad : shown) {
        auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.ad.id == ad.id; });
        if (found == entries.end()) {
            entries.push_back(Build(ad));
            found = entries.end() - 1;
        }
        found->ad = ad;
        Layout(*found);
    }
    KeepFullScreenOnTop();
}

void HouseAdView::KeepFullScreenOnTop() {
    // A full-screen advert covers everything, the other adverts too: a banner or rectangle
    // shown after it (the title's banner comes while the launch advert is still up) is drawn
    // and pressed below it. Later siblings draw on top, so the full-screen ones go last.
    const auto fullScreenFirst = std::stable_partition(
        entries.begin(), entries.end(), [](const Entry& entry) { return !IsFullScreen(entry.ad.format); });
    Engine::GameObject& holder = GetGameObject();
    const auto& children = holder.GetChildren();
    bool inOrder = true;
    std::size_t child = children.size();
    for (auto entry = entries.rbegin(); entry != entries.rend() && inOrder; ++entry) {
        Engine::GameObject* object = entry->object.Get();
        inOrder = object && child > 0 && children[--child].get() == object;
    }
    if (inOrder) {
        return;
    }
    for (auto entry = fullScreenFirst; entry != entries.end(); ++entry) {
        if (Engine::GameObject* object = entry->object.Get()) {
            // Re-attached at the end of the holder's children.
            object->SetParent(nullptr);
            object->SetParent(&holder);
        }
    }
}

std::vector<HouseAdView::Shown> HouseAdView::GetShown() const {
    std::vector<Shown> result;
    for (const Entry& entry : entries) {
        result.push_back({entry.ad, entry.rect, entry.object.Get()});
    }
    return result;
}

bool HouseAdView::IsFullScreenShown() const {
    return std::any_of(entries.begin(), entries.end(), [](const Entry& entry) { return IsFullScreen(entry.ad.format); });
}

HouseAdView::Entry HouseAdView::Build(const ShownAd& ad) {
    Entry entry;
    entry.ad = ad;
    Engine::Log::Info("House ads: " + std::string(ObjectName(ad.format)) + " shown (" +
                      (ad.network == NetworkKind::Mediation ? "mediation " : "direct ") + ad.unit + ")");
    Engine::GameObject& root = GetGameObject().CreateChild(std::string(ObjectName(ad.format)));
    entry.object = &root;
    const bool fullScreen = IsFullScreen(ad.format);
    // An advert takes the presses that land on it, as a network's view does; the full-screen
    // ones cover the game until they are closed.
    auto& backdrop = root.AddComponent<Engine::UI::Image>();
    backdrop.color = fullScreen ? FullScreenNavy : (ad.format == AdFormat::Banner ? BannerBlue : RectangleWhite);
    if (fullScreen) {
        AddPart(root, "panel", PanelBlue, false);
    }
    Engine::UI::Label& promotion =
        AddText(root, "message", Promotion(ad.format), fullScreen || ad.format == AdFormat::Banner ? glm::vec4(1.0f) : InkDark);
    promotion.wrap = true;
    Engine::UI::Image& badge = AddPart(root, "badge", BadgeYellow, false);
    AddText(badge.GetGameObject(), "Text", BadgeText, InkDark);

    if (ad.format == AdFormat::Rewarded) {
        // Set every frame by the countdown, in the language of the moment.
        entry.countdown = &AddText(root, "countdownText", "", glm::vec4(1.0f));
        entry.countdown->text = CountdownText(ad);
    }
    if (fullScreen) {
        Engine::UI::Image& plate = AddPart(root, "closeButton", CloseGrey, true);
        auto& button = plate.GetGameObject().AddComponent<Engine::UI::Button>();
        button.targetGraphic = &plate;
        AddText(plate.GetGameObject(), "Text", "×", glm::vec4(1.0f));
        const std::uint64_t id = ad.id;
        button.OnClick.Subscribe([this, id] {
            if (network) {
                network->Close(id);
            }
        }).AddTo(*this);
        entry.closeButton = &plate.GetGameObject();
    }
    return entry;
}

void HouseAdView::Layout(Entry& entry) {
    Engine::GameObject* root = entry.object.Get();
    const auto* canvas = Engine::UI::Canvas::Of(GetGameObject());
    if (!root || !canvas) {
        return;
    }
    entry.rect = PlacementOf(entry.ad);
    const PixelRect& r = entry.rect;
    const float scale = canvas->GetScaleFactor();
    const glm::vec2 centre = canvas->ScreenToCanvas({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    const glm::vec2 size = glm::vec2(r.width, r.height) / scale;
    Place(*root, centre, size);

    Engine::GameObject* message = root->FindChild("message");
    Engine::GameObject* badge = root->FindChild("badge");
    if (!IsFullScreen(entry.ad.format)) {
        // Badge in the top-left corner; a banner's message beside it, a rectangle's across it.
        // Both in proportion to the advert, so that the badge reads as a mark on it at any
        // size and never outweighs the message.
        const float badgeHeight = size.y * (entry.ad.format == AdFormat::Banner ? BannerBadgeShare : RectangleBadgeShare);
        const glm::vec2 badgeSize{badgeHeight * 1.8f, badgeHeight};
        if (badge) {
            Place(*badge, {-size.x * 0.5f + badgeSize.x * 0.5f, size.y * 0.5f - badgeSize.y * 0.5f}, badgeSize);
            Engine::GameObject* text = badge->FindChild("Text");
            Place(*text, {0.0f, 0.0f}, badgeSize);
            text->GetComponent<Engine::UI::Label>()->fontSize = badgeSize.y * BadgeTextShare;
        }
        if (message) {
            auto* label = message->GetComponent<Engine::UI::Label>();
            if (entry.ad.format == AdFormat::Banner) {
                const float width = size.x - badgeSize.x;
                Place(*message, {badgeSize.x * 0.5f, 0.0f}, {width * 0.95f, size.y});
                label->fontSize = std::min(size.y * 0.4f, width / 18.0f);
            } else {
                // The longest line is a dozen full-width characters; two spare keep it on one.
                const glm::vec2 box{size.x * 0.86f, size.y - 2.0f * badgeSize.y};
                Place(*message, {0.0f, 0.0f}, box);
                label->fontSize = std::min(box.y / 4.0f, box.x / 14.0f);
            }
        }
        return;
    }

    // The backdrop covers the whole window; what it says, its badge and its close button lie
    // in the play area, where the player's eyes and hands already are.
    const glm::vec2 area = glm::vec2(Engine::GetRuntime().GetDevice().GetPlayArea().size) / scale;
    const glm::vec2 panelSize{std::min(900.0f, area.x * 0.9f), std::min(1100.0f, area.y * 0.6f)};
    if (Engine::GameObject* panel = root->FindChild("panel")) {
        Place(*panel, {0.0f, 0.0f}, panelSize);
    }
    if (message) {
        Place(*message, {0.0f, 0.0f}, panelSize * 0.95f);
        message->GetComponent<Engine::UI::Label>()->fontSize = 110.0f;
    }
    const glm::vec2 badgeSize{150.0f, 80.0f};
    if (badge) {
        Place(*badge, {-area.x * 0.5f + badgeSize.x * 0.5f + 30.0f, area.y * 0.5f - badgeSize.y * 0.5f - 30.0f}, badgeSize);
        Place(*badge->FindChild("Text"), {0.0f, 0.0f}, badgeSize);
        badge->FindChild("Text")->GetComponent<Engine::UI::Label>()->fontSize = 50.0f;
    }
    if (Engine::UI::Label* countdown = entry.countdown.Get()) {
        countdown->text = CountdownText(entry.ad);
        countdown->fontSize = 60.0f;
        Place(countdown->GetGameObject(), {0.0f, -panelSize.y * 0.5f - 90.0f}, {area.x * 0.9f, 100.0f});
    }
    if (Engine::GameObject* close = entry.closeButton.Get()) {
        // A rewarded video offers its close only once it has played its countdown.
        close->SetActive(entry.ad.isClosable);
        const glm::vec2 closeSize{140.0f, 140.0f};
        Place(*close, {area.x * 0.5f - closeSize.x * 0.5f - 30.0f, area.y * 0.5f - closeSize.y * 0.5f - 30.0f}, closeSize);
        // The cross keeps a margin inside its plate.
        Place(*close->FindChild("Text"), {0.0f, 0.0f}, closeSize * 0.75f);
        close->FindChild("Text")->GetComponent<Engine::UI::Label>()->fontSize = 90.0f;
    }
}

void HouseAdView::Clear() {
    for (Entry& entry : entries) {
        if (Engine::GameObject* object = entry.object.Get()) {
            object->SetActive(false);
            object->Destroy();
        }
    }
    entries.clear();
}

HouseAdView& BuildHouseAdView(Sdk::Ads::House::HouseAdNetwork& network) {
    Engine::GameObject& root = Engine::GetScene().CreateObject("HouseAds");
    root.AddComponent<Engine::UI::Canvas>();
    auto& view = root.AddComponent<HouseAdView>();
    view.SetNetwork(&network);
    return view;
}

} // namespace App
