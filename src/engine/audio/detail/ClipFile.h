// Reads how long a sound file plays from its header, without decoding it.
#pragma once

#include <optional>
#include <string>

namespace Engine::detail {

struct ClipLength {
    // Seconds; empty when the file cannot be read.
    std::optional<float> seconds;
    // Why not, for the log.
    std::string problem;
};

// By the extension (case-insensitive): ".wav" or ".ogg".
ClipLength ReadClipLength(const std::string& file);

} // namespace Engine::detail
