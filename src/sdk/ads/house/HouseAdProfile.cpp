#include "sdk/ads/house/HouseAdProfile.h"

#include "engine/json/Json.h"
#include "engine/log/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Sdk::Ads::House {

namespace {

constexpr std::array<const char*, AdFormatCount> FormatNames = {"banner", "rectangle", "interstitial", "rewarded",
                                                                "appOpen"};

bool Fail(std::string* error, const std::string& reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

bool ReadSeconds(const nlohmann::json& value, const std::string& where, float& out, std::string* error) {
    if (!value.is_number() || value.get<double>() < 0.0 || value.get<double>() > 3600.0) {
        return Fail(error, where + " must be a number of seconds from 0 to 3600");
    }
    out = value.get<float>();
    return true;
}

bool ReadCode(const nlohmann::json& value, const std::string& where, std::optional<int>& out, std::string* error) {
    const std::optional<int> code = value.is_number_integer() ? Engine::Json::As<int>(value) : std::nullopt;
    if (!code) {
        return Fail(error, where + " must be a whole error code");
    }
    out = code;
    return true;
}

bool ReadFormat(const nlohmann::json& object, const std::string& name, FormatProfile& out, std::string* error) {
    if (!object.is_object()) {
        return Fail(error, name + " must be an object");
    }
    for (const auto& [key, value] : object.items()) {
        const std::string where = name + "." + key;
        if (key == "fillRate") {
            if (!value.is_number() || value.get<double>() < 0.0 || value.get<double>() > 1.0) {
                return Fail(error, where + " must be a number from 0 to 1");
            }
            out.fillRate = value.get<double>();
        } else if (key == "mediationError") {
            if (!ReadCode(value, where, out.mediationError, error)) {
                return false;
            }
        } else if (key == "directError") {
            if (!ReadCode(value, where, out.directError, error)) {
                return false;
            }
        } else {
            return Fail(error, "unknown member " + where);
        }
    }
    return true;
}

} // namespace

std::optional<HouseAdProfile> ParseHouseAdProfile(std::string_view json, std::string* error) {
    const Engine::Result<nlohmann::json> parsed = Engine::Json::Parse(json);
    if (!parsed.IsOk()) {
        Fail(error, "not JSON: " + parsed.Error());
        return std::nullopt;
    }
    const nlohmann::json* document = &parsed.Value();
    if (!document->is_object()) {
        Fail(error, "the profile must be a JSON object");
        return std::nullopt;
    }
    HouseAdProfile profile;
    for (const auto& [key, value] : document->items()) {
        bool ok = true;
        if (key == "latency") {
            ok = ReadSeconds(value, key, profile.latencySeconds, error);
        } else if (key == "rewardCountdown") {
            ok = ReadSeconds(value, key, profile.rewardCountdownSeconds, error);
        } else {
            ok = false;
            bool known = false;
            for (std::size_t i = 0; i < AdFormatCount; ++i) {
                if (key == FormatNames[i]) {
                    known = true;
                    ok = ReadFormat(value, key, profile.formats[i], error);
                }
            }
            if (!known) {
                Fail(error, "unknown member " + key);
            }
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    return profile;
}

std::optional<HouseAdProfile> LoadHouseAdProfile(const std::string& path, std::string* error) {
    const std::string shown = Engine::Log::Escaped(path);
    // Without blocking: a pipe nobody writes to would otherwise hold the start for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        Fail(error, "cannot read the ad profile " + shown + ": " + std::strerror(errno));
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Fail(error, "cannot read the ad profile " + shown +
                        (S_ISDIR(info.st_mode) ? ": it is a folder" : ": it is not a regular file"));
        return std::nullopt;
    }
    // One byte past the limit tells a file that grew while it was read from one at the limit.
    std::string text(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), MaxProfileBytes) + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t count = ::read(fd, text.data() + filled, text.size() - filled);
        if (count == 0) {
            break;
        }
        if (count < 0 && errno != EINTR) {
            Fail(error, "cannot read the ad profile " + shown + ": " + std::strerror(errno));
            return std::nullopt;
        }
        filled += count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    if (filled > MaxProfileBytes) {
        Fail(error, "the ad profile " + shown + " is larger than " + std::to_string(MaxProfileBytes / (1024 * 1024)) +
                        " MiB; a profile is a few lines");
        return std::nullopt;
    }
    text.resize(filled);
    std::string reason;
    auto profile = ParseHouseAdProfile(text, &reason);
    if (!profile) {
        Fail(error, shown + ": " + reason);
    }
    return profile;
}

} // namespace Sdk::Ads::House
