// The size tags of labels: what becomes a run at which size, and what stays plain text.
#include "engine/core/Runtime.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace Engine::UI {
// Readable failures: runs print as {"text"@size}.
void PrintTo(const TextRun& run, std::ostream* out) {
    *out << "{\"" << run.text << "\"@" << run.fontSize << "}";
}
// Lies in the namespace of TextRun so that gtest's vector comparison finds it by
// argument-dependent lookup. Sizes compare exactly, which suits sizes such as 12.5 that a float
// holds without rounding.
bool operator==(const TextRun& a, const TextRun& b) {
    return a.text == b.text && a.fontSize == b.fontSize;
}
} // namespace Engine::UI

namespace {

using Engine::UI::Label;
using Engine::UI::TextRun;

// The size handed in for text outside the tags. Tags in the table use other sizes, except in the
// merging case, where a tag of 60 must leave no trace in the runs.
constexpr float Base = 60.0f;

TEST(RichText, SizeTagsBecomeRunsAndEverythingElseStaysText) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<TextRun> runs;
    };
    // A closing tag pairs with the innermost open one: in "<size=50><size=80>a</size>" it closes
    // the 80, and the 50, left open, comes back as text at 60. A tag whose size is refused opens
    // nothing, so its "</size>" stays text too and the whole string is one run.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"plain", "あなたの脳年齢は", {{"あなたの脳年齢は", Base}}},
        {"age with its unit", "38<size=100>才</size>", {{"38", Base}, {"才", 100.0f}}},
        {"tag first and last", "<size=20>a</size>b<size=30>c</size>", {{"a", 20.0f}, {"b", Base}, {"c", 30.0f}}},
        {"nested", "a<size=80>b<size=20>c</size>d</size>e",
         {{"a", Base}, {"b", 80.0f}, {"c", 20.0f}, {"d", 80.0f}, {"e", Base}}},
        {"fraction", "<size=12.5>x</size>", {{"x", 12.5f}}},
        {"same size as around merges", "a<size=60>b</size>c", {{"abc", Base}}},
        {"empty tag pair vanishes", "<size=10></size>x", {{"x", Base}}},
        {"unclosed", "a<size=80>b", {{"a<size=80>b", Base}}},
        {"unclosed outer, closed inner", "<size=50><size=80>a</size>", {{"<size=50>", Base}, {"a", 80.0f}}},
        {"closing without opening", "a</size>b", {{"a</size>b", Base}}},
        {"extra closing", "<size=10>a</size></size>", {{"a", 10.0f}, {"</size>", Base}}},
        {"letters for a size", "<size=abc>x</size>", {{"<size=abc>x</size>", Base}}},
        {"negative size", "<size=-5>x</size>", {{"<size=-5>x</size>", Base}}},
        {"zero size", "<size=0>x</size>", {{"<size=0>x</size>", Base}}},
        {"no size", "<size=>x</size>", {{"<size=>x</size>", Base}}},
        {"exponent", "<size=1e3>x</size>", {{"<size=1e3>x</size>", Base}}},
        {"dot without digits", "<size=10.>x</size>", {{"<size=10.>x</size>", Base}}},
        {"space inside", "<size= 10>x</size>", {{"<size= 10>x</size>", Base}}},
        {"not finished", "a<size=10", {{"a<size=10", Base}}},
        {"other tags", "<b>bold</b> <color=red>x</color>", {{"<b>bold</b> <color=red>x</color>", Base}}},
        {"comparison signs", "a < b > c <3", {{"a < b > c <3", Base}}},
        {"bracket before a tag", "<<size=10>x</size>", {{"<", Base}, {"x", 10.0f}}},
        {"upper case is another tag", "<SIZE=10>x</SIZE>", {{"<SIZE=10>x</SIZE>", Base}}},
        {"line break kept", "一行目\n<size=40>二行目</size>", {{"一行目\n", Base}, {"二行目", 40.0f}}},
    };
    // Whole run lists are compared, so a split, a missing merge or a wrong order fails as well as
    // a wrong size. EXPECT lets the remaining cases run after a failure.
    for (const Case& c : cases) {
        EXPECT_EQ(Label::ParseRichText(c.text, Base), c.runs) << c.name << ": " << c.text;
    }
}

// Checks that untagged text takes the label's own fontSize, here 120, while the tag's 100 replaces
// that size and does not scale it.
TEST(RichText, LabelRunsFollowItsRichTextSwitchAndPlainTextDropsTheTags) {
    Engine::Runtime runtime({.seed = 42});
    Label& label = runtime.GetScene().CreateObject("Age").AddComponent<Label>();
    label.fontSize = 120.0f;
    label.text = "38<size=100>才</size>";
    EXPECT_EQ(label.GetRuns(), (std::vector<TextRun>{{"38", 120.0f}, {"才", 100.0f}}));
    EXPECT_EQ(label.GetPlainText(), "38才");

    // Only the switch changes and the text is not set again, so runs remembered from the calls
    // above would fail here. With the switch off, the tags count as plain text in both getters.
    label.richText = false;
    EXPECT_EQ(label.GetRuns(), (std::vector<TextRun>{{"38<size=100>才</size>", 120.0f}}));
    EXPECT_EQ(label.GetPlainText(), "38<size=100>才</size>");
}

} // namespace
