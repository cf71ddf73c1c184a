#include "engine/json/Json.h"

#include <algorithm>
#include <string>

namespace Engine::Json {
namespace {

template <typename JsonT>
std::string DumpCompact(const JsonT& value) {
    // Replacing bad UTF-8 keeps a string from outside (a settings value, a config text) from
    // turning a save into an exception.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// How deep arrays and objects nest, outside strings; stops counting past `limit`.
int NestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size() && deepest <= limit; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

template <typename JsonT>
Result<JsonT> ParseText(std::string_view text) {
    // A document nested thousands deep (a damaged save, a hostile server) would be built, copied
    // and freed by recursion deep enough to overflow the stack; nothing the game reads nests
    // past a few levels.
    if (NestingDepth(text, MaxNesting) > MaxNesting) {
        return Result<JsonT>::Failure("nested deeper than " + std::to_string(MaxNesting) + " levels");
    }
    try {
        return JsonT::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& failure) {
        return Result<JsonT>::Failure(failure.what());
    }
}

} // namespace

std::string Dump(const nlohmann::json& value) { return DumpCompact(value); }
std::string Dump(const nlohmann::ordered_json& value) { return DumpCompact(value); }

Result<nlohmann::json> Parse(std::string_view text) {
    return ParseText<nlohmann::json>(text);
}

Result<nlohmann::ordered_json> ParseOrdered(std::string_view text) {
    return ParseText<nlohmann::ordered_json>(text);
}

} // namespace Engine::Json
