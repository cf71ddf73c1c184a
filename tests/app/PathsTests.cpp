/*
 * Checks which asset folders App::ResolveAssetRoots picks and which font files App::ResolveFonts
 * picks, using real folders and links on disk. Each test builds a fresh Machine, whose tree lasts
 * until the end of the test. The root cases start from the lookup that Machine describes for a
 * program's folder and change at most one field before resolving.
 */
#include "app/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A machine with the game installed under a prefix (program in games/, data in
// share/games/oddcard), a build tree, and a folder holding neither.
struct Machine {
    // One folder a test: ctest runs the tests of this file at once, each in its own process.
    fs::path root = fs::path(ODDCARD_TEST_BINARY_DIR) /
                    ("paths-scratch-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Members are initialised in declaration order, so root has to stay declared above the paths
    // built from it.
    fs::path games = root / "usr/games";
    fs::path data = root / "usr/share/games/oddcard";
    fs::path build = root / "build";
    fs::path elsewhere = root / "elsewhere";

    Machine() {
        // A run that was killed leaves its tree behind; clearing it first keeps old files out, and
        // a missing folder is no error here.
        fs::remove_all(root);
        for (const fs::path& folder : {games, data, build, elsewhere}) {
            fs::create_directories(folder);
        }
    }
    ~Machine() { fs::remove_all(root); }

    App::AssetLookup Lookup(const fs::path& program) const {
        App::AssetLookup lookup;
        lookup.programDir = program.string();
        lookup.buildProgramDir = build.string();
        // Relative to the program's folder: from usr/games it leads to usr/share/games/oddcard,
        // which is the data folder, but from elsewhere it leads to share/games/oddcard under the
        // root, which is never created.
        lookup.fromProgram = "../share/games/oddcard";
        lookup.installed = data.string();
        // Neither folder is created, so the cases that expect these trees expect the paths as
        // given, present on disk or not.
        lookup.buildTrees = {(build / "assets").string(), (root / "source/assets").string()};
        return lookup;
    }
};

TEST(AssetRoots, TheOverrideThenTheBuildsOwnTreesThenTheInstalledDataBesideTheProgramThenByItsPath) {
    const Machine machine;
    const std::vector<std::string> trees = machine.Lookup(machine.build).buildTrees;
    // Data found beside the program is expected in canonical form, while the configured path is
    // expected exactly as written.
    const std::string data = fs::weakly_canonical(machine.data).string();
    struct Case {
        const char* what;
        App::AssetLookup lookup;
        std::vector<std::string> roots;
    };
    // Edits a fresh lookup for each case, so no change carries over to the next.
    auto with = [&](const fs::path& program, auto change) {
        App::AssetLookup lookup = machine.Lookup(program);
        change(lookup);
        return lookup;
    };
    auto same = [](App::AssetLookup&) {};
    const std::vector<Case> cases = {
        {"ODDCARD_ASSETS over everything", with(machine.games, [](App::AssetLookup& l) { l.overridden = "/mine"; }),
         {"/mine"}},
        {"the build's own program, the game installed too", with(machine.build, same), trees},
        {"the build's program by another spelling of its folder",
         with(machine.build / "../build", same), trees},
        {"installed: the data beside the program", with(machine.games, same), {data}},
        {"installed under another root: beside the program, not the configured path",
         with(machine.games, [](App::AssetLookup& l) { l.installed = "/nonexistent/share/games/oddcard"; }), {data}},
        {"a program copied elsewhere: the configured path", with(machine.elsewhere, same), {machine.data.string()}},
        {"the program's folder unknown: the configured path", with("", same), {machine.data.string()}},
        {"nothing installed: the build trees",
         with(machine.elsewhere, [](App::AssetLookup& l) { l.installed = "/nonexistent/share/games/oddcard"; }), trees},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(App::ResolveAssetRoots(c.lookup), c.roots) << c.what;
    }
}

// The installed data folder holds links to the font package's files; a link left dangling
// (the font package gone) falls back to the system's folder rather than to a name that cannot open.
TEST(AssetRoots, FontsComeFromTheFirstFolderThatHasThemElseTheFontPackage) {
    const Machine machine;
    const fs::path fonts = machine.data / "Fonts";
    fs::create_directories(fonts);
    const fs::path real = machine.root / "fonts/ipag.ttf";
    fs::create_directories(real.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anything looks for it.
    std::ofstream(real) << "a font";
    fs::create_symlink(real, fonts / "ipag.ttf");
    fs::create_symlink(machine.root / "fonts/gone.ttf", fonts / "ipagp.ttf");

    const App::FontFiles found =
        App::ResolveFonts({machine.elsewhere.string(), machine.data.string()}, "/usr/share/fonts/x");
    EXPECT_EQ(found.main, (fonts / "ipag.ttf").string());
    // Each font is looked up on its own: main comes from the second root while latin, whose link
    // dangles, takes the fallback folder.
    EXPECT_EQ(found.latin, "/usr/share/fonts/x/ipagp.ttf");
    const App::FontFiles none = App::ResolveFonts({machine.elsewhere.string()}, "/usr/share/fonts/x");
    EXPECT_EQ(none.main, "/usr/share/fonts/x/ipag.ttf");
}

} // namespace
