/*
 * Passes each log entry to stderr, an optional file and the live Capture objects. They share one
 * Sinks instance, whose mutex also guards the entries inside each Capture. Write holds it for the
 * whole pass, so lines from different threads never interleave.
 */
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
    // Not owned: a Capture adds itself when built and removes itself when destroyed.
    std::vector<Capture*> captures;
};

Sinks& GetSinks() {
    // Built on first use, so logging from another file's static initialiser works too.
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

} // namespace

// Workers log too (the config fetch), so every sink is behind one lock.
void Write(LogLevel level, std::string_view text) {
    Sinks& sinks = GetSinks();
    std::lock_guard lock(sinks.mutex);
    if (level >= sinks.consoleLevel) {
        // A string_view need not end in a zero byte, so its length goes in as the precision.
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    }
    if (sinks.file.is_open()) {
        sinks.file << '[' << LevelName(level) << "] " << text << '\n';
        // Flushed per entry, so a crash does not lose lines still in the stream's buffer.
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
    // Opening a stream that is already open fails, so the old file is closed first.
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
    // The lock waits out a Write in progress, so no thread is still appending when entries is
    // freed.
    std::erase(sinks.captures, this);
}

std::vector<LogEntry> Capture::Entries() const {
    std::lock_guard lock(GetSinks().mutex);
    // The copy is made under the lock; a reference would race with later writes.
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

} // namespace Engine::Log
