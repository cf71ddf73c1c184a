#include "game/Common/Velmo/PrefsUtility.h"

#include "engine/log/Log.h"

namespace Common::Velmo {
namespace {

// Enough of a damaged text to recognise it in the log without flooding it.
constexpr std::size_t MaxLoggedTextLength = 200;

} // namespace

bool PrefsUtility::GetBool(std::string_view key, bool defaultValue) {
    // The default doubles as the fallback, so an absent key (and a mistyped one) reads as it.
    return Store().GetInt(key, defaultValue ? 1 : 0) == 1;
}

void PrefsUtility::SetBool(std::string_view key, bool value) { Store().SetInt(key, value ? 1 : 0); }

std::optional<std::string> PrefsUtility::ReadText(std::string_view key, std::string_view kind) {
    const std::optional<Engine::SettingsValue> stored = Store().GetValue(key);
    if (!stored) {
        return std::nullopt;
    }
    if (const std::string* text = std::get_if<std::string>(&*stored)) {
        return *text;
    }
    Engine::Log::Warning("Saved " + std::string(kind) + " \"" + std::string(key) +
                         "\" holds a number, not a text; it reads as empty");
    return std::nullopt;
}

void PrefsUtility::ReportUnreadable(std::string_view key, std::string_view kind, std::string_view text,
                                    std::string_view reason) {
    std::string shown(text.substr(0, MaxLoggedTextLength));
    if (text.size() > MaxLoggedTextLength) {
        shown += "...";
    }
    Engine::Log::Warning("Saved " + std::string(kind) + " \"" + std::string(key) + "\" cannot be read (" +
                         std::string(reason) + "); it reads as empty and is left as stored: " + shown);
}

} // namespace Common::Velmo
