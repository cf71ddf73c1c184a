/*
 * Judges a remote-config document by the game's own key table and value check, and builds the help
 * text that goes with it. ReadDocument turns a path into at most MaxDocumentBytes of text, and
 * CheckDocument parses that text and collects the problems. For a key that is present, CheckType
 * first converts the value to the type of the built-in default, and only a converted value goes on
 * to the shared Common::FBConfigCheck::Check. HasErrors then tells whether a problem in the list
 * is an error. Nothing here keeps state between calls.
 */
#include "ConfigCheck.h"

#include "game/Common/Consts.h"
#include "game/Common/FBConfigCheck.h"
#include "sdk/remoteconfig/RemoteConfig.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>

namespace ConfigCheck {
namespace {

using Json = nlohmann::json;

// The value as the game will read it, against the type of the key's built-in default, in the
// game's own words (the fetch refuses a value of another JSON type; a text is converted when
// read): a number or a boolean may come as text the game converts (a warning: the type says
// otherwise), but text it cannot convert, or a value of another type, makes the game fall back
// to the default (an error).
struct TypeCheck {
    // When this is set, `read` was never assigned, so callers must look here before using it. It
    // is never set together with `warning`.
    std::optional<std::string> error;
    std::optional<std::string> warning;
    // The value converted as the game converts it, for the shared check.
    Common::FBConfigCheck::Value read;
};

// The alternative held by `fallback` picks the branch: bool, then 32-bit integer, and whatever is
// left counts as a string. Conversion goes one way only: text may stand for a boolean or a number,
// but a bare 12 under a string key is an error.
TypeCheck CheckType(const Sdk::RemoteConfig::DefaultValue& fallback, const Json& value) {
    TypeCheck check;
    if (std::holds_alternative<bool>(fallback)) {
        std::optional<bool> flag = value.is_boolean() ? std::optional<bool>(value.get<bool>()) : std::nullopt;
        if (value.is_string()) {
            flag = Sdk::RemoteConfig::ParseBool(value.get<std::string>());
            if (flag) {
                check.warning = "given as text " + value.dump() + "; the game reads it, but the key is true or false";
            }
        }
        if (!flag) {
            check.error = "must be true or false, not " + value.dump();
            return check;
        }
        check.read = *flag;
        return check;
    }
    if (std::holds_alternative<std::int32_t>(fallback)) {
        std::optional<std::int64_t> number;
        // True for signed and unsigned integers but not for floats, so 5 passes while 5.0 is
        // refused as not a whole number.
        if (value.is_number_integer()) {
            // An unsigned value above INT64_MAX would not survive the conversion to int64_t:
            // 9223372036854775808 would come out negative. It is left empty instead and ends in
            // the error below.
            number = value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t{INT64_MAX}
                         ? std::nullopt
                         : std::optional<std::int64_t>(value.get<std::int64_t>());
        } else if (value.is_string()) {
            number = Sdk::RemoteConfig::ParseLong(value.get<std::string>());
            if (number) {
                check.warning = "given as text " + value.dump() + "; the game reads it, but the key is a whole number";
            }
        }
        if (!number) {
            check.error = "must be a whole number, not " + value.dump();
            return check;
        }
        check.read = *number;
        return check;
    }
    if (!value.is_string()) {
        check.error = "must be a string, not " + value.dump();
        return check;
    }
    check.read = value.get<std::string>();
    return check;
}

} // namespace

std::vector<Problem> CheckDocument(std::string_view text) {
    std::vector<Problem> problems;
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test catches. Empty text takes the same path.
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
    // Problems follow the order of the key table, with unknown keys after them. An empty object {}
    // therefore gives one warning for each key in the table and no error.
    for (const Sdk::RemoteConfig::DefaultEntry& entry : defaults) {
        const auto found = document.find(entry.key);
        if (found == document.end()) {
            problems.push_back({entry.key, "missing; the game answers its built-in default", Severity::Warning});
            continue;
        }
        // What the game does with an error, said with each.
        constexpr std::string_view ErrorOutcome = "; the game logs it and uses its built-in default";
        const TypeCheck type = CheckType(entry.value, *found);
        if (type.error) {
            problems.push_back({entry.key, *type.error + std::string(ErrorOutcome), Severity::Error});
            // Without a converted value there is nothing for the shared check to judge.
            continue;
        }
        if (auto finding = Common::FBConfigCheck::Check(entry.key, type.read)) {
            // An error from the shared check drops the type warning, since the value is not used
            // anyway. With a milder finding both are listed, the type warning first.
            if (finding->severity == Severity::Error) {
                finding->message += ErrorOutcome;
            } else if (type.warning) {
                problems.push_back({entry.key, *type.warning, Severity::Warning});
            }
            problems.push_back({entry.key, finding->message, finding->severity});
        } else if (type.warning) {
            problems.push_back({entry.key, *type.warning, Severity::Warning});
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
    // Reached only by a value outside the enumerators, which is then named as the gravest kind.
    return "error";
}

// False for an empty list, and for one holding only warnings and notes.
bool HasErrors(const std::vector<Problem>& problems) {
    return std::any_of(problems.begin(), problems.end(),
                       [](const Problem& problem) { return problem.severity == Severity::Error; });
}

Engine::Result<std::string> ReadDocument(const std::string& path) {
    // Looked at before it is opened: opening a pipe nobody writes to waits for ever.
    std::error_code error;
    // status() follows symbolic links, so a link to a regular file is accepted.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) {
        return Engine::Result<std::string>::Failure("not a readable file");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return Engine::Result<std::string>::Failure("not a readable file");
    }
    // The one extra byte tells a full-sized document from one too large: 262144 bytes read back as
    // 262144 and pass, while any longer file reads back as 262145 and is refused without reading
    // the rest.
    std::string text(MaxDocumentBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case here, so
    // only badbit counts as a failure.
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
    {"--help", "", "print the help (usage and exit statuses) and exit"},
};

constexpr Engine::HelpText::Row ExitStatuses[] = {
    {"0", "", "usable (warnings and notes may be listed)"},
    {"1", "", "errors found"},
    {"2", "", "the file cannot be read, the report cannot be written, or the arguments are not one FILE"},
};

} // namespace

// The rows have static storage, so the returned span stays valid for the whole run.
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
