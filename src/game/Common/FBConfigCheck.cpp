#include "game/Common/FBConfigCheck.h"

#include "game/Common/Consts.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/Velmo/AdManager.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>
#include <map>
#include <utility>

namespace Common {
namespace {

bool IsDigits(std::string_view text, std::size_t count) {
    return text.size() == count && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

using Finding = FBConfigCheck::Finding;
using Severity = FBConfigCheck::Severity;
using Value = FBConfigCheck::Value;

// An error unless said otherwise.
Finding Error(std::string message) { return {std::move(message), Severity::Error}; }

// Each check answers what is wrong with a value of the right type, or nothing.
using FormCheck = std::function<std::optional<Finding>(const Value& value)>;

const std::string& Text(const Value& value) { return std::get<std::string>(value); }
std::int64_t Number(const Value& value) { return std::get<std::int64_t>(value); }

FormCheck MediationUnit() {
    return [](const Value& value) -> std::optional<Finding> {
        const auto text = Text(value);
        const bool ok = text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
                            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                        });
        if (ok) {
            return std::nullopt;
        }
        return Error("must be a mediation ad unit id: 16 lowercase hexadecimal digits");
    };
}

FormCheck DirectAppId() {
    return [](const Value& value) -> std::optional<Finding> {
        if (IsDigits(Text(value), 8)) {
            return std::nullopt;
        }
        return Error("must be the direct network's app id: 8 decimal digits");
    };
}

FormCheck DirectSlot() {
    return [](const Value& value) -> std::optional<Finding> {
        if (IsDigits(Text(value), 6)) {
            return std::nullopt;
        }
        return Error("must be a direct-network slot id: 6 decimal digits");
    };
}

// Split as the game splits a list (at every comma, spaces and empty entries kept), so each
// entry is what the game would ask the network for.
FormCheck DirectSlotList() {
    return [](const Value& value) -> std::optional<Finding> {
        for (const std::string& id : Velmo::AdManager::GetAdIds(Text(value))) {
            if (!IsDigits(id, 6)) {
                return Error("must be direct-network slot ids of 6 decimal digits separated by \",\" (no spaces); \"" +
                             id + "\" is not one");
            }
        }
        return std::nullopt;
    };
}

FormCheck Percentage() {
    return [](const Value& value) -> std::optional<Finding> {
        const auto percent = Number(value);
        if (percent >= 0 && percent <= 100) {
            return std::nullopt;
        }
        return Error("must be a percentage from 0 to 100, not " + std::to_string(percent));
    };
}

// The game compares versions as whole numbers weighing each part by 100, so a part above 99
// would read as a later version than it is; the build's own version has one to four parts.
FormCheck Version() {
    return [](const Value& value) -> std::optional<Finding> {
        const auto text = Text(value);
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
        return Error("must be a version: one to four whole numbers from 0 to 99 separated by \".\", such as \"0.9.0\"");
    };
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

FormCheck WebAddress() {
    return [](const Value& value) -> std::optional<Finding> {
        if (FBConfigCheck::IsWebAddress(Text(value))) {
            return std::nullopt;
        }
        if (!StartsWithNoCase(Text(value), "https://") && !StartsWithNoCase(Text(value), "http://")) {
            return Error("must be a web page address starting with https:// or http://");
        }
        return Error("must be a web page address with a host and no spaces");
    };
}

FormCheck ActionCode() {
    return [](const Value& value) -> std::optional<Finding> {
        const auto text = Text(value);
        const bool ok = text.size() == 16 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
                            return std::isalnum(c) || c == '_' || c == '~';
                        });
        if (ok) {
            return std::nullopt;
        }
        return Error("must be a points-reward action code: 16 letters, digits, \"_\" or \"~\"");
    };
}

// An empty mediation unit is how the operator switches the interstitials or the launch advert off.
FormCheck MediationUnitOrOff(std::string_view emptyMeans) {
    return [emptyMeans = std::string(emptyMeans), unit = MediationUnit()](const Value& value) -> std::optional<Finding> {
        if (Text(value).empty()) {
            return Finding{"empty: " + emptyMeans, Severity::Note};
        }
        return unit(value);
    };
}

// Seconds a direct rectangle stays before it is renewed. The game reads any whole number, but
// at 0 or less every hide, however soon after the show, asks the network for a new advert.
FormCheck RefreshSeconds() {
    return [](const Value& value) -> std::optional<Finding> {
        const auto seconds = Number(value);
        if (seconds > 0) {
            return std::nullopt;
        }
        return Finding{"is " + std::to_string(seconds) +
                           " seconds: the rectangle is renewed every time it is taken off the screen, however briefly "
                           "it was shown; give the seconds it should stay (the built-in value is 15)",
                       Severity::Warning};
    };
}

// A run of no stages has no result to show: no rate, no brain age, and the between-stage screen
// would call every stage the last.
FormCheck StagesPerRun() {
    return [](const Value& value) -> std::optional<Finding> {
        if (Number(value) >= 1) {
            return std::nullopt;
        }
        return Error("must be at least 1 stage, not " + std::to_string(Number(value)));
    };
}

// Keys whose value has a form beyond its type; the others need only the type of their default.
const std::map<std::string, FormCheck, std::less<>>& Forms() {
    static const std::map<std::string, FormCheck, std::less<>> forms = {
        {FBConfigKey::TotalStage, StagesPerRun()},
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

} // namespace

std::optional<FBConfigCheck::Finding> FBConfigCheck::Check(std::string_view key, const Value& value) {
    const auto& table = Consts::FBConfigParameter;
    const auto entry = std::find_if(table.begin(), table.end(), [key](const auto& candidate) { return candidate.key == key; });
    // The defaults' alternatives (bool, 32-bit integer, text) come in the order of Value's: a
    // value read as another type than its default's is a slip of the reader, not a value to check.
    if (entry == table.end() || entry->value.index() != value.index()) {
        return std::nullopt;
    }
    // Every integer the game keeps (stage numbers, counts, seconds, rates) is 32 bits wide.
    if (const auto* number = std::get_if<std::int64_t>(&value);
        number && (*number < std::numeric_limits<std::int32_t>::min() || *number > std::numeric_limits<std::int32_t>::max())) {
        return Error("must be a whole number that fits 32 bits, not " + std::to_string(*number));
    }
    const auto form = Forms().find(key);
    return form == Forms().end() ? std::nullopt : form->second(value);
}

bool FBConfigCheck::IsWebAddress(std::string_view address) {
    std::string_view rest;
    if (StartsWithNoCase(address, "https://")) {
        rest = address.substr(8);
    } else if (StartsWithNoCase(address, "http://")) {
        rest = address.substr(7);
    } else {
        return false;
    }
    const std::size_t hostEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, hostEnd);
    // "http://", "http:///path" and "http://user@" name no host.
    const std::size_t at = authority.rfind('@');
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (host.empty() || host.front() == ':') {
        return false;
    }
    return std::none_of(address.begin(), address.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || c == '\\';
    });
}

} // namespace Common
