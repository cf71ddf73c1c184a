// The remembered window: its own small file, a round trip, and rows no window could have.
#include "backends/sdl/WindowPlacement.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Backends::IsReachable;
using Backends::ScreenRect;
using Backends::WindowPlacementStore;

// Each test works in a folder named after itself, so tests cannot see one another's window.db.
// Nothing is removed afterwards: the files of a run stay until the same test starts again.
class WindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(ODDCARD_TEST_BINARY_DIR) / "window-placement" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers have to go first: a window.db from an earlier run would break "nothing
        // remembered yet", and an old ".damaged-1" would satisfy the last check of the
        // damaged-file test by itself.
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = (folder / "window.db").string();
    }

    // Plants rows through a connection of its own, past the store and its checks. sqlite3_open
    // creates the file when it is missing, and the connection is closed before a store reads it.
    void Sql(const std::string& statement) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        sqlite3_close(db);
    }

    fs::path folder;
    std::string file;
};

TEST_F(WindowPlacementTest, RoundTripAndOverwrite) {
    Engine::Log::Capture log;
    WindowPlacementStore store(file);
    EXPECT_EQ(store.Load(), std::nullopt) << "nothing remembered yet";
    EXPECT_FALSE(fs::exists(file)) << "reading makes no file";

    const ScreenRect first{.position = {-1200, 40}, .size = {540, 960}};
    ASSERT_TRUE(store.Save(first));
    // A second store on the same path can only know the rectangle from disk, not from anything the
    // first one holds.
    EXPECT_EQ(WindowPlacementStore(file).Load(), first);
    const ScreenRect second{.position = {300, 200}, .size = {720, 1280}};
    ASSERT_TRUE(store.Save(second));
    EXPECT_EQ(store.Load(), second);
    // A missing file is an ordinary first start, so even the empty Load at the top must log
    // nothing.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(WindowPlacementTest, RowsNoWindowCouldHaveAreLoggedAndIgnored) {
    // The values are x, y, width and height in that order; the id 1 is put in front when the row
    // is inserted.
    const struct {
        const char* values;
        const char* logged;
    } cases[] = {
        {"'left', 0, 540, 960", "x is not a whole number"},
        {"0, 0, 540.5, 960", "width is not a whole number"},
        {"0, 0, NULL, 960", "width is not a whole number"},
        {"0, 0, 0, 960", "out of range"},
        {"0, 0, 540, -960", "out of range"},
        {"0, 0, 100000, 960", "out of range"},
        {"99999999999, 0, 540, 960", "off any desktop"},
        // No positive twin: taking its size overflows.
        {"-9223372036854775808, 0, 540, 960", "off any desktop"},
        {"0, -9223372036854775808, 540, 960", "off any desktop"},
        {"-1048577, 0, 540, 960", "off any desktop"},
    };
    for (const auto& c : cases) {
        // CREATE TABLE would fail on the table left by the previous case, so each case starts
        // without a file.
        fs::remove(file);
        // The four columns have no declared type, so SQLite keeps text, fractions and NULL just as
        // they are given.
        Sql("CREATE TABLE window_state (id INTEGER PRIMARY KEY, x, y, width, height)");
        Sql(std::string("INSERT INTO window_state VALUES (1, ") + c.values + ")");
        // A capture for each case: a warning from an earlier row cannot satisfy this one.
        Engine::Log::Capture log;
        EXPECT_EQ(WindowPlacementStore(file).Load(), std::nullopt) << c.values;
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, c.logged)) << c.values;
        // The next save puts a good row in its place.
        const ScreenRect good{.position = {10, 10}, .size = {540, 960}};
        EXPECT_TRUE(WindowPlacementStore(file).Save(good)) << c.values;
        EXPECT_EQ(WindowPlacementStore(file).Load(), good) << c.values;
    }
}

TEST_F(WindowPlacementTest, DamagedFileIsMovedAsideOnSave) {
    {
        // 4096 bytes of 'Z' lack the header that every SQLite file starts with. The inner block
        // closes the stream, so the bytes are on disk before the store looks.
        std::ofstream garbage(file, std::ios::binary);
        garbage << std::string(4096, '\x5a');
    }
    Engine::Log::Capture log;
    WindowPlacementStore store(file);
    EXPECT_EQ(store.Load(), std::nullopt);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "cannot be read"));

    const ScreenRect placement{.position = {0, 0}, .size = {540, 960}};
    EXPECT_TRUE(store.Save(placement));
    EXPECT_EQ(store.Load(), placement);
    EXPECT_TRUE(fs::exists(file + ".damaged-1"));
}

TEST(WindowReachability, OnlyAWindowWhoseTopEdgeCanBeGrabbed) {
    // Together the displays cover x from 0 to 3000, but below y = 1080 only the part from x = 1920
    // on is screen.
    const ScreenRect displays[] = {{.position = {0, 0}, .size = {1920, 1080}},
                                   {.position = {1920, 0}, .size = {1080, 1920}}};
    // At x = 2900 a window shows 3000 - 2900 = 100 columns and counts as reachable; at x = -500 it
    // shows -500 + 540 = 40 and does not. At y = -40 most of the window is visible, yet its top
    // edge is not, and that decides.
    const struct {
        const char* what;
        ScreenRect window;
        bool reachable;
    } cases[] = {
        {"on the first display", {{100, 100}, {540, 960}}, true},
        {"on the second display", {{2000, 900}, {540, 960}}, true},
        {"hanging off the right edge, its left part showing", {{2900, 100}, {540, 960}}, true},
        {"a monitor to the left that is gone", {{-1500, 100}, {540, 960}}, false},
        {"only a sliver on screen", {{-500, 100}, {540, 960}}, false},
        {"title bar above the top", {{100, -40}, {540, 960}}, false},
        {"below the first display, beside the taller second", {{100, 1500}, {540, 960}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsReachable(c.window, displays), c.reachable) << c.what;
    }
    EXPECT_FALSE(IsReachable({{0, 0}, {540, 960}}, {})) << "no display at all";
}

} // namespace
