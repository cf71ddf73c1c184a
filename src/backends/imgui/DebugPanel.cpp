/*
 * Draws the registered options in one ImGui window and applies what the player changes. Draw walks
 * the categories and hands each entry to DrawProperty or DrawAction, which store a change in
 * pending instead of making it at once. Draw runs that change after closing the window. Along the
 * way Record notes each control's rectangle in drawn.
 */
#include "backends/imgui/DebugPanel.h"

#include <imgui.h>

#include <utility>

namespace Backends {

namespace {

constexpr const char* WindowTitle = "Debug options";
// From the window's top-left corner, in window points.
constexpr float Margin = 8.0f;

} // namespace

void DebugPanel::Draw() {
    // Cleared before the shown test, so a hidden panel reports no controls; windowRect keeps its
    // last value.
    drawn.clear();
    if (!isShown) {
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(Margin, Margin), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x - 2.0f * Margin, 0.0f), ImGuiCond_FirstUseEver);
    bool open = true;
    if (ImGui::Begin(WindowTitle, &open, ImGuiWindowFlags_NoSavedSettings)) {
        for (const Sdk::DebugOverlay::Category& category : Sdk::DebugOverlay::GetCategories()) {
            if (!ImGui::CollapsingHeader(category.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
                continue;
            }
            // Scopes the ids by category and entry: the "-", "##value" and "+" of different
            // properties would otherwise collide.
            ImGui::PushID(category.name.c_str());
            for (const Sdk::DebugOverlay::Entry& entry : category.entries) {
                ImGui::PushID(entry.name.c_str());
                if (entry.kind == Sdk::DebugOverlay::EntryKind::IntProperty) {
                    DrawProperty(entry);
                } else {
                    DrawAction(entry);
                }
                ImGui::PopID();
            }
            ImGui::PopID();
        }
    }
    const ImVec2 position = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    windowRect = {position.x, position.y, size.x, size.y};
    // ImGui needs End even when Begin returned false.
    ImGui::End();
    // After the loop over the entries: a setter or an action may register options again,
    // which rebuilds the list being walked.
    if (pending) {
        std::function<void()> work = std::move(pending);
        // A moved-from std::function may still hold a target, so it is emptied explicitly or the
        // work could run again next frame.
        pending = nullptr;
        work();
    }
    if (!open) {
        Hide();
    }
}

void DebugPanel::DrawProperty(const Sdk::DebugOverlay::Entry& entry) {
    if (!entry.get || !entry.set) {
        return;
    }
    const Sdk::DebugOverlay::NumberRange& range = entry.range;
    const int current = entry.get();
    int next = current;

    ImGui::TextUnformatted(entry.label.c_str());
    const float button = ImGui::GetFrameHeight();
    const float spacing = ImGui::GetStyle().ItemInnerSpacing.x;

    // With a range of 0 to 10 and a value of 12, "-" stays enabled and "+" is disabled.
    ImGui::BeginDisabled(current <= range.min);
    if (ImGui::Button("-", ImVec2(button, button))) {
        next = range.StepFrom(current, -1);
    }
    ImGui::EndDisabled();
    Record(entry, Control::Decrease);

    ImGui::SameLine(0.0f, spacing);
    // Leaves room for the "+" button and its gap: 300 available, a button of 20 and spacing of 4
    // give 276.
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - button - spacing);
    int dragged = current;
    // The slider writes only when moved, so a value the game set outside the range stays.
    if (ImGui::SliderInt("##value", &dragged, range.min, range.max, "%d", ImGuiSliderFlags_AlwaysClamp)) {
        next = range.Snap(dragged);
    }
    Record(entry, Control::Value);

    ImGui::SameLine(0.0f, spacing);
    ImGui::BeginDisabled(current >= range.max);
    if (ImGui::Button("+", ImVec2(button, button))) {
        next = range.StepFrom(current, +1);
    }
    ImGui::EndDisabled();
    Record(entry, Control::Increase);

    if (next != current) {
        // Holds copies of the setter and value, so it outlives a rebuilt entry list.
        pending = [set = entry.set, next] { set(next); };
    }
}

void DebugPanel::DrawAction(const Sdk::DebugOverlay::Entry& entry) {
    if (ImGui::Button(entry.label.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, 0.0f)) && entry.invoke) {
        pending = entry.invoke;
    }
    Record(entry, Control::Button);
}

// Call directly after the control: ImGui reports the rectangle of the last item submitted.
void DebugPanel::Record(const Sdk::DebugOverlay::Entry& entry, Control control) {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    drawn.push_back({entry.name, control, {min.x, min.y}, {max.x, max.y}});
}

} // namespace Backends
