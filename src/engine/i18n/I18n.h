// The player's language: which one the game speaks, and every text a player reads in it.
//
// How to write a text a player reads (the one form, everywhere in src/game and src/app):
//
//     label->text = Engine::I18n::Tr("スタート");
//     label->text = Engine::I18n::Tr("報酬まであと {0} 秒", secondsLeft);
//
// The argument is the Japanese text exactly as the Japanese game shows it; it is also the key of
// the English catalogue, po/en.po (msgid: the Japanese, msgstr: the English). `{0}`, `{1}`...
// take the values after it (strings or integers), in either language, so a translation may put
// them where its grammar wants them. A new text needs its English in po/en.po: the language test
// plays every screen in English and fails on any Japanese left on one.
// Labels made by the screens' layout helpers (App::AddLabel, AddButton, AddPopupPanel) take the
// Japanese as it is, translate it themselves and show a new language at once:
//
//     AddLabel(page, "Title", "あそびかた", position, size, 96.0f);
//
// A presenter that sets a fixed text on a label that stays on screen can do the same with
//     label->SetSourceText("{0}<size=100>才</size>", {std::to_string(age)});
// (Engine::UI::Label); a text set with Tr shows a new language the next time it is set.
// Log lines, event names, saved values and --help are not translated.
//
// Implements: the language rule of the environment, the compiled catalogues (.mo files, built
// from po/ at build time) read by the game itself, the lookup with its `{N}` values.
// Does not: plural forms, contexts, languages other than Japanese and English.
// Needs: nothing but the catalogue files; no locale has to be installed.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Engine::I18n {

// Japanese is the game's own: the source of every text, and what it speaks when it cannot tell.
enum class Language { Japanese, English };

// "ja", "en": what --lang and the kept setting hold.
std::string_view CodeOf(Language language);
// "ja" or "en" (any case); anything else is no language.
std::optional<Language> ParseCode(std::string_view code);
// The language of a locale name as the environment holds it ("en_US.UTF-8", "ja_JP", "en"):
// none for "C", "POSIX", an empty name, or a language the game does not have.
std::optional<Language> LanguageOfLocale(std::string_view locale);
// The desktop's rule: the first language the game has in LANGUAGE (a colon-separated list,
// "fr:en" gives English), else the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty, if its language is one the game has; else Japanese. `getEnv` answers null for unset.
Language FromEnvironment(const std::function<const char*(const char*)>& getEnv);

// A compiled catalogue: the translation of each source text.
struct Catalogue {
    std::map<std::string, std::string, std::less<>> entries;
};
// Reads the bytes of a .mo file (either byte order). An error text when they are not one: a
// bad magic number, a table or string outside the file. The header entry (empty source) and
// empty translations are left out.
std::optional<std::string> ParseMo(std::string_view bytes, Catalogue& out);
// The game's own catalogues are a few KiB; the largest one it reads, so that a file put in
// their place costs neither the start-up's time nor its memory.
inline constexpr std::size_t MaxCatalogueBytes = 4 * 1024 * 1024;
// Reads and installs the catalogue of `language` from a .mo file; false, logged, when it cannot
// (not a plain file, larger than MaxCatalogueBytes, broken): the texts of that language then
// stay Japanese.
bool LoadCatalogue(Language language, const std::string& moFile);
void InstallCatalogue(Language language, Catalogue catalogue);

Language GetLanguage();
// Texts looked up from now on are in `language`. Labels already showing a text are shown again
// by Engine::UI::Label::RetranslateAll.
void SetLanguage(Language language);
// Changes each time the language is set to another one.
unsigned GetGeneration();

namespace detail {
std::string Lookup(std::string_view japanese);
std::string Format(std::string_view pattern, const std::vector<std::string>& values);
inline std::string ToText(std::string_view value) { return std::string(value); }
inline std::string ToText(const char* value) { return value ? std::string(value) : std::string(); }
inline std::string ToText(const std::string& value) { return value; }
template <typename T>
    requires std::is_integral_v<T>
std::string ToText(T value) {
    return std::to_string(value);
}
} // namespace detail

// `japanese` in the player's language, its `{0}`, `{1}`... replaced by the values in order. A
// text with no translation in the catalogue shows as the Japanese it is (logged once); with no
// catalogue for the language, every text does (its loading said so).
template <typename... Values>
std::string Tr(std::string_view japanese, const Values&... values) {
    if constexpr (sizeof...(Values) == 0) {
        return detail::Lookup(japanese);
    } else {
        return detail::Format(detail::Lookup(japanese), {detail::ToText(values)...});
    }
}

} // namespace Engine::I18n
