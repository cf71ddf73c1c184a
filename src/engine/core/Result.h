// What an operation that can fail gives back: its value, or the reason it failed in words worth
// a line in the log. Expected failures travel as these values, so nothing throws across the
// frame loop and every caller gets something it can work with.
//
//   Engine::Result<Material> material = ParseMaterial(path, text);
//   if (!material.IsOk()) {
//       Engine::Log::Warning(material.Error());
//   }
//
//   Engine::Result<void> written = Write(file);   // a status: ok, or why not
//   return Engine::Result<void>::Failure("could not write " + file);
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace Engine {

namespace detail {
// A failure always says something, so that it can never be taken for success.
inline std::string ReasonOrDefault(std::string reason) {
    return reason.empty() ? std::string("failed") : std::move(reason);
}
} // namespace detail

template <typename T>
class [[nodiscard]] Result {
public:
    // A value converts on its own, so `return value;` is the ok path.
    Result(T value) : value(std::move(value)) {}

    static Result Ok(T value) { return Result(std::move(value)); }
    static Result Failure(std::string reason) {
        Result result;
        result.error = detail::ReasonOrDefault(std::move(reason));
        return result;
    }

    bool IsOk() const { return value.has_value(); }
    explicit operator bool() const { return IsOk(); }

    // Only when IsOk().
    T& Value() & { return *value; }
    const T& Value() const& { return *value; }
    T&& Value() && { return std::move(*value); }

    // Empty when ok.
    const std::string& Error() const { return error; }

private:
    Result() = default;

    std::optional<T> value;
    std::string error;
};

// A status: ok (also when default-built), or why not.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;

    static Result Ok() { return {}; }
    static Result Failure(std::string reason) {
        Result result;
        result.error = detail::ReasonOrDefault(std::move(reason));
        return result;
    }

    bool IsOk() const { return error.empty(); }
    explicit operator bool() const { return IsOk(); }

    // Empty when ok.
    const std::string& Error() const { return error; }

private:
    std::string error;
};

} // namespace Engine
