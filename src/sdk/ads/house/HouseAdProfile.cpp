/*
 * Turns a JSON profile into a HouseAdProfile, either from text in memory or from a file on disk.
 * The file path goes through LoadHouseAdProfile, which opens, checks and reads a bounded amount,
 * then hands the text to ParseHouseAdProfile. That parser sends each top-level member to a small
 * reader that checks the value and writes it into a local profile. The first failure ends the
 * work, and its message travels up through Result, gaining the file path on the way.
 */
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

// Indexed like AdFormat: the parser stores the match at position i in formats[i], and Of() reads
// by enum value, so both orders must stay the same.
constexpr std::array<const char*, AdFormatCount> FormatNames = {"banner", "rectangle", "interstitial", "rewarded",
                                                                "appOpen"};

using Status = Engine::Result<void>;

Status ReadSeconds(const nlohmann::json& value, const std::string& where, float& out) {
    // The type test comes first because get<double>() throws on a value that is not a number.
    if (!value.is_number() || value.get<double>() < 0.0 || value.get<double>() > 3600.0) {
        return Status::Failure(where + " must be a number of seconds from 0 to 3600");
    }
    out = value.get<float>();
    return Status::Ok();
}

Status ReadCode(const nlohmann::json& value, const std::string& where, std::optional<int>& out) {
    // A number written with a fraction, such as 204.0, is not an integer to the JSON library and
    // is refused.
    const std::optional<int> code = value.is_number_integer() ? Engine::Json::As<int>(value) : std::nullopt;
    if (!code) {
        return Status::Failure(where + " must be a whole error code");
    }
    out = code;
    return Status::Ok();
}

// Writes into out member by member, so a failure can leave earlier members set; the caller
// discards the whole profile then.
Status ReadFormat(const nlohmann::json& object, const std::string& name, FormatProfile& out) {
    if (!object.is_object()) {
        return Status::Failure(name + " must be an object");
    }
    for (const auto& [key, value] : object.items()) {
        const std::string where = name + "." + key;
        if (key == "fillRate") {
            if (!value.is_number() || value.get<double>() < 0.0 || value.get<double>() > 1.0) {
                return Status::Failure(where + " must be a number from 0 to 1");
            }
            out.fillRate = value.get<double>();
        } else if (key == "mediationError") {
            if (Status read = ReadCode(value, where, out.mediationError); !read.IsOk()) {
                return read;
            }
        } else if (key == "directError") {
            if (Status read = ReadCode(value, where, out.directError); !read.IsOk()) {
                return read;
            }
        } else {
            return Status::Failure("unknown member " + where);
        }
    }
    return Status::Ok();
}

} // namespace

Engine::Result<HouseAdProfile> ParseHouseAdProfile(std::string_view json) {
    using Parsed = Engine::Result<HouseAdProfile>;
    const Engine::Result<nlohmann::json> parsed = Engine::Json::Parse(json);
    if (!parsed.IsOk()) {
        return Parsed::Failure("not JSON: " + parsed.Error());
    }
    const nlohmann::json* document = &parsed.Value();
    if (!document->is_object()) {
        return Parsed::Failure("the profile must be a JSON object");
    }
    HouseAdProfile profile;
    for (const auto& [key, value] : document->items()) {
        // Starts as a failure that a matching key overwrites, so a key no branch knows is reported
        // without a separate check.
        Status read = Status::Failure("unknown member " + key);
        if (key == "latency") {
            read = ReadSeconds(value, key, profile.latencySeconds);
        } else if (key == "rewardCountdown") {
            read = ReadSeconds(value, key, profile.rewardCountdownSeconds);
        } else {
            for (std::size_t i = 0; i < AdFormatCount; ++i) {
                if (key == FormatNames[i]) {
                    read = ReadFormat(value, key, profile.formats[i]);
                }
            }
        }
        if (!read.IsOk()) {
            return Parsed::Failure(read.Error());
        }
    }
    return profile;
}

Engine::Result<HouseAdProfile> LoadHouseAdProfile(const std::string& path) {
    using Loaded = Engine::Result<HouseAdProfile>;
    const std::string shown = Engine::Log::Escaped(path);
    // Without blocking: a pipe nobody writes to would otherwise hold the start for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return Loaded::Failure("cannot read the ad profile " + shown + ": " + std::strerror(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // Asks the open descriptor rather than the path, so the file checked is the one read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return Loaded::Failure("cannot read the ad profile " + shown +
                               (S_ISDIR(info.st_mode) ? ": it is a folder" : ": it is not a regular file"));
    }
    // One byte past the limit tells a file that grew while it was read from one at the limit.
    std::string text(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), MaxProfileBytes) + 1, '\0');
    std::size_t filled = 0;
    // One read may return less than asked, so it repeats until end of file or a full buffer; an
    // interrupted call adds 0 and is tried again.
    while (filled < text.size()) {
        const ssize_t count = ::read(fd, text.data() + filled, text.size() - filled);
        if (count == 0) {
            break;
        }
        if (count < 0 && errno != EINTR) {
            return Loaded::Failure("cannot read the ad profile " + shown + ": " + std::strerror(errno));
        }
        filled += count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    // A file of exactly 1048576 bytes leaves the extra byte unfilled and passes; one byte more
    // fills it and is refused.
    if (filled > MaxProfileBytes) {
        return Loaded::Failure("the ad profile " + shown + " is larger than " +
                               std::to_string(MaxProfileBytes / (1024 * 1024)) + " MiB; a profile is a few lines");
    }
    // Cuts off the unused zero bytes, which would otherwise reach the parser as text.
    text.resize(filled);
    Loaded profile = ParseHouseAdProfile(text);
    if (!profile.IsOk()) {
        return Loaded::Failure(shown + ": " + profile.Error());
    }
    return profile;
}

} // namespace Sdk::Ads::House
