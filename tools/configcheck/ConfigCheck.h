// The remote-config document checked the way the game will read it, for the operator who edits
// the server's template: every key the game knows, with the type of its built-in default and the
// form its value must have (advert unit and slot ids, the app id, percentages, versions, the
// policy page address, the points-reward action code).
//
// Implements: one pass over a JSON document that lists each problem with its key; keys the game
// does not know and keys the document leaves out are warnings (the game ignores the first and
// answers the built-in default for the second), and so are values the game reads but that do
// something the operator may not mean (a rectangle renewed on every hide). Values that switch
// a feature off are notes.
// Does not: fetch anything or change the document.
// Needs: the game's key table (Common::Consts::FBConfigParameter), the game's own check of a
// value (Common::FBConfigCheck, so the checker's errors are exactly the values the game refuses)
// and nlohmann-json.
#pragma once

#include "engine/core/HelpText.h"
#include "engine/core/Result.h"
#include "game/Common/FBConfigCheck.h"

#include <string>
#include <string_view>
#include <vector>

namespace ConfigCheck {

// Only errors make the document unusable (the game logs each and uses the key's built-in
// default); a note says what a valid value does.
using Severity = Common::FBConfigCheck::Severity;

struct Problem {
    // Empty for the document as a whole.
    std::string key;
    std::string message;
    Severity severity = Severity::Error;
};

// "error", "warning" or "note".
std::string_view SeverityName(Severity severity);

std::vector<Problem> CheckDocument(std::string_view json);

// The largest document the game takes from its server; the checker reads no more than that.
inline constexpr std::size_t MaxDocumentBytes = 256 * 1024;
// The bytes of the document at `path`, or why it is not one the checker can read: not a plain
// file (a folder, a pipe, a device, which could block or never end), unreadable, or larger than
// the game takes.
Engine::Result<std::string> ReadDocument(const std::string& path);

// True when a problem is an error.
bool HasErrors(const std::vector<Problem>& problems);

// What --help prints, from rows the manual page is made from too.
std::span<const Engine::HelpText::Row> FlagHelps();
std::span<const Engine::HelpText::Row> ExitStatusHelps();
std::string UsageText();

} // namespace ConfigCheck
