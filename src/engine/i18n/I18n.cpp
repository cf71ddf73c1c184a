#include "engine/i18n/I18n.h"

#include "engine/log/Log.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Engine::I18n {
namespace {

// The catalogues are read by the game itself rather than through libintl's gettext(): glibc
// translates only when the process runs in an installed locale other than C, and a fresh
// desktop often has en_US.UTF-8 not generated (or only C.UTF-8), which would leave an English
// player with Japanese. Reading the .mo answers the same texts whatever locales exist, needs
// no setlocale() that would also change how numbers are printed, and switches at run time.
struct State {
    Language language = Language::Japanese;
    unsigned generation = 0;
    std::map<Language, Catalogue> catalogues;
    // Source texts already reported missing, so a label drawn every frame logs once.
    Log::Once missing;
};

State& GetState() {
    static State state;
    return state;
}

std::string Lower(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

constexpr std::uint32_t MoMagic = 0x950412deU;
constexpr std::uint32_t MoMagicSwapped = 0xde120495U;

std::uint32_t ReadWord(std::string_view bytes, std::size_t offset, bool swapped) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    if (swapped) {
        value = ((value & 0xffU) << 24) | ((value & 0xff00U) << 8) | ((value >> 8) & 0xff00U) | (value >> 24);
    }
    return value;
}

// The string a (length, offset) pair of a table points at; none when it lies outside the file.
std::optional<std::string_view> StringAt(std::string_view bytes, std::size_t pairOffset, bool swapped) {
    if (pairOffset > bytes.size() || bytes.size() - pairOffset < 8) {
        return std::nullopt;
    }
    const std::uint64_t length = ReadWord(bytes, pairOffset, swapped);
    const std::uint64_t offset = ReadWord(bytes, pairOffset + 4, swapped);
    if (offset > bytes.size() || length > bytes.size() - offset) {
        return std::nullopt;
    }
    return bytes.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

} // namespace

std::string_view CodeOf(Language language) { return language == Language::English ? "en" : "ja"; }

std::optional<Language> ParseCode(std::string_view code) {
    const std::string lowered = Lower(code);
    if (lowered == "ja") {
        return Language::Japanese;
    }
    if (lowered == "en") {
        return Language::English;
    }
    return std::nullopt;
}

std::optional<Language> LanguageOfLocale(std::string_view locale) {
    // "en_US.UTF-8@euro": the language is what comes before the territory, codeset or modifier.
    const std::size_t end = locale.find_first_of("_.@");
    return ParseCode(locale.substr(0, end));
}

Language FromEnvironment(const std::function<const char*(const char*)>& getEnv) {
    if (const char* list = getEnv("LANGUAGE"); list && *list) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            if (const std::optional<Language> language = LanguageOfLocale(rest.substr(0, colon))) {
                return *language;
            }
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    // The first one set decides, as it does for every program: LC_ALL=C with LANG=en_US is C.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = getEnv(name); value && *value) {
            return LanguageOfLocale(value).value_or(Language::Japanese);
        }
    }
    return Language::Japanese;
}

std::optional<std::string> ParseMo(std::string_view bytes, Catalogue& out) {
    if (bytes.size() < 20) {
        return "too short for a catalogue (" + std::to_string(bytes.size()) + " bytes)";
    }
    const std::uint32_t magic = ReadWord(bytes, 0, false);
    if (magic != MoMagic && magic != MoMagicSwapped) {
        return "not a compiled catalogue (bad magic number)";
    }
    const bool swapped = magic == MoMagicSwapped;
    const std::uint64_t count = ReadWord(bytes, 8, swapped);
    const std::uint64_t originals = ReadWord(bytes, 12, swapped);
    const std::uint64_t translations = ReadWord(bytes, 16, swapped);
    for (const std::uint64_t table : {originals, translations}) {
        if (table > bytes.size() || count > (bytes.size() - table) / 8) {
            return "its string table runs past the end of the file";
        }
    }
    Catalogue catalogue;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto source = StringAt(bytes, static_cast<std::size_t>(originals + i * 8), swapped);
        const auto translation = StringAt(bytes, static_cast<std::size_t>(translations + i * 8), swapped);
        if (!source || !translation) {
            return "string " + std::to_string(i) + " lies outside the file";
        }
        if (!source->empty() && !translation->empty()) {
            catalogue.entries.emplace(std::string(*source), std::string(*translation));
        }
    }
    out = std::move(catalogue);
    return std::nullopt;
}

bool LoadCatalogue(Language language, const std::string& moFile) {
    const std::string shown = Log::Escaped(moFile);
    const auto refuse = [&](const std::string& why) {
        Log::Warning("the " + std::string(CodeOf(language)) + " catalogue " + shown + " " + why +
                     "; its texts show in Japanese");
        return false;
    };
    // Looked at before it is opened: a pipe in its place would hold the start-up for ever.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(moFile, error);
    std::ifstream file;
    if (!error && std::filesystem::is_regular_file(status)) {
        file.open(moFile, std::ios::binary);
    }
    if (!file.is_open()) {
        Log::Warning("cannot read the " + std::string(CodeOf(language)) + " catalogue " + shown +
                     "; its texts show in Japanese");
        return false;
    }
    // At most one byte past the limit: enough to tell a catalogue too large from one at it,
    // without reading (or holding) the rest.
    std::string bytes(MaxCatalogueBytes + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file.bad()) {
        return refuse("could not be read");
    }
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    if (bytes.size() > MaxCatalogueBytes) {
        return refuse("is larger than the " + std::to_string(MaxCatalogueBytes / (1024 * 1024)) +
                      " MiB a catalogue may have");
    }
    Catalogue catalogue;
    if (const std::optional<std::string> problem = ParseMo(bytes, catalogue)) {
        return refuse("is broken: " + *problem);
    }
    InstallCatalogue(language, std::move(catalogue));
    return true;
}

void InstallCatalogue(Language language, Catalogue catalogue) {
    GetState().catalogues[language] = std::move(catalogue);
    GetState().missing.ForgetAll();
}

Language GetLanguage() { return GetState().language; }

void SetLanguage(Language language) {
    State& state = GetState();
    if (state.language != language) {
        state.language = language;
        ++state.generation;
    }
}

unsigned GetGeneration() { return GetState().generation; }

namespace detail {

std::string Lookup(std::string_view japanese) {
    State& state = GetState();
    if (state.language == Language::Japanese || japanese.empty()) {
        return std::string(japanese);
    }
    const auto catalogue = state.catalogues.find(state.language);
    if (catalogue == state.catalogues.end() || catalogue->second.entries.empty()) {
        // No catalogue at all was said once when it failed to load; every text is Japanese.
        return std::string(japanese);
    }
    if (const auto found = catalogue->second.entries.find(japanese); found != catalogue->second.entries.end()) {
        return found->second;
    }
    if (!state.missing.IsSaid(japanese)) {
        state.missing.Warning(japanese, "no " + std::string(CodeOf(state.language)) + " text for \"" +
                                            std::string(japanese) + "\"; it shows in Japanese");
    }
    return std::string(japanese);
}

std::string Format(std::string_view pattern, const std::vector<std::string>& values) {
    std::string out;
    out.reserve(pattern.size());
    std::size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == '{') {
            const std::size_t close = pattern.find('}', i + 1);
            const std::string_view digits =
                close == std::string_view::npos ? std::string_view() : pattern.substr(i + 1, close - i - 1);
            if (!digits.empty() && digits.size() <= 2 &&
                std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                const std::size_t index = static_cast<std::size_t>(std::stoi(std::string(digits)));
                if (index < values.size()) {
                    out += values[index];
                    i = close + 1;
                    continue;
                }
            }
        }
        out += pattern[i];
        ++i;
    }
    return out;
}

} // namespace detail
} // namespace Engine::I18n
