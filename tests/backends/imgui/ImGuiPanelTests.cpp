// The panel drawn by ImGui with no window or renderer: a context, a display size and the font
// atlas built are all a frame needs.
#ifdef ODDCARD_HAS_DEBUG_OVERLAY

#include "backends/imgui/DebugPanel.h"
#include "engine/core/Runtime.h"
#include "engine/settings/SettingsStore.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/PrefsKey.h"
#include "game/DebugOptions/DebugOptions.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace {

using Control = Backends::DebugPanel::Control;

// Shared setup for frames drawn without a window. Runtime, panel and log string are members, so
// they exist before the constructor body uses them and outlive the ImGui context, which the
// destructor body destroys.
class ImGuiPanelTest : public testing::Test {
protected:
    ImGuiPanelTest() {
        // The parameters are process-wide, so they are reset on both sides of a test to keep one
        // test's values out of the next.
        Common::GlobalParams::ResetForTests();
        Common::DebugOptions::Register();
        Sdk::DebugOverlay::SetPanel(&panel);
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without a file name ImGui neither loads nor saves window layout, so an earlier run
        // cannot move the controls.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(540.0f, 960.0f);
        io.DeltaTime = 1.0f / 30.0f;
        // ImGui passes ClipboardUserData as `user`, so text logged to the clipboard lands in
        // `logged` and the system clipboard is left alone.
        io.SetClipboardTextFn = [](void* user, const char* text) { *static_cast<std::string*>(user) = text; };
        io.ClipboardUserData = &logged;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Called for its side effect of building the atlas; the pixels and sizes are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~ImGuiPanelTest() override {
        ImGui::DestroyContext(context);
        // The overlay holds a pointer to the panel member, so it is cleared before that member is
        // destroyed.
        Sdk::DebugOverlay::SetPanel(nullptr);
        Common::DebugOptions::Unregister();
        Common::GlobalParams::ResetForTests();
    }

    // One frame; with `log`, the text ImGui wrote for it.
    void Frame(bool log = false) {
        ImGui::NewFrame();
        if (log) {
            // Logging has to start inside the frame and before Draw to catch the panel's text.
            // LogFinish then hands that text to the clipboard function, which fills `logged`.
            ImGui::LogToClipboard();
        }
        panel.Draw();
        if (log) {
            ImGui::LogFinish();
        }
        ImGui::Render();
    }

    // Hover, press, release: an ImGui button fires on the release over it.
    void Click(glm::vec2 point) {
        ImGuiIO& io = ImGui::GetIO();
        // ImGui reads the mouse state at NewFrame, so each change needs a frame of its own. The
        // pointer stays at this point after the click.
        io.MousePos = ImVec2(point.x, point.y);
        Frame();
        io.MouseDown[0] = true;
        Frame();
        io.MouseDown[0] = false;
        Frame();
    }

    // Positions come from the panel's record of drawn controls, so a frame must have been drawn
    // since Show.
    glm::vec2 Where(const std::string& entry, Control control) const {
        for (const Backends::DebugPanel::DrawnControl& drawn : panel.GetDrawnControls()) {
            if (drawn.entry == entry && drawn.control == control) {
                return drawn.Centre();
            }
        }
        ADD_FAILURE() << "not drawn: " << entry;
        // ADD_FAILURE does not leave the function. This point is off the display, so a click on it
        // presses nothing.
        return {-100.0f, -100.0f};
    }

    Engine::SettingsStore& Settings() { return runtime.GetSettings(); }

    Engine::Runtime runtime{{.seed = 1, .assetRoots = {}}};
    Backends::DebugPanel panel;
    ImGuiContext* context = nullptr;
    std::string logged;
};

TEST_F(ImGuiPanelTest, DrawsNothingUntilShown) {
    Frame();
    EXPECT_TRUE(panel.GetDrawnControls().empty());
    EXPECT_EQ(ImGui::GetDrawData()->TotalVtxCount, 0);
}

TEST_F(ImGuiPanelTest, EntriesAppearUnderTheirCategoriesInOrder) {
    panel.Show();
    Frame(true);
    const std::vector<std::string> inOrder = {"General", "ステージ数セット", "ポイントセット", "達成項目リセット",
                                              "Other", "画面を閉じる"};
    // Each search starts after the previous match, so a text that appears only earlier counts as
    // missing.
    std::size_t from = 0;
    for (const std::string& text : inOrder) {
        const std::size_t at = logged.find(text, from);
        ASSERT_NE(at, std::string::npos) << text << " missing or out of order in:\n" << logged;
        from = at + text.size();
    }

    // The controls stack down the window in the same order.
    const std::vector<std::pair<std::string, Control>> controls = {
        {"CurrentStage", Control::Value}, {"TotalPoint", Control::Value},
        {"ResetAchievement", Control::Button}, {"CloseScreen", Control::Button}};
    // The comparison is strict, so two of these controls on one row would fail as well.
    float above = 0.0f;
    for (const auto& [entry, control] : controls) {
        const float y = Where(entry, control).y;
        EXPECT_GT(y, above) << entry;
        above = y;
    }
}

TEST_F(ImGuiPanelTest, StepButtonsWriteThroughTheSetters) {
    Common::GlobalParams::StageNumber = 1;
    panel.Show();
    Frame();

    Click(Where("TotalPoint", Control::Increase));
    // TotalPoint is stored under the TotalPlayStage key, and one press moves it by 5.
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::TotalPlayStage), 5);
    Click(Where("TotalPoint", Control::Increase));
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::TotalPlayStage), 10);

    Click(Where("CurrentStage", Control::Increase));
    EXPECT_EQ(Common::GlobalParams::StageNumber, 2);
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::StageNumber), 2);
    // From 2, the first press gives 1 and the second has to leave it there.
    Click(Where("CurrentStage", Control::Decrease));
    Click(Where("CurrentStage", Control::Decrease));
    // Not below the range's 1.
    EXPECT_EQ(Common::GlobalParams::StageNumber, 1);
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::StageNumber), 1);
}

TEST_F(ImGuiPanelTest, AValueOutsideTheRangeIsShownUntilEdited) {
    Settings().SetInt(Common::PrefsKey::TotalPlayStage, 703);
    panel.Show();
    // Several frames pass without input to show that drawing alone does not write a clamped value
    // back.
    for (int frame = 0; frame < 3; ++frame) {
        Frame();
    }
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::TotalPlayStage), 703);
    // An increase must not pull 703 down to the limit, so it changes nothing. A decrease lands on
    // 500, not on 698, which would be one step of 5 down.
    Click(Where("TotalPoint", Control::Increase));
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::TotalPlayStage), 703);
    Click(Where("TotalPoint", Control::Decrease));
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::TotalPlayStage), 500);
}

TEST_F(ImGuiPanelTest, TheCloseEntryAndTheCloseBoxHideThePanel) {
    panel.Show();
    Frame();
    Click(Where("CloseScreen", Control::Button));
    EXPECT_FALSE(panel.IsShown());
    // The list of controls describes the latest draw, so one more frame is needed before it can be
    // empty.
    Frame();
    EXPECT_TRUE(panel.GetDrawnControls().empty());

    panel.Show();
    Frame();
    // The title bar's close box sits at its right end.
    const glm::vec4 window = panel.GetWindowRect();
    // The title bar is one frame height tall, and the box sits in from the right edge by the frame
    // padding. With a height of 20 and a padding of 4, the click lands 14 left of the right edge
    // and 10 below the top.
    const float bar = ImGui::GetFrameHeight();
    Click({window.x + window.z - bar * 0.5f - ImGui::GetStyle().FramePadding.x, window.y + bar * 0.5f});
    EXPECT_FALSE(panel.IsShown());
}

} // namespace

#endif
