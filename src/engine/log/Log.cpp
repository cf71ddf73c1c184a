#include "engine/log/Log.h"

#include <cstdio>
#include <fstream>
#include <mutex>

namespace Engine::Log {
namespace {

struct Sinks {
    std::mutex mutex;
    std::ofstream file;
    LogLevel consoleLevel = LogLevel::Info;
    std::vector<Capture*> captures;
};

Sinks& GetSinks() {
    static Sinks sinks;
    return sinks;
}

const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

void AppendHex(std::string& out, unsigned char byte) {
    constexpr char Digits[] = "0123456789abcdef";
    out += "\\x";
    out += Digits[byte >> 4];
    out += Digits[byte & 0x0f];
}

// The length of the well-formed UTF-8 sequence at the start of `text` (overlong forms,
// surrogates and code points past U+10FFFF are not), or 0.
std::size_t Utf8Length(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf)) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string Escaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (byte >= 0x20 && byte < 0x7f) {
            out += value[i++];
            continue;
        }
        if (byte == '\n' || byte == '\r' || byte == '\t') {
            out += byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : "\\t";
            ++i;
            continue;
        }
        const std::size_t length = byte < 0x80 ? 0 : Utf8Length(value.substr(i));
        // U+0080 to U+009F are the C1 controls, which some terminals obey as escape sequences.
        const bool c1Control = length == 2 && byte == 0xc2 && static_cast<unsigned char>(value[i + 1]) < 0xa0;
        if (length == 0 || c1Control) {
            AppendHex(out, byte);
            ++i;
            if (c1Control) {
                AppendHex(out, static_cast<unsigned char>(value[i++]));
            }
            continue;
        }
        out.append(value.substr(i, length));
        i += length;
    }
    return out;
}

// Workers log too (the config fetch), so every sink is behind one lock.
void Write(LogLevel level, std::string_view text) {
    Sinks& sinks = GetSinks();
    std::lock_guard lock(sinks.mutex);
    if (level >= sinks.consoleLevel) {
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    }
    if (sinks.file.is_open()) {
        sinks.file << '[' << LevelName(level) << "] " << text << '\n';
        sinks.file.flush();
    }
    for (Capture* capture : sinks.captures) {
        capture->entries.push_back({level, std::string(text)});
    }
}

void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }

void SetFile(const std::string& path) {
    Sinks& sinks = GetSinks();
    std::lock_guard lock(sinks.mutex);
    sinks.file.close();
    if (!path.empty()) {
        sinks.file.open(path, std::ios::app);
    }
}

void SetConsoleLevel(LogLevel level) {
    Sinks& sinks = GetSinks();
    std::lock_guard lock(sinks.mutex);
    sinks.consoleLevel = level;
}

Capture::Capture() {
    Sinks& sinks = GetSinks();
    std::lock_guard lock(sinks.mutex);
    sinks.captures.push_back(this);
}

Capture::~Capture() {
    Sinks& sinks = GetSinks();
    std::lock_guard lock(sinks.mutex);
    std::erase(sinks.captures, this);
}

std::vector<LogEntry> Capture::Entries() const {
    std::lock_guard lock(GetSinks().mutex);
    return entries;
}

bool Capture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(GetSinks().mutex);
    for (const LogEntry& entry : entries) {
        if (entry.level == level && entry.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void Capture::Clear() {
    std::lock_guard lock(GetSinks().mutex);
    entries.clear();
}

bool Once::Write(LogLevel level, std::string_view key, std::string_view text) {
    if (!said.emplace(key).second) {
        return false;
    }
    Log::Write(level, text);
    return true;
}

bool Once::IsSaid(std::string_view key) const {
    return said.find(key) != said.end();
}

bool Once::Forget(std::string_view key) {
    const auto found = said.find(key);
    if (found == said.end()) {
        return false;
    }
    said.erase(found);
    return true;
}

void Once::ForgetAll() {
    said.clear();
}

} // namespace Engine::Log
