/*
 * Checks the list helpers that remove duplicates, take elements out by index or at random, and
 * shuffle. The helpers change the vector they are given, so the table-driven tests work on a copy
 * of each case and compare what is left as well as what was returned. Failures have two sides, a
 * logged error and a std::out_of_range, and both are checked. Random results depend on the seed of
 * an Engine::Runtime, which the tests that draw at random create first.
 */
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "game/Common/Velmo/ListExtension.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace List = Common::Velmo::ListExtension;
using Engine::LogLevel;
using Ints = std::vector<int>;

TEST(ListExtensionTest, DuplicatesAreKeptOutInTheirFirstPlace) {
    struct Case {
        Ints list;
        Ints expected;
    };
    const Case cases[] = {
        {{1, 2, 1, 3, 2}, {1, 2, 3}},
        {{4, 4, 4}, {4}},
        {{3, 1, 2}, {3, 1, 2}},
        {{}, {}},
    };
    // Taken by value because the table is const and RemoveDuplicate edits the list in place.
    for (Case c : cases) {
        List::RemoveDuplicate(c.list);
        EXPECT_EQ(c.list, c.expected);
    }

    std::vector<std::string> names{"bear"};
    List::AddToNotDuplicate(names, std::string("cat"));
    // "bear" was there before the first call and "cat" is added twice, so both an old and a newly
    // added element must be recognised.
    List::AddToNotDuplicate(names, std::string("bear"));
    List::AddToNotDuplicate(names, std::string("cat"));
    EXPECT_EQ(names, (std::vector<std::string>{"bear", "cat"}));
}

TEST(ListExtensionTest, GetAndRemoveTakesTheFirstEqualElement) {
    struct Case {
        Ints list;
        int targetNo;
        int taken;
        Ints left;
    };
    // The index only picks a value; the first element equal to it is then erased. For {5, 3, 5}
    // and index 2 the value is 5 and the front 5 goes, leaving {3, 5}, where erasing by position
    // would leave {5, 3}.
    const Case cases[] = {
        {{5, 3, 5}, 2, 5, {3, 5}},  // an equal element before the index goes instead
        {{5, 3, 5}, 0, 5, {3, 5}},
        {{1, 2, 3}, 1, 2, {1, 3}},
        {{7}, 0, 7, {}},
    };
    for (Case c : cases) {
        EXPECT_EQ(List::GetAndRemove(c.list, c.targetNo), c.taken);
        EXPECT_EQ(c.list, c.left);
    }

    Ints queue{1, 2, 3};
    // Pop takes from the back and Dequeue from the front, so {1, 2, 3} is left with only the 2.
    EXPECT_EQ(List::Pop(queue), 3);
    EXPECT_EQ(List::Dequeue(queue), 1);
    EXPECT_EQ(queue, Ints{2});
}

TEST(ListExtensionTest, AnIndexOutsideTheListIsLoggedAndThrown) {
    struct Case {
        Ints list;
        int targetNo;  // -100: Pop, -200: Dequeue
        const char* message;
    };
    // Pop on an empty list reports No : -1, which is its last index, 0 - 1, while Dequeue asks for
    // index 0.
    const Case cases[] = {
        {{1, 2, 3}, 3, "リストの範囲を超えています！(ListCount : 3, No : 3)"},
        {{1, 2, 3}, -1, "リストの範囲を超えています！(ListCount : 3, No : -1)"},
        {{}, 0, "リストの範囲を超えています！(ListCount : 0, No : 0)"},
        {{}, -100, "リストの範囲を超えています！(ListCount : 0, No : -1)"},
        {{}, -200, "リストの範囲を超えています！(ListCount : 0, No : 0)"},
    };
    for (Case c : cases) {
        // A new capture per case, so a message logged by an earlier case cannot satisfy this one.
        Engine::Log::Capture log;
        const Ints before = c.list;
        if (c.targetNo == -100) {
            EXPECT_THROW(List::Pop(c.list), std::out_of_range);
        } else if (c.targetNo == -200) {
            EXPECT_THROW(List::Dequeue(c.list), std::out_of_range);
        } else {
            EXPECT_THROW(List::GetAndRemove(c.list, c.targetNo), std::out_of_range);
        }
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << c.message;
        // The range check must come before any change: a failed call leaves the list as it was.
        EXPECT_EQ(c.list, before);
    }
}

TEST(ListExtensionTest, RandomPicksComeFromTheListAndAnEmptyOneIsAnError) {
    Engine::Runtime runtime({.seed = 7, .assetRoots = {}});
    const Ints source{10, 20, 30, 40};
    for (int i = 0; i < 20; ++i) {
        const int picked = List::GetAtRandom(source);
        EXPECT_NE(std::find(source.begin(), source.end(), picked), source.end());
    }

    // The repeated 2 shows that one draw removes one element, not every element equal to it.
    Ints bag{1, 2, 2, 3};
    Ints taken;
    // Ends only if each draw shortens the bag. Sorting afterwards drops the random order and
    // leaves the multiset to compare.
    while (!bag.empty()) {
        taken.push_back(List::GetAndRemoveAtRandom(bag));
    }
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (Ints{1, 2, 2, 3}));

    Engine::Log::Capture log;
    const Ints empty;
    EXPECT_THROW(List::GetAtRandom(empty), std::out_of_range);
    // The loop above has emptied the bag, so this covers the removing variant on an empty list.
    EXPECT_THROW(List::GetAndRemoveAtRandom(bag), std::out_of_range);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "リストが空です！"));
}

TEST(ListExtensionTest, ShuffleKeepsTheElementsAndRepeatsForTheSameSeed) {
    // Each call builds its own runtime, so each shuffle starts at the beginning of its seed's
    // sequence. Shuffle returns a reference to the local vector, but the lambda's deduced return
    // type is a value, so a copy is made before the local goes away.
    auto shuffled = [](std::uint32_t seed) {
        Engine::Runtime runtime({.seed = seed, .assetRoots = {}});
        std::vector<std::string> cards{"a", "b", "c", "d", "e", "f", "g", "h"};
        return List::Shuffle(cards);
    };
    std::vector<std::string> first = shuffled(3);
    EXPECT_EQ(shuffled(3), first);
    // Two seeds could in principle give the same one of the 40320 orders of eight cards; if the
    // generator or algorithm changes, another seed may be needed here.
    EXPECT_NE(shuffled(4), first);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));

    Engine::Runtime runtime({.seed = 1, .assetRoots = {}});
    Ints none;
    EXPECT_TRUE(List::Shuffle(none).empty());
    Ints list{1, 2, 3};
    // Comparing addresses proves that the caller's own list comes back, so calls can be chained
    // without a copy.
    EXPECT_EQ(&List::Shuffle(list), &list);
}

} // namespace
