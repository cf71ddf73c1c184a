// The language rule of the environment, the compiled catalogues as the game reads them, and the
// lookup with its values.
#include "engine/i18n/I18n.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Engine::I18n::Language;

long Count(const Engine::Log::Capture& log, const std::string& text) {
    // The entries are kept in a local so that both iterators come from the same vector. Entries
    // are counted, not occurrences: a text found twice in one entry counts once.
    const std::vector<Engine::LogEntry> entries = log.Entries();
    return std::count_if(entries.begin(), entries.end(),
                         [&](const Engine::LogEntry& entry) { return entry.text.find(text) != std::string::npos; });
}

struct EnvironmentCase {
    const char* what;
    // A name missing from the map is an unset variable; one with an empty value is set but empty.
    // The cases tell the two apart in their input and expect the same outcome.
    std::map<std::string, std::string> variables;
    Language expected;
};

TEST(LanguageRuleTest, TheEnvironmentChoosesAsDesktopProgramsDo) {
    // LANGUAGE is tried first, entry by entry, then the first non-empty one of LC_ALL, LC_MESSAGES
    // and LANG decides alone. So "fr:en" skips fr and gives English, while LC_ALL=C gives Japanese
    // without looking at LANG. Japanese is also the result when nothing known is found.
    const std::vector<EnvironmentCase> cases = {
        {"nothing set", {}, Language::Japanese},
        {"English locale", {{"LANG", "en_US.UTF-8"}}, Language::English},
        {"bare language", {{"LANG", "en"}}, Language::English},
        {"Japanese locale", {{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
        {"C with a codeset", {{"LANG", "C.UTF-8"}}, Language::Japanese},
        {"POSIX", {{"LANG", "POSIX"}}, Language::Japanese},
        {"a language the game lacks", {{"LANG", "fr_FR.UTF-8"}}, Language::Japanese},
        {"modifier", {{"LANG", "en_IE@euro"}}, Language::English},
        {"LANGUAGE lists English after one it lacks", {{"LANGUAGE", "fr:en"}, {"LANG", "fr_FR.UTF-8"}}, Language::English},
        {"LANGUAGE's first known wins", {{"LANGUAGE", "ja:en"}, {"LANG", "en_US.UTF-8"}}, Language::Japanese},
        {"LANGUAGE over a C locale", {{"LANGUAGE", "en_GB"}, {"LANG", "C.UTF-8"}}, Language::English},
        {"LANGUAGE with nothing known falls through", {{"LANGUAGE", "de:fr"}, {"LANG", "en_US.UTF-8"}}, Language::English},
        {"empty LANGUAGE", {{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}}, Language::English},
        {"empty list entries", {{"LANGUAGE", "::en:"}}, Language::English},
        {"LC_ALL over LANG, even C", {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, Language::Japanese},
        {"LC_ALL over LC_MESSAGES", {{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, Language::English},
        {"LC_MESSAGES over LANG", {{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
        {"an empty LC_ALL is unset", {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, Language::English},
        {"upper case", {{"LANG", "EN_US.UTF-8"}}, Language::English},
        {"a longer name is not English", {{"LANG", "eng"}}, Language::Japanese},
    };
    for (const EnvironmentCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Stands in for getenv, null for an unset name included, so the test never changes the
        // real environment. The returned pointers stay valid because the cases outlive the call.
        const Language chosen = Engine::I18n::FromEnvironment([&](const char* name) -> const char* {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(chosen, c.expected);
    }
}

TEST(LanguageRuleTest, CodesAreJaAndEnOnly) {
    EXPECT_EQ(Engine::I18n::ParseCode("ja"), Language::Japanese);
    EXPECT_EQ(Engine::I18n::ParseCode("EN"), Language::English);
    // Only the letter case is forgiven: a region, a space or a full language name makes the code
    // unknown.
    for (const char* bad : {"", "jp", "en_US", "english", " en"}) {
        EXPECT_FALSE(Engine::I18n::ParseCode(bad).has_value()) << bad;
    }
    EXPECT_EQ(Engine::I18n::CodeOf(Language::Japanese), "ja");
    EXPECT_EQ(Engine::I18n::CodeOf(Language::English), "en");
}

// A .mo file of the given pairs, in either byte order, as msgfmt lays it out (no hash table).
std::string MoBytes(const std::vector<std::pair<std::string, std::string>>& pairs, bool bigEndian = false) {
    std::string out;
    // Appends one 32-bit word to the header and tables. 28 comes out as 1c 00 00 00 in
    // little-endian order and as 00 00 00 1c in big-endian.
    const auto word = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 24 - 8 * i : 8 * i;
            out += static_cast<char>((value >> shift) & 0xffU);
        }
    };
    // The header is seven words, 28 bytes, and each table takes 8 bytes per string, a length and
    // an offset. With one pair the tables start at 28 and 36 and the strings at 44.
    const auto count = static_cast<std::uint32_t>(pairs.size());
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + 8 * count;
    std::uint32_t strings = translations + 8 * count;
    // The magic number is written in the chosen byte order too, which is how a reader tells the
    // two orders apart.
    word(0x950412deU);
    word(0);
    word(count);
    word(originals);
    word(translations);
    // The last two header words are the size and the offset of the hash table, both zero as there
    // is none.
    word(0);
    word(0);
    std::string blob;
    std::vector<std::uint32_t> table;
    // All originals go before all translations, so the two tables come out one after the other.
    // The blob keeps growing across both passes, which keeps the offsets of the second side right.
    for (int side = 0; side < 2; ++side) {
        for (const auto& pair : pairs) {
            const std::string& text = side == 0 ? pair.first : pair.second;
            // The length leaves out the terminating zero, which is still stored after the text.
            word(static_cast<std::uint32_t>(text.size()));
            word(strings + static_cast<std::uint32_t>(blob.size()));
            blob += text;
            blob += '\0';
        }
    }
    return out + blob;
}

TEST(CatalogueTest, ReadsEitherByteOrderAndLeavesOutTheHeader) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"}, {"スタート", "START"}, {"未訳", ""}};
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Engine::I18n::Catalogue catalogue;
        ASSERT_EQ(Engine::I18n::ParseMo(MoBytes(pairs, bigEndian), catalogue), std::nullopt);
        // Of the three pairs only one is kept: the empty original is the header, and an empty
        // translation counts as no translation.
        EXPECT_EQ(catalogue.entries.size(), 1u);
        EXPECT_EQ(catalogue.entries.at("スタート"), "START");
    }
}

TEST(CatalogueTest, BrokenFilesAreRefusedWithTheReason) {
    // This file is 55 bytes long: 44 of header and tables, then 7 for the original and 4 for
    // "Yes", each with its zero.
    const std::string good = MoBytes({{"はい", "Yes"}});
    std::string badMagic = good;
    badMagic[0] = 'x';
    std::string hugeCount = good;
    // Bytes 8 to 11 hold the count. With the lower two set it reads 65535 instead of 1, and the
    // tables would need far more than the file has.
    hugeCount[8] = '\xff';
    hugeCount[9] = '\xff';
    std::string pastTheEnd = good;
    // The translation's offset, far beyond the file.
    pastTheEnd[28 + 8 + 4 + 3] = '\x7f';
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"too short", good.substr(0, 12)},
        {"bad magic", badMagic},
        {"table past the end", hugeCount},
        {"string past the end", pastTheEnd},
        {"cut in the strings", good.substr(0, good.size() - 3)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        Engine::I18n::Catalogue catalogue;
        // A refused file must leave the catalogue untouched, so this entry has to be the only one
        // afterwards.
        catalogue.entries["kept"] = "as it was";
        EXPECT_TRUE(Engine::I18n::ParseMo(bytes, catalogue).has_value());
        EXPECT_EQ(catalogue.entries.size(), 1u);
    }
}

class LookupTest : public testing::Test {
protected:
    // The catalogue and the language are shared by the whole process. Only the catalogue is set up
    // here, so a test that depends on the language sets it itself.
    LookupTest() {
        Engine::I18n::Catalogue catalogue;
        catalogue.entries["スタート"] = "START";
        catalogue.entries["{0}件のうち{1}件"] = "{1} of {0}";
        Engine::I18n::InstallCatalogue(Language::English, catalogue);
    }
    // Puts back Japanese and an empty English catalogue, so that later tests don't inherit this
    // one.
    ~LookupTest() override {
        Engine::I18n::SetLanguage(Language::Japanese);
        Engine::I18n::InstallCatalogue(Language::English, {});
    }
};

TEST_F(LookupTest, JapaneseIsTheSourceAndEnglishTheCatalogue) {
    Engine::I18n::SetLanguage(Language::Japanese);
    EXPECT_EQ(Engine::I18n::Tr("スタート"), "スタート");
    // Numbers and strings can be mixed as values; each is put in as text by its index.
    EXPECT_EQ(Engine::I18n::Tr("{0}件のうち{1}件", 5, std::string("2")), "5件のうち2件");
    Engine::I18n::SetLanguage(Language::English);
    EXPECT_EQ(Engine::I18n::Tr("スタート"), "START");
    // The translation puts the values where its grammar wants them.
    EXPECT_EQ(Engine::I18n::Tr("{0}件のうち{1}件", 5, "2"), "2 of 5");
}

TEST_F(LookupTest, AMissingTextShowsInJapaneseAndIsLoggedOnce) {
    Engine::I18n::SetLanguage(Language::English);
    Engine::Log::Capture log;
    EXPECT_EQ(Engine::I18n::Tr("未訳の文"), "未訳の文");
    EXPECT_EQ(Engine::I18n::Tr("未訳の文"), "未訳の文");
    // Two lookups, one entry: a missing text is remembered after its first report.
    EXPECT_EQ(Count(log, "no en text for \"未訳の文\""), 1);

    // With no catalogue at all its loading has said so once; the texts do not say it again.
    Engine::I18n::InstallCatalogue(Language::English, {});
    // Drops the earlier report, so the check below sees only what the next lookup logs.
    log.Clear();
    EXPECT_EQ(Engine::I18n::Tr("スタート"), "スタート");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(LookupTest, PlaceholdersTheValuesDoNotFillStayAsTheyAre) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{0}", "a"}, {"{1}", "{1}"}, {"{x}", "{x}"}, {"{", "{"}, {"{0", "{0"}, {"{}", "{}"}, {"{0}{0}", "aa"},
        {"<size=100>{0}</size>", "<size=100>a</size>"},
    };
    for (const auto& [pattern, expected] : cases) {
        // There is one value, so only index 0 can be filled. {1} is out of range, and braces
        // without a number or a closing brace are plain text; {0} may be used more than once.
        EXPECT_EQ(Engine::I18n::detail::Format(pattern, {"a"}), expected) << pattern;
    }
}

TEST_F(LookupTest, TheGenerationMovesOnlyWhenTheLanguageChanges) {
    Engine::I18n::SetLanguage(Language::Japanese);
    const unsigned before = Engine::I18n::GetGeneration();
    // Setting the language already in use must not count as a change.
    Engine::I18n::SetLanguage(Language::Japanese);
    EXPECT_EQ(Engine::I18n::GetGeneration(), before);
    Engine::I18n::SetLanguage(Language::English);
    EXPECT_NE(Engine::I18n::GetGeneration(), before);
}

// The catalogue the build compiles from po/en.po, as the game loads it.
TEST(BuiltCatalogueTest, TheEnglishCatalogueLoads) {
    // The macro has to be a string literal, as it is joined to the path at compile time. Without
    // the catalogue the lookups below mean nothing, hence ASSERT.
    ASSERT_TRUE(Engine::I18n::LoadCatalogue(Language::English, ODDCARD_GENERATED_ASSETS "/Locale/en.mo"));
    Engine::I18n::SetLanguage(Language::English);
    EXPECT_EQ(Engine::I18n::Tr("スタート"), "START");
    // The size tags pass through the lookup as ordinary text; only {0} is replaced.
    EXPECT_EQ(Engine::I18n::Tr("{0}<size=100>才</size>", 42), "42<size=100> years old</size>");
    Engine::I18n::SetLanguage(Language::Japanese);

    Engine::Log::Capture log;
    EXPECT_FALSE(Engine::I18n::LoadCatalogue(Language::English, ODDCARD_GENERATED_ASSETS "/Locale/none.mo"));
    EXPECT_EQ(Count(log, "cannot read the en catalogue"), 1);
    // Empties the shared catalogue again, so that other tests in the process don't see the built
    // texts.
    Engine::I18n::InstallCatalogue(Language::English, {});
}

// A file in the catalogue's place is read no further than a catalogue can be (a 2 GiB one with a
// good header took 8 s and 4 GB), and a pipe or a folder is not opened at all.
TEST(BuiltCatalogueTest, OnlyAPlainFileOfACataloguesSizeIsRead) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("oddcard-mo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "folder.mo");
    // A valid header with no strings, then far more bytes than any catalogue has; sparse, so
    // the test writes almost nothing.
    const std::string header = MoBytes({}, false);
    {
        // The stream is a temporary, closed at the end of this statement, so the header is on disk
        // before the file is resized.
        std::ofstream(dir / "huge.mo", std::ios::binary) << header;
    }
    // The ULL suffix matters: 2 * 1024 * 1024 * 1024 is 2^31, one more than a 32-bit int can hold.
    std::filesystem::resize_file(dir / "huge.mo", 2ULL * 1024 * 1024 * 1024);
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
    // rather than fail it.
    ASSERT_EQ(::mkfifo((dir / "pipe.mo").c_str(), 0600), 0);
    struct Case {
        const char* file;
        const char* complaint;
    };
    const Case cases[] = {
        {"huge.mo", "is larger than the 4 MiB a catalogue may have"},
        {"pipe.mo", "cannot read the en catalogue"},
        {"folder.mo", "cannot read the en catalogue"},
    };
    for (const Case& c : cases) {
        Engine::Log::Capture log;
        EXPECT_FALSE(Engine::I18n::LoadCatalogue(Language::English, (dir / c.file).string())) << c.file;
        // Each refusal is logged exactly once, and the oversized file gets a message of its own.
        EXPECT_EQ(Count(log, c.complaint), 1) << c.file;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
