/*
 * Converts defaults to text and text back to integers or booleans. Both parsers trim first and
 * then need the whole remaining text to match, so a partly readable value gives nothing instead of
 * a guess. Nothing is logged here, so a caller has to report a refused value itself.
 */
#include "sdk/remoteconfig/RemoteConfig.h"

#include <cctype>
#include <charconv>

namespace Sdk::RemoteConfig {

namespace {

// The result is a view into the caller's characters and lives no longer than they do; text of
// white space alone comes back empty.
std::string_view TrimSpace(std::string_view text) {
    // isspace is undefined for a negative char, hence the cast for bytes above 127.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Only `text` is folded, so `lowerWord` must already be in lower case or it cannot match.
bool EqualsIgnoringCase(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lowerWord[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string_view DependencyStatusName(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

// An integer default of 1 becomes "1", which ParseBool reads as true, but a true default becomes
// "true", which ParseLong refuses.
std::string ToText(const DefaultValue& value) {
    struct Visitor {
        std::string operator()(bool flag) const { return flag ? "true" : "false"; }
        std::string operator()(std::int32_t number) const { return std::to_string(number); }
        std::string operator()(const std::string& text) const { return text; }
    };
    return std::visit(Visitor{}, value);
}

std::optional<std::int64_t> ParseLong(std::string_view text) {
    text = TrimSpace(text);
    // from_chars takes a minus but not a plus; a plus in front of digits is still a number.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        // "+7" becomes "7", while "+-7" keeps its plus and is refused below instead of being read
        // as -7.
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12abc" parses 12 without an error
    // and only the `end` test refuses it; 9223372036854775808 sets `error`.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> ParseBool(std::string_view text) {
    text = TrimSpace(text);
    if (text == "1" || EqualsIgnoringCase(text, "true")) {
        return true;
    }
    if (text == "0" || EqualsIgnoringCase(text, "false")) {
        return false;
    }
    // Other numbers, such as "2" or "01", and empty text are not booleans.
    return std::nullopt;
}

} // namespace Sdk::RemoteConfig
