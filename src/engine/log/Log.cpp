#include "engine/log/Log.h"

#include "engine/storage/Storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace Engine::Log {
namespace {

struct Sinks {
    std::mutex mutex;
    // The data folder's log, or -1.
    int file = -1;
    std::string path;
    std::size_t fileBytes = 0;
    std::size_t maxBytes = MaxFileBytes;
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

void CloseFile(Sinks& sinks) {
    if (sinks.file >= 0) {
        ::close(sinks.file);
        sinks.file = -1;
    }
}

// Appending without following a FIFO's promise of a reader: O_NONBLOCK lets the open return at
// once whatever stands there, and only a regular file is kept. Empty when opened, else why not.
std::string OpenFile(Sinks& sinks) {
    const int fd = ::open(sinks.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        return std::strerror(errno);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return "it is not a regular file";
    }
    sinks.file = fd;
    sinks.fileBytes = static_cast<std::size_t>(status.st_size);
    return "";
}

// Whether the file at the log's name is still the one this process writes: another launch on
// the folder (one refused because this game holds it) may have set it aside already.
bool IsFileAtPath(const Sinks& sinks) {
    struct stat atPath {};
    struct stat written {};
    return ::stat(sinks.path.c_str(), &atPath) == 0 && ::fstat(sinks.file, &written) == 0 &&
           atPath.st_dev == written.st_dev && atPath.st_ino == written.st_ino;
}

// The full log becomes the one old log, and a new one starts. Should the old one's name be
// taken by something that cannot be replaced (a folder), the log is cut instead: it stays
// bounded either way. Set aside by another launch already, the new log is simply opened.
void StartAfresh(Sinks& sinks) {
    const bool isOurs = IsFileAtPath(sinks);
    CloseFile(sinks);
    if (!isOurs) {
        OpenFile(sinks);
        return;
    }
    if (::rename(sinks.path.c_str(), (sinks.path + ".1").c_str()) != 0) {
        if (OpenFile(sinks).empty()) {
            if (::ftruncate(sinks.file, 0) == 0) {
                sinks.fileBytes = 0;
            } else {
                CloseFile(sinks);
            }
        }
        return;
    }
    OpenFile(sinks);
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
    if (sinks.file >= 0) {
        std::string line = std::string("[") + LevelName(level) + "] ";
        line.append(text);
        line += '\n';
        // One write a line: appended whole, never torn by another writer of the file. A line
        // the disk cannot take is lost from the file alone; stderr has it.
        if (::write(sinks.file, line.data(), line.size()) > 0) {
            sinks.fileBytes += line.size();
        }
        if (sinks.fileBytes >= sinks.maxBytes) {
            StartAfresh(sinks);
        }
    }
    for (Capture* capture : sinks.captures) {
        capture->entries.push_back({level, std::string(text)});
    }
}

void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }

void SetFile(const std::string& path, std::size_t maxBytes) {
    std::string told;
    {
        Sinks& sinks = GetSinks();
        std::lock_guard lock(sinks.mutex);
        CloseFile(sinks);
        sinks.path = path;
        sinks.maxBytes = maxBytes;
        if (path.empty()) {
            return;
        }
        if (std::optional<Storage::Unfit> unfit = Storage::CheckPlace(path)) {
            // Told in the stores' own words for a file of theirs moved aside.
            Storage::OpenResult found;
            found.why = unfit->why;
            found.error = std::move(unfit->error);
            const Result<std::string> moved = Storage::MoveAside(path);
            if (moved.IsOk()) {
                found.movedTo = moved.Value();
            } else {
                found.error += "; it could not be moved aside: " + moved.Error();
            }
            told = Storage::DescribeMovedAside("Log file", path, found);
        }
        if (const std::string error = OpenFile(sinks); !error.empty()) {
            told += (told.empty() ? "" : "; ") + std::string("cannot write the log file ") + Escaped(path) + ": " + error +
                    "; the log goes to standard error only";
        } else if (sinks.fileBytes >= sinks.maxBytes) {
            StartAfresh(sinks);
        }
    }
    if (!told.empty()) {
        Warning(told);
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
