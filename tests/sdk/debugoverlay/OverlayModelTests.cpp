#include "sdk/debugoverlay/DebugOverlay.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Sdk::DebugOverlay::NumberRange;

TEST(NumberRangeTest, StepsStayInsideTheRange) {
    struct Case {
        NumberRange range;
        int value;
        int direction;
        int expected;
    };
    const Case cases[] = {
        {{0, 500, 5}, 0, +1, 5},     {{0, 500, 5}, 5, -1, 0},      {{0, 500, 5}, 0, -1, 0},
        {{0, 500, 5}, 498, +1, 500}, {{0, 500, 5}, 500, +1, 500},  {{0, 500, 5}, 2, -1, 0},
        {{1, 100, 1}, 100, +1, 100}, {{1, 100, 1}, 1, -1, 1},      {{1, 100, 1}, 50, +1, 51},
        // Set from elsewhere outside the range: a step goes towards it, never further away.
        {{0, 500, 5}, 700, +1, 700}, {{0, 500, 5}, 700, -1, 500},  {{1, 100, 1}, 0, +1, 1},
        {{1, 100, 1}, -3, -1, -3},   {{1, 100, 0}, 5, +1, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.range.StepFrom(c.value, c.direction), c.expected)
            << c.value << " by " << c.direction << " in " << c.range.min << ".." << c.range.max << " step " << c.range.step;
    }
}

TEST(NumberRangeTest, SliderValuesSnapToTheStepGrid) {
    struct Case {
        NumberRange range;
        int value;
        int expected;
    };
    const Case cases[] = {
        {{0, 500, 5}, 7, 5},   {{0, 500, 5}, 8, 10},  {{0, 500, 5}, 500, 500}, {{0, 500, 5}, 501, 500},
        {{0, 500, 5}, -1, 0},  {{1, 100, 1}, 37, 37}, {{1, 100, 10}, 99, 100}, {{1, 100, 10}, 95, 91},
        {{1, 100, 10}, 97, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.range.Snap(c.value), c.expected) << c.value << " step " << c.range.step;
    }
}

// Two options classes sharing a category: categories keep the order they were first seen in,
// entries sort by their order inside each, and an unregistered class leaves nothing behind.
class FirstOptions final : public Sdk::DebugOverlay::OptionsClass<FirstOptions> {
public:
    void Act() { ++acts; }
    int acts = 0;
    static constexpr auto Declarations = std::to_array<Sdk::DebugOverlay::Declaration<FirstOptions>>({
        Sdk::DebugOverlay::Action<FirstOptions>("Late", "Tools", 5, "late", &FirstOptions::Act),
        Sdk::DebugOverlay::Action<FirstOptions>("Early", "Tools", 1, "early", &FirstOptions::Act),
        Sdk::DebugOverlay::Action<FirstOptions>("Other", "Misc", 0, "other", &FirstOptions::Act),
    });
};

class SecondOptions final : public Sdk::DebugOverlay::OptionsClass<SecondOptions> {
public:
    void Act() {}
    static constexpr auto Declarations = std::to_array<Sdk::DebugOverlay::Declaration<SecondOptions>>({
        Sdk::DebugOverlay::Action<SecondOptions>("Middle", "Tools", 1, "middle", &SecondOptions::Act),
        Sdk::DebugOverlay::Action<SecondOptions>("First", "Tools", 0, "first", &SecondOptions::Act),
    });
};

std::vector<std::string> Layout() {
    std::vector<std::string> names;
    for (const Sdk::DebugOverlay::Category& category : Sdk::DebugOverlay::GetCategories()) {
        names.push_back("[" + category.name + "]");
        for (const Sdk::DebugOverlay::Entry& entry : category.entries) {
            names.push_back(entry.name);
        }
    }
    return names;
}

TEST(OptionsRegistryTest, CategoriesInFirstSeenOrderEntriesByOrder) {
    FirstOptions::Register();
    SecondOptions::Register();
    EXPECT_EQ(Layout(), (std::vector<std::string>{"[Tools]", "First", "Early", "Middle", "Late", "[Misc]", "Other"}));

    // Bound to the one instance.
    Sdk::DebugOverlay::GetCategories()[0].entries[1].invoke();
    EXPECT_EQ(FirstOptions::Current().acts, 1);

    FirstOptions::Unregister();
    EXPECT_EQ(Layout(), (std::vector<std::string>{"[Tools]", "First", "Middle"}));
    SecondOptions::Unregister();
    EXPECT_TRUE(Sdk::DebugOverlay::GetCategories().empty());
}

} // namespace
