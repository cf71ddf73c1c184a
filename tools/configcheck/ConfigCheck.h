// The remote-config document checked the way the game will read it, for the operator who edits
// the server's template: every key the game knows, with the type of its built-in default and the
// form its value must have (advert unit and slot ids, the app id, percentages, versions, the
// policy page address, the points-reward action code).
//
// Implements: one pass over a JSON document that lists each problem with its key; keys the game
// does not know and keys the document leaves out are warnings (the game ignores the first and
// answers the built-in default for the second).
// Does not: fetch anything or change the document.
// Needs: the game's key table (Common::Consts::FBConfigParameter) and nlohmann-json.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ConfigCheck {

struct Problem {
    // Empty for the document as a whole.
    std::string key;
    std::string message;
    // Warnings do not make the document unusable.
    bool isWarning = false;
};

std::vector<Problem> CheckDocument(std::string_view json);

// True when a problem is not a warning.
bool HasErrors(const std::vector<Problem>& problems);

} // namespace ConfigCheck
