/*
 * Builds one canvas holding a help panel, a notice and a focus ring, and hands back pointers to
 * the three components for callers to drive. Showing and hiding works by switching objects active
 * or inactive; the ring also keeps a flag and the path of its target. The notice takes itself down
 * from its update, while the ring and the help stay until they are told to go. The builder looks
 * up the title screen's keys button once, so that screen has to exist before it runs.
 */
#include "app/KeyboardOverlay.h"

#include "app/KeyBindings.h"
#include "app/SceneQuery.h"
#include "app/screens/BaseScreen.h"
#include "engine/core/Runtime.h"
#include "engine/i18n/I18n.h"
#include "engine/ui/UI.h"
#include "game/Common/Velmo/Util.h"

#include <algorithm>

namespace App {
namespace {

// Canvas units: the bands' widths and the gap between the ring and what it rings.
constexpr float OuterBand = 16.0f;
// The widths overlap rather than add up: both bands start at the ring's inner edge, so the gold's
// 9 units cover part of the dark 16 and leave 7 of dark outside.
constexpr float InnerBand = 9.0f;
constexpr float RingGap = 6.0f;
// The tagline's gold on the title's dark shadow green.
constexpr glm::vec4 RingDark{0.03f, 0.16f, 0.09f, 0.9f};
constexpr glm::vec4 RingGold{1.0f, 0.84f, 0.25f, 1.0f};

constexpr glm::vec3 NoticePosition{0.0f, -560.0f, 0.0f};
constexpr glm::vec2 NoticeSize{1000.0f, 150.0f};
constexpr glm::vec4 NoticeBackdrop{0.03f, 0.16f, 0.09f, 0.92f};

constexpr glm::vec4 HelpVeil{0.0f, 0.0f, 0.0f, 0.7f};
constexpr glm::vec2 HelpPanelSize{1040.0f, 1560.0f};
constexpr float HelpFirstRow = 470.0f;
constexpr float HelpRowHeight = 80.0f;
constexpr float HelpFontSize = 32.0f;
constexpr glm::vec4 HelpInk{0.1f, 0.1f, 0.1f, 1.0f};
constexpr glm::vec4 HelpKeyInk{0.16f, 0.47f, 0.86f, 1.0f};
constexpr glm::vec4 CloseGrey{0.6f, 0.64f, 0.68f, 1.0f};

// Keys, controller, what it does: centres and widths of the columns.
struct Column {
    float centre;
    float width;
};
// On a panel reaching from -520 to 520 the columns span -480 to -140, -130 to 120 and 120 to 480,
// so widening one means moving its neighbours.
constexpr std::array<Column, 3> HelpColumns{{{-310.0f, 340.0f}, {-5.0f, 250.0f}, {300.0f, 360.0f}}};

// The low corner must be the smaller on both axes, or the size turns negative.
void PlaceBand(Engine::UI::Image& band, glm::vec2 low, glm::vec2 high) {
    band.GetTransform().SetLocalPosition(glm::vec3((low + high) * 0.5f, 0.0f));
    band.size = high - low;
}

// A row of the help: a label in a column, left-aligned.
Engine::UI::Label& AddCell(Engine::GameObject& page, const std::string& name, const std::string& text, int column,
                           float y, glm::vec4 ink) {
    // The column is not range checked: it has to be 0, 1 or 2.
    const Column& at = HelpColumns[static_cast<std::size_t>(column)];
    Engine::UI::Label& cell = AddLabel(page, name, text, {at.centre, y, 0.0f}, {at.width, HelpRowHeight}, HelpFontSize);
    cell.alignment = Engine::UI::TextAnchor::MiddleLeft;
    cell.color = ink;
    return cell;
}

void BuildHelpRows(Engine::GameObject& page) {
    AddCell(page, "KeysHeading", "キー", 0, HelpFirstRow, HelpInk).bold = true;
    AddCell(page, "PadHeading", "コントローラー", 1, HelpFirstRow, HelpInk).bold = true;
    AddCell(page, "WhatHeading", "できること", 2, HelpFirstRow, HelpInk).bold = true;
    float y = HelpFirstRow - HelpRowHeight;
    int row = 0;
    for (const KeyBinding& binding : KeyBindings) {
        // A skipped binding uses up neither a row number nor height, so the rows close up: the
        // first one shown sits at y 390, the next at 310.
        if (!IsInThisBuild(binding)) {
            continue;
        }
        const std::string index = std::to_string(row++);
        // Key names are the same in every language: shown as they stand.
        AddCell(page, "Keys" + index, "", 0, y, HelpKeyInk).text = std::string(binding.keys);
        AddCell(page, "Pad" + index, "", 1, y, HelpKeyInk).text = binding.pad.empty() ? "-" : std::string(binding.pad);
        AddCell(page, "What" + index, std::string(binding.japanese), 2, y, HelpInk);
        y -= HelpRowHeight;
    }
}

} // namespace

// [SECTION] Focus ring

void FocusRing::Show(std::string target, std::pair<glm::vec2, glm::vec2> screenRect) {
    // Without a canvas nothing changes: an earlier ring keeps its place, path and flag.
    const Engine::UI::Canvas* canvas = Engine::UI::Canvas::Of(GetGameObject());
    if (!canvas) {
        return;
    }
    const glm::vec2 a = canvas->ScreenToCanvas(screenRect.first);
    const glm::vec2 b = canvas->ScreenToCanvas(screenRect.second);
    // Taking min and max orders the corners whichever way the conversion turns the axes. For an
    // element from x 100 to 300 the ring's inside runs from 94 to 306; the dark band then reaches
    // out to 78 and 322, the gold one to 85 and 315.
    const glm::vec2 low = glm::min(a, b) - glm::vec2(RingGap);
    const glm::vec2 high = glm::max(a, b) + glm::vec2(RingGap);
    // Each band's rectangle: outside the ring's rectangle by its width.
    for (int layer = 0; layer < 2; ++layer) {
        const float width = layer == 0 ? OuterBand : InnerBand;
        // The inner band lies on the inside edge of the outer one.
        const glm::vec2 outerLow = low - glm::vec2(layer == 0 ? OuterBand : InnerBand);
        const glm::vec2 outerHigh = high + glm::vec2(layer == 0 ? OuterBand : InnerBand);
        std::array<Engine::UI::Image*, 8>::size_type first = layer == 0 ? 0 : 4;
        // Top and bottom take the full outer width and the sides just the height between them, so
        // the corners are covered once and the translucent dark does not blend with itself.
        PlaceBand(*bands[first + 0], {outerLow.x, high.y}, {outerHigh.x, high.y + width});
        PlaceBand(*bands[first + 1], {outerLow.x, low.y - width}, {outerHigh.x, low.y});
        PlaceBand(*bands[first + 2], {outerLow.x, low.y}, {low.x, high.y});
        PlaceBand(*bands[first + 3], {high.x, low.y}, {outerHigh.x, high.y});
    }
    path = std::move(target);
    shown = true;
    GetGameObject().SetActive(true);
}

void FocusRing::Hide() {
    shown = false;
    path.clear();
    GetGameObject().SetActive(false);
}

// [SECTION] Notice

void Notice::Show(std::string japanese, std::vector<std::string> values) {
    // A call while a notice is up replaces its text and starts the time again; nothing is queued.
    if (text) {
        text->SetSourceText(std::move(japanese), std::move(values));
    }
    // Set before the object is activated, because OnUpdate hides it once the clock has reached
    // hideAt. Shown at 20.0, it goes at the first update from 24.0 on.
    hideAt = Engine::GetRuntime().GetTime().GetUnscaledTime() + ShownSeconds;
    GetGameObject().SetActive(true);
}

bool Notice::IsShown() const { return GetGameObject().IsActiveSelf(); }

const std::string& Notice::GetText() const {
    // Static, so that the returned reference stays valid when there is no label.
    static const std::string none;
    return text ? text->text : none;
}

void Notice::OnUpdate() {
    if (Engine::GetRuntime().GetTime().GetUnscaledTime() >= hideAt) {
        GetGameObject().SetActive(false);
    }
}

// [SECTION] Help

void HelpPanel::Open() {
    if (panelObject) {
        panelObject->SetActive(true);
    }
}

void HelpPanel::Close() {
    if (panelObject) {
        panelObject->SetActive(false);
    }
}

bool HelpPanel::IsOpen() const { return panelObject && panelObject->IsActiveSelf(); }

void HelpPanel::OnStart() {
    if (closeButton) {
        // The handler captures this, so AddTo ties the subscription to the component. closeButton
        // has to be set before OnStart runs, as it is not looked at again later.
        Common::Velmo::Util::TouchButton(*closeButton).OnClick.Subscribe([this] { Close(); }).AddTo(*this);
    }
}

// [SECTION] Building

KeyboardOverlay BuildKeyboardOverlay() {
    Engine::GameObject& root = Engine::GetScene().CreateObject("KeyboardOverlay");
    // FocusRing::Show finds this canvas from the ring's object, so the ring has to stay beneath
    // it.
    root.AddComponent<Engine::UI::Canvas>();
    KeyboardOverlay built;

    // The help first: the notice and the ring draw over it.
    Engine::GameObject& help = root.CreateChild("HelpPanel");
    built.help = &help.AddComponent<HelpPanel>();
    // The component sits on the outer object and all that is visible on this child, so closing the
    // help leaves the component's own object active.
    Engine::GameObject& helpCover = help.CreateChild("helpDialog");
    helpCover.SetActive(false);
    AddImage(helpCover, "Backdrop", "", glm::vec3(0.0f), WindowCoverSize, HelpVeil);
    Engine::UI::Image& panel = AddImage(helpCover, "Panel", "UI/panel_tall", glm::vec3(0.0f), HelpPanelSize, glm::vec4(1.0f));
    Engine::GameObject& page = panel.GetGameObject();
    AddLabel(page, "Title", "キー操作", {0.0f, 640.0f, 0.0f}, {900.0f, 130.0f}, 84.0f).bold = true;
    BuildHelpRows(page);
    built.help->panelObject = &helpCover;
    built.help->closeButton =
        &AddButton(page, "helpCloseButton", "UI/plate_grey", "閉じる", {0.0f, -640.0f, 0.0f}, CloseGrey);

    Engine::GameObject& notice = root.CreateChild("Notice");
    notice.SetActive(false);
    built.notice = &notice.AddComponent<Notice>();
    AddImage(notice, "Backdrop", "", NoticePosition, NoticeSize, NoticeBackdrop).raycastTarget = false;
    Engine::UI::Label& noticeText = AddLabel(notice, "noticeText", "", NoticePosition, NoticeSize - glm::vec2(40.0f), 36.0f);
    noticeText.color = glm::vec4(1.0f);
    built.notice->text = &noticeText;

    Engine::GameObject& ring = root.CreateChild("FocusRing");
    built.ring = &ring.AddComponent<FocusRing>();
    // The order matters twice: Show expects dark at 0 to 3 and gold at 4 to 7, and later siblings
    // draw over earlier ones, so gold made first would end up under the dark.
    for (std::size_t i = 0; i < built.ring->bands.size(); ++i) {
        Engine::UI::Image& band = AddImage(ring, "Band" + std::to_string(i), "", glm::vec3(0.0f), glm::vec2(0.0f),
                                           i < 4 ? RingDark : RingGold);
        // The ring never takes a press from what it rings.
        band.raycastTarget = false;
        built.ring->bands[i] = &band;
    }
    ring.SetActive(false);

    // The title's keys button opens the help.
    if (Engine::GameObject* keys = FindObject(Engine::GetScene(), "TitlePresenter/keysButton")) {
        if (auto* button = keys->GetComponent<Engine::UI::Button>()) {
            // Captures the component's pointer by value, since the struct holding it is a local of
            // this function.
            button->OnClick.Subscribe([help = built.help] { help->Open(); }).AddTo(*built.help);
        }
    }
    return built;
}

} // namespace App
