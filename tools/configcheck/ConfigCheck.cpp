#include "ConfigCheck.h"

#include "game/Common/Consts.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/Velmo/AdManager.h"
#include "sdk/remoteconfig/RemoteConfig.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace ConfigCheck {
namespace {

using Common::FBConfigKey;
using Json = nlohmann::json;

bool IsDigits(std::string_view text, std::size_t count) {
    return text.size() == count && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// What a check has to say about a value of the right type: an error unless it says otherwise.
struct Finding {
    Finding(std::string text, Severity level = Severity::Error) : message(std::move(text)), severity(level) {}
    Finding(const char* text) : message(text) {}
    std::string message;
    Severity severity = Severity::Error;
};

// Each check answers what is wrong with a value of the right type, or nothing.
using FormCheck = std::function<std::optional<Finding>(const Json& value)>;

FormCheck MediationUnit() {
    return [](const Json& value) -> std::optional<Finding> {
        const auto text = value.get<std::string>();
        const bool ok = text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
                            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                        });
        if (ok) {
            return std::nullopt;
        }
        return "must be a mediation ad unit id: 16 lowercase hexadecimal digits";
    };
}

FormCheck DirectAppId() {
    return [](const Json& value) -> std::optional<Finding> {
        if (IsDigits(value.get<std::string>(), 8)) {
            return std::nullopt;
        }
        return "must be the direct network's app id: 8 decimal digits";
    };
}

FormCheck DirectSlot() {
    return [](const Json& value) -> std::optional<Finding> {
        if (IsDigits(value.get<std::string>(), 6)) {
            return std::nullopt;
        }
        return "must be a direct-network slot id: 6 decimal digits";
    };
}

// Split as the game splits a list (at every comma, spaces and empty entries kept), so each
// entry is what the game would ask the network for.
FormCheck DirectSlotList() {
    return [](const Json& value) -> std::optional<Finding> {
        for (const std::string& id : Common::Velmo::AdManager::GetAdIds(value.get<std::string>())) {
            if (!IsDigits(id, 6)) {
                return "must be direct-network slot ids of 6 decimal digits separated by \",\" (no spaces); \"" + id +
                       "\" is not one";
            }
        }
        return std::nullopt;
    };
}

FormCheck Percentage() {
    return [](const Json& value) -> std::optional<Finding> {
        const auto percent = value.get<std::int64_t>();
        if (percent >= 0 && percent <= 100) {
            return std::nullopt;
        }
        return "must be a percentage from 0 to 100, not " + std::to_string(percent);
    };
}

// The game compares versions as whole numbers weighing each part by 100, so a part above 99
// would read as a later version than it is; the build's own version has one to four parts.
FormCheck Version() {
    return [](const Json& value) -> std::optional<Finding> {
        const auto text = value.get<std::string>();
        int parts = 0;
        bool ok = true;
        std::size_t start = 0;
        for (std::size_t end = 0; ok && end <= text.size(); ++end) {
            if (end < text.size() && text[end] != '.') {
                ok = std::isdigit(static_cast<unsigned char>(text[end])) != 0 && end - start < 2;
                continue;
            }
            ok = end > start;
            ++parts;
            start = end + 1;
        }
        if (ok && parts <= 4) {
            return std::nullopt;
        }
        return "must be a version: one to four whole numbers from 0 to 99 separated by \".\", such as \"0.9.0\"";
    };
}

FormCheck WebAddress() {
    return [](const Json& value) -> std::optional<Finding> {
        const auto text = value.get<std::string>();
        std::string_view rest = text;
        if (rest.starts_with("https://")) {
            rest.remove_prefix(8);
        } else if (rest.starts_with("http://")) {
            rest.remove_prefix(7);
        } else {
            return "must be a web page address starting with https:// or http://";
        }
        const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
        const bool hasSpace = std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) || std::iscntrl(c); });
        if (host.empty() || hasSpace) {
            return "must be a web page address with a host and no spaces";
        }
        return std::nullopt;
    };
}

FormCheck ActionCode() {
    return [](const Json& value) -> std::optional<Finding> {
        const auto text = value.get<std::string>();
        const bool ok = text.size() == 16 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
                            return std::isalnum(c) || c == '_' || c == '~';
                        });
        if (ok) {
            return std::nullopt;
        }
        return "must be a points-reward action code: 16 letters, digits, \"_\" or \"~\"";
    };
}

// An empty mediation unit is how the operator switches the interstitials or the launch advert off.
FormCheck MediationUnitOrOff(std::string_view emptyMeans) {
    return [emptyMeans = std::string(emptyMeans), unit = MediationUnit()](const Json& value) -> std::optional<Finding> {
        if (value.get<std::string>().empty()) {
            return Finding{"empty: " + emptyMeans, Severity::Note};
        }
        return unit(value);
    };
}

// Seconds a direct rectangle stays before it is renewed. The game reads any whole number, but
// at 0 or less every hide, however soon after the show, asks the network for a new advert.
FormCheck RefreshSeconds() {
    return [](const Json& value) -> std::optional<Finding> {
        const auto seconds = value.get<std::int64_t>();
        if (seconds > 0) {
            return std::nullopt;
        }
        return Finding{"is " + std::to_string(seconds) +
                           " seconds: the rectangle is renewed every time it is taken off the screen, however briefly "
                           "it was shown; give the seconds it should stay (the built-in value is 15)",
                       Severity::Warning};
    };
}

// Keys whose value has a form beyond its type; the others need only the type of their default.
const std::map<std::string, FormCheck, std::less<>>& Forms() {
    static const std::map<std::string, FormCheck, std::less<>> forms = {
        {FBConfigKey::MaxBannerId, MediationUnit()},
        {FBConfigKey::MaxRectangleId, MediationUnit()},
        {FBConfigKey::MaxPopupRectangleId, MediationUnit()},
        {FBConfigKey::MaxInterstitialId, MediationUnitOrOff("no interstitials are shown, on either network")},
        {FBConfigKey::MaxMovieId, MediationUnit()},
        {FBConfigKey::MaxAppOpen, MediationUnitOrOff("no launch advert; start-up goes straight on")},
        {FBConfigKey::MaxBannerRate, Percentage()},
        {FBConfigKey::MaxRectangleRate, Percentage()},
        {FBConfigKey::MaxMovieAdRate, Percentage()},
        {FBConfigKey::MaxInterstitialRate, Percentage()},
        {FBConfigKey::FiveAppId, DirectAppId()},
        {FBConfigKey::FiveRectangleRefreshTime, RefreshSeconds()},
        {FBConfigKey::FiveBannerAd, DirectSlot()},
        {FBConfigKey::FiveMovieAd, DirectSlot()},
        {FBConfigKey::FiveRectangleAd, DirectSlotList()},
        {FBConfigKey::FiveInterstitialAd, DirectSlotList()},
        {FBConfigKey::CamouflageVersion, Version()},
        {FBConfigKey::UpdateVersion, Version()},
        {FBConfigKey::InfoUrl, WebAddress()},
        {FBConfigKey::RakutenActionCode, ActionCode()},
    };
    return forms;
}

// The value as the game will read it, against the type of the key's built-in default: a
// number or a boolean may come as text the game converts (a warning: the type says otherwise),
// but text it cannot convert, or a value of another type, makes the game fall back to the
// default (an error).
struct TypeCheck {
    std::optional<std::string> error;
    std::optional<std::string> warning;
    // The value converted as the game converts it, for the form checks.
    Json read;
};

TypeCheck CheckType(const Sdk::RemoteConfig::DefaultValue& fallback, const Json& value) {
    TypeCheck check;
    check.read = value;
    if (std::holds_alternative<bool>(fallback)) {
        if (value.is_string()) {
            if (const auto parsed = Sdk::RemoteConfig::ParseBool(value.get<std::string>())) {
                check.warning = "given as text " + value.dump() + "; the game reads it, but the key is true or false";
                check.read = *parsed;
                return check;
            }
        }
        if (!value.is_boolean()) {
            check.error = "must be true or false, not " + value.dump();
        }
        return check;
    }
    if (std::holds_alternative<std::int32_t>(fallback)) {
        std::optional<std::int64_t> number;
        if (value.is_number_integer()) {
            number = value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t{INT64_MAX}
                         ? std::nullopt
                         : std::optional<std::int64_t>(value.get<std::int64_t>());
        } else if (value.is_string()) {
            number = Sdk::RemoteConfig::ParseLong(value.get<std::string>());
            if (number) {
                check.warning = "given as text " + value.dump() + "; the game reads it, but the key is a whole number";
            }
        }
        if (!number || *number < std::numeric_limits<std::int32_t>::min() || *number > std::numeric_limits<std::int32_t>::max()) {
            check.warning.reset();
            check.error = "must be a whole number that fits 32 bits, not " + value.dump();
            return check;
        }
        check.read = *number;
        return check;
    }
    if (!value.is_string()) {
        check.error = "must be a string, not " + value.dump();
    }
    return check;
}

} // namespace

std::vector<Problem> CheckDocument(std::string_view text) {
    std::vector<Problem> problems;
    Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        problems.push_back({"", "the document is not JSON", Severity::Error});
        return problems;
    }
    if (!document.is_object()) {
        problems.push_back({"", "the document must be a JSON object of keys and values", Severity::Error});
        return problems;
    }
    const Sdk::RemoteConfig::Defaults& defaults = Common::Consts::FBConfigParameter;
    for (const Sdk::RemoteConfig::DefaultEntry& entry : defaults) {
        const auto found = document.find(entry.key);
        if (found == document.end()) {
            problems.push_back({entry.key, "missing; the game answers its built-in default", Severity::Warning});
            continue;
        }
        const TypeCheck type = CheckType(entry.value, *found);
        if (type.error) {
            problems.push_back({entry.key, *type.error, Severity::Error});
            continue;
        }
        if (type.warning) {
            problems.push_back({entry.key, *type.warning, Severity::Warning});
        }
        if (const auto form = Forms().find(entry.key); form != Forms().end()) {
            if (auto finding = form->second(type.read)) {
                problems.push_back({entry.key, finding->message, finding->severity});
            }
        }
    }
    for (const auto& [key, value] : document.items()) {
        const bool known = std::any_of(defaults.begin(), defaults.end(), [&](const auto& entry) { return entry.key == key; });
        if (!known) {
            problems.push_back({key, "not a key the game reads; it is ignored", Severity::Warning});
        }
    }
    return problems;
}

std::string_view SeverityName(Severity severity) {
    switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note: return "note";
    }
    return "error";
}

bool HasErrors(const std::vector<Problem>& problems) {
    return std::any_of(problems.begin(), problems.end(),
                       [](const Problem& problem) { return problem.severity == Severity::Error; });
}

Engine::Result<std::string> ReadDocument(const std::string& path) {
    // Looked at before it is opened: opening a pipe nobody writes to waits for ever.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) {
        return Engine::Result<std::string>::Failure("not a readable file");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return Engine::Result<std::string>::Failure("not a readable file");
    }
    std::string text(MaxDocumentBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad()) {
        return Engine::Result<std::string>::Failure("a read error");
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > MaxDocumentBytes) {
        return Engine::Result<std::string>::Failure("larger than the 256 KiB the game takes");
    }
    return text;
}

namespace {

constexpr Engine::HelpText::Row Flags[] = {
    {"--help", "", "show this text and exit"},
};

constexpr Engine::HelpText::Row ExitStatuses[] = {
    {"0", "", "usable (warnings and notes may be listed)"},
    {"1", "", "errors found"},
    {"2", "", "the file cannot be read, or the arguments are not one FILE"},
};

} // namespace

std::span<const Engine::HelpText::Row> FlagHelps() {
    return Flags;
}

std::span<const Engine::HelpText::Row> ExitStatusHelps() {
    return ExitStatuses;
}

std::string UsageText() {
    return "Usage: oddcard-configcheck FILE\n"
           "Checks a remote-config document (JSON) against the keys the game reads: their types\n"
           "and the forms of the advert ids, rates, versions and addresses.\n\n" +
           Engine::HelpText::Rows(Flags) + "\nExit status:\n" + Engine::HelpText::Rows(ExitStatuses);
}

} // namespace ConfigCheck
