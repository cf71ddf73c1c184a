// What a remote value must be for the game to use it, beyond the type of its key's default: the
// forms of the advert unit and slot ids, the app id, percentages, versions, the policy page
// address and the points-reward action code, whole numbers that fit 32 bits, and a run of at
// least one stage.
//
// Implements: one check of a value as read (after the text a document or the store holds has
// been converted to the type of the key's default), used by the game when it reads a value
// (FBConfigUtility: an error makes it log and answer the built-in default) and by the operator's
// checker (tools/configcheck: an error makes the document "not usable"), so both say and do the
// same thing.
// Does not: convert texts (the remote configuration service does) or know the document's JSON
// types (the service refuses a value of the wrong type at the fetch, the checker says so).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Common {

class FBConfigCheck {
public:
    FBConfigCheck() = delete;

    // Only an error makes a value unusable; a warning is a value the game uses but that may not
    // do what the operator means; a note says what a valid value does.
    enum class Severity { Error, Warning, Note };

    struct Finding {
        std::string message;
        Severity severity = Severity::Error;
    };

    // A value as the game reads it: through GetValueBool, GetValueLong or GetValueString.
    using Value = std::variant<bool, std::int64_t, std::string>;

    // What is wrong with `value` for `key`, or nothing. Keys without a form of their own (and
    // keys the game does not know) have nothing to say beyond their type.
    static std::optional<Finding> Check(std::string_view key, const Value& value);

    // An address the information button may hand to the browser: http or https (in any letter
    // case) with a host, and nothing in it that is not part of an address (white space, control
    // characters, a backslash that browsers read as a slash).
    static bool IsWebAddress(std::string_view address);
};

} // namespace Common
