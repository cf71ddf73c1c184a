#include "engine/audio/detail/ClipFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string_view>
#include <vector>

namespace Engine::detail {
namespace {

ClipLength Problem(std::string text) { return {std::nullopt, std::move(text)}; }

std::uint32_t Le32(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t Le16(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint64_t Le64(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::uint64_t>(Le32(bytes, at)) | static_cast<std::uint64_t>(Le32(bytes, at + 4)) << 32;
}

bool HasTag(std::span<const unsigned char> bytes, std::size_t at, std::string_view tag) {
    return at + tag.size() <= bytes.size() && std::memcmp(bytes.data() + at, tag.data(), tag.size()) == 0;
}

// Up to `count` bytes from `offset`; fewer at the end of the file.
std::vector<unsigned char> ReadAt(std::ifstream& stream, std::uint64_t offset, std::size_t count) {
    std::vector<unsigned char> bytes(count);
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(offset));
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
    return bytes;
}

// Walks the chunks up to "data" and never reads the samples themselves.
ClipLength ReadWav(std::ifstream& stream, std::uint64_t fileSize) {
    const std::vector<unsigned char> riff = ReadAt(stream, 0, 12);
    if (riff.size() < 12 || !HasTag(riff, 0, "RIFF") || !HasTag(riff, 8, "WAVE")) {
        return Problem("it is not a RIFF/WAVE file");
    }
    std::uint32_t bytesPerSecond = 0;
    bool hasFormat = false;
    std::uint64_t offset = 12;
    while (offset + 8 <= fileSize) {
        const std::vector<unsigned char> header = ReadAt(stream, offset, 8);
        if (header.size() < 8) {
            break;
        }
        const std::uint64_t size = Le32(header, 4);
        const std::uint64_t body = offset + 8;
        if (HasTag(header, 0, "fmt ")) {
            const std::vector<unsigned char> format = ReadAt(stream, body, 16);
            if (size < 16 || format.size() < 16) {
                return Problem("its \"fmt \" chunk is cut short");
            }
            const std::uint16_t channels = Le16(format, 2);
            const std::uint32_t sampleRate = Le32(format, 4);
            const std::uint16_t blockAlign = Le16(format, 12);
            bytesPerSecond = Le32(format, 8);
            // Some writers leave the average rate empty; a frame's size times the rate is it.
            if (bytesPerSecond == 0) {
                bytesPerSecond = sampleRate * blockAlign;
            }
            if (channels == 0 || sampleRate == 0 || bytesPerSecond == 0) {
                return Problem("its format gives no sample rate or channels");
            }
            hasFormat = true;
        } else if (HasTag(header, 0, "data")) {
            if (!hasFormat) {
                return Problem("its \"data\" chunk comes before the \"fmt \" chunk");
            }
            // A writer that was cut off (or streams) leaves a size past the end: what is there plays.
            const std::uint64_t present = std::min(size, fileSize - body);
            return {static_cast<float>(static_cast<double>(present) / bytesPerSecond), {}};
        }
        // Chunks are padded to an even size.
        offset = body + size + (size & 1u);
    }
    return Problem(hasFormat ? "it has no \"data\" chunk" : "it has no \"fmt \" chunk");
}

constexpr std::size_t OggPageHeaderSize = 27;
// The largest page: its header, 255 segment sizes and 255 segments of 255 bytes.
constexpr std::size_t OggMaxPageSize = OggPageHeaderSize + 255 + 255 * 255;

// The sample rate from the first page's identification header; the length from the sample
// position of the stream's last page, which holds the last sample.
ClipLength ReadOgg(std::ifstream& stream, std::uint64_t fileSize) {
    const std::vector<unsigned char> head = ReadAt(stream, 0, OggMaxPageSize);
    if (head.size() < OggPageHeaderSize || !HasTag(head, 0, "OggS")) {
        return Problem("it is not an Ogg file");
    }
    const std::size_t packet = OggPageHeaderSize + head[26];
    if (!HasTag(head, packet, "\x01vorbis") || packet + 16 > head.size()) {
        return Problem("its first stream is not Vorbis");
    }
    const std::uint32_t serial = Le32(head, 14);
    const std::uint32_t sampleRate = Le32(head, packet + 12);
    if (sampleRate == 0) {
        return Problem("its Vorbis header gives no sample rate");
    }
    const std::uint64_t tailStart = fileSize > OggMaxPageSize ? fileSize - OggMaxPageSize : 0;
    const std::vector<unsigned char> tail = ReadAt(stream, tailStart, OggMaxPageSize);
    // A page on which no packet ends has no position of its own (all bits set).
    constexpr std::uint64_t NoPosition = ~std::uint64_t{0};
    for (std::size_t at = tail.size() >= OggPageHeaderSize ? tail.size() - OggPageHeaderSize + 1 : 0; at-- > 0;) {
        if (HasTag(tail, at, "OggS") && tail[at + 4] == 0 && Le32(tail, at + 14) == serial) {
            const std::uint64_t position = Le64(tail, at + 6);
            if (position != NoPosition) {
                return {static_cast<float>(static_cast<double>(position) / sampleRate), {}};
            }
        }
    }
    return Problem("no page near its end gives a sample position");
}

std::string LowerExtension(const std::string& file) {
    std::string extension = std::filesystem::path(file).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

ClipLength ReadClipLength(const std::string& file) {
    std::error_code error;
    const std::uint64_t fileSize = std::filesystem::file_size(file, error);
    std::ifstream stream(file, std::ios::binary);
    if (error || !stream) {
        return Problem("it cannot be opened");
    }
    const std::string extension = LowerExtension(file);
    if (extension == ".wav") {
        return ReadWav(stream, fileSize);
    }
    if (extension == ".ogg") {
        return ReadOgg(stream, fileSize);
    }
    return Problem("only .wav and .ogg files are sounds");
}

} // namespace Engine::detail
