#include "app/automation/SceneDump.h"

#include "app/KeyboardOverlay.h"
#include "app/SceneQuery.h"
#include "app/ads/HouseAdView.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/ui/UI.h"
#include "game/History/HistoryPresenter.h"
#include "sdk/history/RunHistory.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace App::Automation {
namespace {

nlohmann::ordered_json Point(glm::vec2 p) {
    // A tenth of a pixel is finer than any press needs.
    return nlohmann::ordered_json::array({Rounded(p.x, 1), Rounded(p.y, 1)});
}

nlohmann::ordered_json WorldPoint(glm::vec3 p) {
    return nlohmann::ordered_json::array({Rounded(p.x, 4), Rounded(p.y, 4), Rounded(p.z, 4)});
}

nlohmann::ordered_json PointOrNull(const std::optional<glm::vec2>& p) { return p ? Point(*p) : nlohmann::ordered_json(); }

// Left, top, width, height in window pixels, to a tenth.
nlohmann::ordered_json Rect(const std::pair<glm::vec2, glm::vec2>& corners) {
    const glm::vec2 size = corners.second - corners.first;
    return nlohmann::ordered_json::array(
        {Rounded(corners.first.x, 1), Rounded(corners.first.y, 1), Rounded(size.x, 1), Rounded(size.y, 1)});
}

// What an active UI object covers on the screen, and whether a player can see it there: its
// image or label enabled and not faded out by its colour or its panel groups.
void DumpScreenRect(const Engine::GameObject& object, nlohmann::ordered_json& entry) {
    std::optional<std::pair<glm::vec2, glm::vec2>> rect;
    float opacity = 0.0f;
    bool enabled = false;
    if (const auto* image = object.GetComponent<Engine::UI::Image>()) {
        rect = image->GetScreenRect();
        opacity = image->color.a;
        enabled = image->IsEnabled();
    } else if (const auto* label = object.GetComponent<Engine::UI::Label>()) {
        rect = label->GetScreenRect();
        opacity = label->GetPlainText().empty() ? 0.0f : label->color.a;
        enabled = label->IsEnabled();
    }
    if (!rect || !Engine::UI::Canvas::Of(object)) {
        return;
    }
    entry["rect"] = Rect(*rect);
    entry["visible"] = enabled && opacity * Engine::UI::PanelGroup::EffectiveAlpha(object) > 0.01f;
}

void DumpObject(const Engine::GameObject& object, nlohmann::ordered_json& out) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["path"] = PathOf(object);
    entry["active"] = object.IsActiveInHierarchy();
    if (const auto* label = object.GetComponent<Engine::UI::Label>()) {
        entry["text"] = label->text;
    }
    if (const auto* button = object.GetComponent<Engine::UI::Button>()) {
        entry["interactable"] = button->IsInteractable();
    }
    if (object.IsActiveInHierarchy()) {
        if (auto centre = UiCentre(object)) {
            entry["at"] = Point(*centre);
        }
        DumpScreenRect(object, entry);
    }
    out.push_back(std::move(entry));
    // An inactive object is listed (a hidden button is worth knowing about); what lies under it
    // is not, since none of it can show.
    if (!object.IsActiveInHierarchy()) {
        return;
    }
    for (const auto& child : object.GetChildren()) {
        DumpObject(*child, out);
    }
}

std::string DayText(History::Day day) {
    const std::chrono::year_month_day date{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

nlohmann::ordered_json OrNull(const std::optional<int>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

// What the history screen shows while it is up: its chart's points and its figures.
nlohmann::ordered_json DumpHistory(const History::HistoryPresenter& presenter) {
    const std::optional<History::HistorySummary>& shown = presenter.GetShown();
    if (!presenter.IsActiveAndEnabled() || !shown) {
        return nullptr;
    }
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (const History::ChartPoint& point : shown->points) {
        points.push_back({{"day", DayText(point.day)}, {"age", point.age}});
    }
    nlohmann::ordered_json recent = nlohmann::ordered_json::array();
    for (const History::RecentRun& run : shown->recent) {
        recent.push_back({{"finishedAt", Sdk::History::FormatFinishedAt(run.finishedAt)},
                          {"ratePercent", ShortestDouble(run.ratePercent)},
                          {"age", OrNull(run.brainAge)}});
    }
    const auto [bottom, top] = History::HistoryPresenter::AgeAxisRange(shown->points);
    return {{"empty", shown->IsEmpty()},
            {"today", DayText(shown->today)},
            {"chartFirstDay", DayText(shown->chartFirstDay)},
            {"ageAxis", {bottom, top}},
            {"points", std::move(points)},
            {"bestAge", OrNull(shown->bestAge)},
            {"weekBestAge", OrNull(shown->weekBestAge)},
            {"streakDays", shown->streakDays},
            {"runs", shown->runCount},
            {"recent", std::move(recent)}};
}

} // namespace

double ShortestDouble(float value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value);
    if (ec != std::errc()) {
        return value;
    }
    *end = '\0';
    return std::strtod(text, nullptr);
}

double Rounded(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::strtod(text, nullptr);
}

nlohmann::ordered_json DumpScene(Engine::Scene& scene, const Engine::GameObject* root) {
    nlohmann::ordered_json dump = nlohmann::ordered_json::object();
    const glm::ivec2 screen = Engine::GetRuntime().GetDevice().GetScreenSize();
    dump["screen"] = {screen.x, screen.y};
    // Where the interface and the adverts are laid out: left, top, width, height.
    const Engine::PixelArea playArea = Engine::GetRuntime().GetDevice().GetPlayArea();
    dump["playArea"] = {playArea.offset.x, playArea.offset.y, playArea.size.x, playArea.size.y};

    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    if (root) {
        DumpObject(*root, objects);
    } else {
        for (const auto& top : scene.GetRoots()) {
            DumpObject(*top, objects);
        }
    }
    dump["objects"] = std::move(objects);

    // What the keys would press: the ring's, null while no key has been used (or a pointer
    // hid it).
    const auto* ring = FindAnyComponent<FocusRing>(scene);
    dump["focus"] = ring && ring->IsShown() ? nlohmann::ordered_json(ring->GetPath()) : nlohmann::ordered_json();

    nlohmann::ordered_json cards = nlohmann::ordered_json::array();
    for (const CardInfo& card : ReadCards(scene)) {
        // Something of the UI over the card takes a press there (a panel, the pause's cover).
        const bool covered = card.at && Engine::UI::EventSystem::Raycast(scene, *card.at) != nullptr;
        cards.push_back({{"slot", card.slot},
                         {"path", PathOf(*card.object)},
                         {"active", card.isActive},
                         {"face", card.face},
                         {"at", PointOrNull(card.at)},
                         {"covered", covered},
                         // Where the table's physics has it, in world units.
                         {"position", WorldPoint(card.object->GetTransform().GetPosition())},
                         {"rect", card.rect ? Rect(*card.rect) : nlohmann::ordered_json()}});
    }
    dump["cards"] = std::move(cards);

    // The house adverts on screen, topmost last, with where the network put them.
    nlohmann::ordered_json ads = nlohmann::ordered_json::array();
    if (const auto* view = FindAnyComponent<HouseAdView>(scene)) {
        for (const HouseAdView::Shown& shown : view->GetShown()) {
            nlohmann::ordered_json ad = nlohmann::ordered_json::object();
            ad["id"] = shown.ad.id;
            ad["format"] = HouseAdView::ObjectName(shown.ad.format);
            ad["network"] = shown.ad.network == Sdk::Ads::House::NetworkKind::Mediation ? "mediation" : "direct";
            ad["unit"] = shown.ad.unit;
            ad["path"] = shown.object ? nlohmann::ordered_json(PathOf(*shown.object)) : nlohmann::ordered_json();
            // Hundredths: a rectangle's height is 0.5625 of a whole width.
            ad["rect"] = {Rounded(shown.rect.x, 2), Rounded(shown.rect.y, 2), Rounded(shown.rect.width, 2),
                          Rounded(shown.rect.height, 2)};
            ad["closable"] = shown.ad.isClosable;
            if (shown.ad.format == Sdk::Ads::House::AdFormat::Rewarded) {
                ad["countdown"] = Rounded(shown.ad.countdownLeft, 2);
            }
            ads.push_back(std::move(ad));
        }
    }
    dump["ads"] = std::move(ads);

    // The history's figures with the whole scene, and with the screen's own dump.
    const auto* history = root ? root->GetComponent<History::HistoryPresenter>()
                               : FindAnyComponent<History::HistoryPresenter>(scene);
    if (history) {
        dump["history"] = DumpHistory(*history);
    }

    const std::optional<StageInfo> stage = ReadStage(scene);
    if (!stage) {
        dump["stage"] = nullptr;
        return dump;
    }
    nlohmann::ordered_json buttons = nlohmann::ordered_json::array();
    for (const AnswerButtonInfo& button : stage->buttons) {
        buttons.push_back({{"path", PathOf(*button.object)},
                           {"face", button.face},
                           {"correct", button.isCorrect},
                           {"active", button.isActive},
                           {"interactable", button.isInteractable},
                           {"at", PointOrNull(button.at)}});
    }
    dump["stage"] = {{"showing", stage->isShowing},
                     {"number", stage->number},
                     {"type", stage->type},
                     {"correctSlot", stage->correctSlot},
                     {"timeLimit", ShortestDouble(stage->timeLimitSeconds)},
                     {"timeLeft", Rounded(stage->timeLeftSeconds, 4)},
                     {"hiddenFace", stage->hiddenFace},
                     {"layout", stage->layout},
                     {"buttons", std::move(buttons)}};
    return dump;
}

} // namespace App::Automation
