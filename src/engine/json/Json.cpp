#include "engine/json/Json.h"

namespace Engine::Json {
namespace {

template <typename JsonT>
std::string DumpCompact(const JsonT& value) {
    // Replacing bad UTF-8 keeps a string from outside (a settings value, a config text) from
    // turning a save into an exception.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <typename JsonT>
std::optional<JsonT> ParseText(std::string_view text, std::string* error) {
    try {
        return JsonT::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& failure) {
        if (error != nullptr) {
            *error = failure.what();
        }
        return std::nullopt;
    }
}

} // namespace

std::string Dump(const nlohmann::json& value) { return DumpCompact(value); }
std::string Dump(const nlohmann::ordered_json& value) { return DumpCompact(value); }

std::optional<nlohmann::json> Parse(std::string_view text, std::string* error) {
    return ParseText<nlohmann::json>(text, error);
}

std::optional<nlohmann::ordered_json> ParseOrdered(std::string_view text, std::string* error) {
    return ParseText<nlohmann::ordered_json>(text, error);
}

} // namespace Engine::Json
