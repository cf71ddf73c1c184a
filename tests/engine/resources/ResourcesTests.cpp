/*
 * Tests how resources are found across asset roots, how text, images, sprite sheets and materials
 * are read from them, and how templates build objects. The first fixture gives each test real
 * files in its own folder: a test writes them, creates a Resources over both roots and captures
 * the log around the loads. Failures come back as null, nullopt or an empty list; a missing file
 * stays silent, while a refused path or a broken file is logged as an error. The template tests
 * use a whole runtime instead, since templates are functions registered in code that create scene
 * objects.
 */
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Engine::LogLevel;
using Engine::Resources;

// Two asset roots in a fresh temporary folder, the generated one searched first, and a
// file next to them that no resource path may reach.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id keeps test processes running side by side apart, and the counter does the
        // same for tests within one process.
        base = fs::temp_directory_path() /
               ("oddcard-resources-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(Generated());
        fs::create_directories(Repo());
        Write(base / "secret.txt", "outside the roots");
    }
    // Runs after a failed assertion too, so a failing test leaves no folder behind.
    void TearDown() override { fs::remove_all(base); }

    fs::path Generated() const { return base / "generated"; }
    fs::path Repo() const { return base / "repo"; }
    // The order of the list is the search order. Each call returns a new object with nothing
    // cached, so its first load goes to the disk.
    Resources MakeResources() const { return Resources({Generated().string(), Repo().string()}); }

    // Creates missing parent folders and replaces an existing file. The stream is a temporary, so
    // the file is closed before the function returns and can be read straight away; binary mode
    // keeps line endings as given.
    static void Write(const fs::path& file, const std::string& contents) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
    }
    // Writes a valid image of four channels with every byte at 200; the tests care about its size,
    // not its content. A failed ASSERT here leaves only this helper, not the calling test.
    static void WritePng(const fs::path& file, int width, int height) {
        fs::create_directories(file.parent_path());
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4), 200);
        ASSERT_NE(stbi_write_png(file.c_str(), width, height, 4, pixels.data(), width * 4), 0);
    }

    fs::path base;
};

TEST_F(ResourcesTest, FirstRootThenFirstExtensionWins) {
    Write(Repo() / "Master/answer.csv", "repo");
    Write(Repo() / "Master/question.txt", "repo txt");
    Write(Generated() / "Master/question.csv", "generated csv");
    Write(Generated() / "Master/stage.csv", "csv");
    Write(Generated() / "Master/stage.txt", "txt");
    Resources resources = MakeResources();

    // Only the second root has this file, so the search must go on after the first finds nothing.
    EXPECT_EQ(resources.LoadText("Master/answer"), "repo");
    // Root order comes before extension order: a generated .csv hides the repo's .txt.
    EXPECT_EQ(resources.LoadText("Master/question"), "generated csv");
    // Within one root .txt is tried before .csv.
    EXPECT_EQ(resources.LoadText("Master/stage"), "txt");
}

TEST_F(ResourcesTest, MissingResourcesFindNothingQuietly) {
    Write(Repo() / "Master/answer.txt", "x");
    fs::create_directories(Repo() / "Cards/0.png");  // a folder, not an image
    Resources resources = MakeResources();
    // Set up before the loads, so a line logged by any of them would be seen.
    Engine::Log::Capture log;

    EXPECT_EQ(resources.LoadText("Master/none"), std::nullopt);
    EXPECT_EQ(resources.LoadText("Master/answer.txt"), std::nullopt);  // paths carry no extension
    EXPECT_EQ(resources.LoadTexture("Cards/0"), nullptr);
    EXPECT_EQ(resources.LoadSprite("Cards/1"), std::nullopt);
    EXPECT_TRUE(resources.LoadSprites("Cards/1").empty());
    EXPECT_EQ(resources.LoadMaterial("Skybox/Day"), nullptr);
    // The game decides whether a missing resource is worth a log line (a missing sky is not).
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheRootsAreRefused) {
    // A real file, so that spellings such as "./Master/answer" or "Master//answer" must be refused
    // as spelled and cannot pass merely because nothing is there.
    Write(Generated() / "Master/answer.txt", "inside");
    // An empty path plus ".txt" names this file, so the empty path must be turned down before the
    // extension is added.
    Write(Generated() / ".txt", "hidden");
    Resources resources = MakeResources();
    // The last path is built with its length, 13 characters plus the zero byte and the x, because
    // a plain literal would end at the zero and become the valid "Master/answer".
    const std::vector<std::string> paths = {
        "../secret", "Master/../../secret", "Master/../answer", "./Master/answer", "/etc/passwd",
        "..\\secret", "Master\\answer", "", "Master//answer", "Master/answer/", std::string("Master/answer\0x", 15),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // A new capture for each path, so an error logged for an earlier one cannot satisfy the
        // check.
        Engine::Log::Capture log;
        EXPECT_EQ(resources.LoadText(path), std::nullopt);
        EXPECT_EQ(resources.LoadTexture(path), nullptr);
        EXPECT_EQ(resources.LoadMaterial(path), nullptr);
        EXPECT_EQ(resources.ResolveFile(path, {".txt"}), std::nullopt);
        // The log line is what tells a refusal from an ordinary miss, which returns the same empty
        // results in silence.
        EXPECT_TRUE(log.Contains(LogLevel::Error, "refused path"));
    }
}

TEST_F(ResourcesTest, TextDropsAByteOrderMarkOnly) {
    // The first three bytes are the UTF-8 byte order mark, which would otherwise become part of
    // the first column's name. The \r\n pairs must come through unchanged.
    Write(Generated() / "Master/answer.csv", "\xEF\xBB\xBFtotalPoint,age\r\n90,20\r\n");
    Resources resources = MakeResources();
    EXPECT_EQ(resources.LoadText("Master/answer"), "totalPoint,age\r\n90,20\r\n");
}

TEST_F(ResourcesTest, TextureSizeComesFromTheFileAndIsCached) {
    // Width and height differ, so swapping them would show.
    WritePng(Repo() / "Cards/0.png", 2, 3);
    Resources resources = MakeResources();

    const auto texture = resources.LoadTexture("Cards/0");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 2);
    EXPECT_EQ(texture->height, 3);
    // path keeps the name the caller asked for, without extension, while file says which file in
    // which root was found.
    EXPECT_EQ(texture->path, "Cards/0");
    EXPECT_EQ(fs::path(texture->file), Repo() / "Cards/0.png");
    // The same pointer, not just an equal texture: the second load comes from the cache.
    EXPECT_EQ(resources.LoadTexture("Cards/0"), texture);
}

TEST_F(ResourcesTest, CorruptImageIsLoggedAndNotCached) {
    Write(Generated() / "Cards/0.png", "not a png at all");
    Resources resources = MakeResources();
    {
        Engine::Log::Capture log;
        EXPECT_EQ(resources.LoadTexture("Cards/0"), nullptr);
        // A sprite needs its texture, so the broken image fails here as well.
        EXPECT_EQ(resources.LoadSprite("Cards/0"), std::nullopt);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "is not a readable image"));
    }
    // Once the generator has rewritten the file, the next load sees it.
    WritePng(Generated() / "Cards/0.png", 4, 4);
    // This is the same Resources object that failed above, so a remembered failure would come back
    // as null.
    ASSERT_NE(resources.LoadTexture("Cards/0"), nullptr);
    EXPECT_EQ(resources.LoadTexture("Cards/0")->width, 4);
}

TEST_F(ResourcesTest, SpriteCoversTheWholeTextureWithACentredPivot) {
    WritePng(Generated() / "UI/bt_soundon.png", 2, 3);
    Resources resources = MakeResources();

    const auto sprite = resources.LoadSprite("UI/bt_soundon");
    ASSERT_TRUE(sprite.has_value());
    // The name is the last part of the path.
    EXPECT_EQ(sprite->name, "bt_soundon");
    EXPECT_EQ(sprite->rect, glm::vec4(0.0f, 0.0f, 2.0f, 3.0f));
    EXPECT_EQ(sprite->pivot, glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(sprite->texture, resources.LoadTexture("UI/bt_soundon"));

    // Without a sheet file, the sliced view is the whole texture too.
    const auto sprites = resources.LoadSprites("UI/bt_soundon");
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].rect, sprite->rect);
}

TEST_F(ResourcesTest, SheetFileSlicesTheTextureAndSkipsBadEntries) {
    WritePng(Generated() / "Cards/sheet.png", 64, 32);
    // The sheet file sits beside the image and is named after the whole file name, .png included.
    Write(Generated() / "Cards/sheet.png.sprites.json", R"({
        "pixelsPerUnit": 50,
        "sprites": [
            { "name": "ace", "rect": [0, 0, 32, 32] },
            { "name": "king", "rect": [32, 0, 32, 32], "pivot": [0, 1] },
            { "name": "beyond", "rect": [48, 0, 32, 32] },
            { "name": "", "rect": [0, 0, 1, 1] },
            { "name": "flat", "rect": [0, 0, 0, 32] },
            { "name": "short", "rect": [0, 0, 32] },
            "queen"
        ]
    })");
    Resources resources = MakeResources();
    Engine::Log::Capture log;

    const auto sprites = resources.LoadSprites("Cards/sheet");
    // Only the first two entries hold. "beyond" ends at 48 + 32 = 80 in a texture 64 wide, then
    // come an empty name, a zero width, a rectangle of three numbers and an entry that is no
    // object. One bad entry does not cost the good ones.
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0].name, "ace");
    // An entry without a pivot gets the centre.
    EXPECT_EQ(sprites[0].pivot, glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(sprites[1].name, "king");
    EXPECT_EQ(sprites[1].rect, glm::vec4(32.0f, 0.0f, 32.0f, 32.0f));
    EXPECT_EQ(sprites[1].pivot, glm::vec2(0.0f, 1.0f));
    // Set once for the sheet and passed on to its sprites.
    EXPECT_EQ(sprites[1].pixelsPerUnit, 50.0f);
    EXPECT_EQ(sprites[1].texture, resources.LoadTexture("Cards/sheet"));
    // Entries are numbered by their place in the file from 0, skipped ones included.
    for (int entry : {2, 3, 4, 5, 6}) {
        EXPECT_TRUE(log.Contains(LogLevel::Error, "skipped entry " + std::to_string(entry))) << entry;
    }
}

TEST_F(ResourcesTest, MalformedSheetFileGivesNoSprites) {
    // Faults of the sheet as a whole, unlike a single bad entry, drop every sprite: a missing
    // closing bracket, a list at the top level, sprites that are no list, a zero or textual
    // pixelsPerUnit, and an empty file.
    const std::vector<std::string> sheets = {
        R"({ "sprites": [ { "name": "ace", "rect": [0, 0, 1, 1] } )",
        R"([ { "name": "ace", "rect": [0, 0, 1, 1] } ])",
        R"({ "sprites": 3 })",
        R"({ "pixelsPerUnit": 0, "sprites": [] })",
        R"({ "pixelsPerUnit": "many", "sprites": [] })",
        "",
    };
    WritePng(Generated() / "Cards/sheet.png", 8, 8);
    for (const std::string& sheet : sheets) {
        SCOPED_TRACE(sheet);
        Write(Generated() / "Cards/sheet.png.sprites.json", sheet);
        // A new object for each sheet, so nothing cached from the previous one hides the rewritten
        // file.
        Resources resources = MakeResources();
        Engine::Log::Capture log;
        EXPECT_TRUE(resources.LoadSprites("Cards/sheet").empty());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "malformed sprite sheet"));
        // The texture itself is fine and still usable whole.
        EXPECT_TRUE(resources.LoadSprite("Cards/sheet").has_value());
    }
}

TEST_F(ResourcesTest, MaterialReadsEveryField) {
    Write(Repo() / "Skybox/Day.material.json", R"({
        "shader": "Sky",
        "colors": { "top": [0.2, 0.4, 0.8, 0.5], "horizon": [1, 1, 1] },
        "floats": { "exposure": 1.25 },
        "texture": "Skybox/Clouds",
        "comment": "keys we do not know are ignored"
    })");
    // The shader is the one key a material cannot do without.
    Write(Repo() / "Skybox/Plain.material.json", R"({ "shader": "Unlit" })");
    Resources resources = MakeResources();

    const auto day = resources.LoadMaterial("Skybox/Day");
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->path, "Skybox/Day");
    EXPECT_EQ(day->shader, "Sky");
    EXPECT_EQ(day->colors.at("top"), glm::vec4(0.2f, 0.4f, 0.8f, 0.5f));
    // Three numbers are enough for a colour; alpha is then 1.
    EXPECT_EQ(day->colors.at("horizon"), glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(day->floats.at("exposure"), 1.25f);
    // The texture stays a path: no such image exists here and the material still loads.
    EXPECT_EQ(day->texture, "Skybox/Clouds");
    EXPECT_EQ(resources.LoadMaterial("Skybox/Day"), day);

    const auto plain = resources.LoadMaterial("Skybox/Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->colors.empty());
    EXPECT_TRUE(plain->texture.empty());
}

TEST_F(ResourcesTest, MalformedMaterialIsLoggedAndNull) {
    // reason is a piece of the expected log message, so each failure has to name the key or entry
    // at fault and not just report a malformed file.
    struct Case {
        const char* text;
        const char* reason;
    };
    // 1e300 is valid JSON but far beyond the largest float, about 3.4e38. Colours take three or
    // four numbers, so two and five both fail. The texture path may not climb out of the roots
    // even though it is not opened here.
    const std::vector<Case> cases = {
        {R"({ "shader": "Sky", )", "parse error"},
        {"", "parse error"},
        {R"([ "Sky" ])", "top level"},
        {R"({ "colors": {} })", "\"shader\""},
        {R"({ "shader": "" })", "\"shader\""},
        {R"({ "shader": 7 })", "\"shader\""},
        {R"({ "shader": "Sky", "colors": [1, 1, 1] })", "\"colors\""},
        {R"({ "shader": "Sky", "colors": { "top": [1, 1] } })", "colour \"top\""},
        {R"({ "shader": "Sky", "colors": { "top": [1, 1, 1, 1, 1] } })", "colour \"top\""},
        {R"({ "shader": "Sky", "colors": { "top": [1, "1", 1] } })", "colour \"top\""},
        {R"({ "shader": "Sky", "floats": { "exposure": "high" } })", "float \"exposure\""},
        {R"({ "shader": "Sky", "floats": { "exposure": 1e300 } })", "float \"exposure\""},
        {R"({ "shader": "Sky", "texture": 3 })", "\"texture\""},
        {R"({ "shader": "Sky", "texture": "../../secret" })", "texture path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write(Generated() / "Skybox/Day.material.json", c.text);
        // The file is rewritten under the same name for each case, so each needs a Resources that
        // has not seen it yet.
        Resources resources = MakeResources();
        Engine::Log::Capture log;
        EXPECT_EQ(resources.LoadMaterial("Skybox/Day"), nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "malformed material"));
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.reason));
    }
}

// Members are initialised in the order they are declared, so runtime has to stay first: the two
// references are taken from it. The asset roots are empty because templates need no files.
class TemplateTest : public ::testing::Test {
protected:
    Engine::Runtime runtime{Engine::RuntimeOptions{.seed = 42, .assetRoots = {}}};
    Resources& resources = runtime.GetResources();
    Engine::Scene& scene = runtime.GetScene();
};

TEST_F(TemplateTest, InstantiateBuildsUnderTheGivenParent) {
    resources.RegisterTemplate("UI/AnswerButton_Image", [this](Engine::GameObject* parent) -> Engine::GameObject& {
        return scene.CreateObject("AnswerButton", parent);
    });
    Engine::GameObject& panel = scene.CreateObject("Panel");

    Engine::GameObject* child = resources.Instantiate("UI/AnswerButton_Image", &panel);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetParent(), &panel);
    EXPECT_EQ(panel.FindChild("AnswerButton"), child);

    // Without a parent the object becomes a root, and each call builds a new one.
    Engine::GameObject* root = resources.Instantiate("UI/AnswerButton_Image", nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_NE(root, child);
}

TEST_F(TemplateTest, FactoryThatIgnoresTheParentStillYieldsAChild) {
    // This factory creates its object at the root, so Instantiate itself has to move it under the
    // panel.
    resources.RegisterTemplate("UI/Careless", [this](Engine::GameObject*) -> Engine::GameObject& {
        return scene.CreateObject("Careless");
    });
    Engine::GameObject& panel = scene.CreateObject("Panel");
    Engine::GameObject* made = resources.Instantiate("UI/Careless", &panel);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetParent(), &panel);
}

TEST_F(TemplateTest, UnknownTemplateIsLoggedAndNull) {
    Engine::Log::Capture log;
    EXPECT_EQ(resources.Instantiate("UI/Nothing", nullptr), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no template at \"UI/Nothing\""));
}

TEST_F(TemplateTest, SecondRegistrationReplacesTheFirstWithAWarning) {
    resources.RegisterTemplate("UI/Card", [this](Engine::GameObject* parent) -> Engine::GameObject& {
        return scene.CreateObject("Old", parent);
    });
    // Starts after the first registration, so the warning can only come from the second.
    Engine::Log::Capture log;
    resources.RegisterTemplate("UI/Card", [this](Engine::GameObject* parent) -> Engine::GameObject& {
        return scene.CreateObject("New", parent);
    });
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "registered again"));
    // Checked for null first, as the next line reads the name of what it gets.
    ASSERT_NE(resources.Instantiate("UI/Card", nullptr), nullptr);
    EXPECT_EQ(resources.Instantiate("UI/Card", nullptr)->GetName(), "New");
}

TEST_F(TemplateTest, FactoryMayReplaceItsOwnRegistration) {
    resources.RegisterTemplate("UI/Once", [this](Engine::GameObject* parent) -> Engine::GameObject& {
        // Destroying the running factory here would be a use after free.
        resources.RegisterTemplate("UI/Once", [this](Engine::GameObject* p) -> Engine::GameObject& {
            // The inner function holds its own copy of the fixture pointer, so it still works once
            // the outer one is gone.
            return scene.CreateObject("Second", p);
        });
        return scene.CreateObject("First", parent);
    });
    // The outer factory replaces its registration halfway through and must still finish with
    // "First"; the second call then reaches the replacement.
    EXPECT_EQ(resources.Instantiate("UI/Once", nullptr)->GetName(), "First");
    EXPECT_EQ(resources.Instantiate("UI/Once", nullptr)->GetName(), "Second");
}

} // namespace
