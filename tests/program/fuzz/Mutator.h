// Seeded random inputs for the parsers that read text from outside the program: each case takes
// valid seeds and damages them the ways files and people damage text (flipped bits, cut-off
// ends, pieces of other inputs spliced in, numbers far out of range, nesting far deeper than
// anything the game writes). The same seed gives the same inputs, so a failure names the seed
// and the iteration, and ODDCARD_FUZZ_SEED replays it.
//
// ODDCARD_FUZZ_ITERATIONS scales every case's iteration count (a percentage; 100 by default):
// the sanitized build runs the same cases with fewer inputs, a long local hunt with more.
#pragma once

#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace FuzzTests {

inline std::uint32_t Seed() {
    if (const char* text = std::getenv("ODDCARD_FUZZ_SEED"); text && *text) {
        return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
    }
    return 20261223u;
}

// `base` iterations, scaled by ODDCARD_FUZZ_ITERATIONS percent; at least one.
inline int Iterations(int base) {
    long percent = 100;
    if (const char* text = std::getenv("ODDCARD_FUZZ_ITERATIONS"); text && *text) {
        percent = std::strtol(text, nullptr, 10);
    }
    return std::max(1, static_cast<int>(static_cast<long>(base) * percent / 100));
}

// Thousands of damaged inputs each earn a warning; the console shows only errors meanwhile
// (a capture still sees every line).
class QuietLog {
public:
    QuietLog() { Engine::Log::SetConsoleLevel(Engine::LogLevel::Error); }
    ~QuietLog() { Engine::Log::SetConsoleLevel(Engine::LogLevel::Info); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
};

class Mutator {
public:
    explicit Mutator(std::uint32_t seed, std::vector<std::string> seeds) : random(seed), corpus(std::move(seeds)) {}

    // A seed damaged by one to four mutations.
    std::string Next() {
        std::string text = corpus[Below(corpus.size())];
        const std::size_t rounds = 1 + Below(4);
        for (std::size_t i = 0; i < rounds; ++i) {
            Mutate(text);
        }
        return text;
    }

    std::size_t Below(std::size_t bound) {
        return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    }

private:
    void Mutate(std::string& text) {
        switch (Below(9)) {
        case 0: FlipBit(text); break;
        case 1: text.resize(Below(text.size() + 1)); break;
        case 2: Splice(text); break;
        case 3: ReplaceNumber(text); break;
        case 4: Nest(text); break;
        case 5: InsertSpecial(text); break;
        case 6: EraseChunk(text); break;
        case 7: RepeatChunk(text); break;
        default: text.insert(Below(text.size() + 1), 1, static_cast<char>(Below(256))); break;
        }
    }

    void FlipBit(std::string& text) {
        if (!text.empty()) {
            text[Below(text.size())] ^= static_cast<char>(1u << Below(8));
        }
    }

    // The front of this text and the back of another seed, cut at random places.
    void Splice(std::string& text) {
        const std::string& other = corpus[Below(corpus.size())];
        text = text.substr(0, Below(text.size() + 1)) + other.substr(Below(other.size() + 1));
    }

    // A run of digits (or a random place) becomes a number no field expects.
    void ReplaceNumber(std::string& text) {
        static const std::vector<std::string> numbers = {
            "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967296", "9223372036854775807",
            "9223372036854775808", "-9223372036854775809", "99999999999999999999999999999999", "1e309", "-1e309",
            "1e-400", "NaN", "inf", "-0", "0x10", "00000000000000000001", "1.5", "+7", "--1", "99.99.99.99.99",
        };
        const std::string& number = numbers[Below(numbers.size())];
        std::size_t start = text.find_first_of("0123456789", Below(text.size() + 1));
        if (start == std::string::npos) {
            text.insert(Below(text.size() + 1), number);
            return;
        }
        std::size_t end = text.find_first_not_of("0123456789", start);
        text.replace(start, (end == std::string::npos ? text.size() : end) - start, number);
    }

    // Brackets or braces thousands deep, closed or not.
    void Nest(std::string& text) {
        const std::size_t depth = 1 + Below(20000);
        const bool braces = Below(2) == 0;
        std::string open;
        std::string close;
        for (std::size_t i = 0; i < depth; ++i) {
            open += braces ? "{\"a\":" : "[";
        }
        if (Below(2) == 0) {
            close.assign(depth, braces ? '}' : ']');
        }
        text.insert(Below(text.size() + 1), open + "0" + close);
    }

    void InsertSpecial(std::string& text) {
        static const std::vector<std::string> pieces = {
            std::string(1, '\0'), "\r", "\n", "\r\n", ",", ",,,,", "\"", "\\", "\\u0000", "\\ud800", "\xff\xfe",
            "\xc3", "\xe3\x81", " ", "\t", "{", "}", "[", "]", ":", "null", "true", "-", ".", "..", std::string(5000, 'x'),
        };
        text.insert(Below(text.size() + 1), pieces[Below(pieces.size())]);
    }

    void EraseChunk(std::string& text) {
        if (!text.empty()) {
            const std::size_t start = Below(text.size());
            text.erase(start, 1 + Below(std::min<std::size_t>(64, text.size() - start)));
        }
    }

    void RepeatChunk(std::string& text) {
        if (text.empty()) {
            return;
        }
        const std::size_t start = Below(text.size());
        const std::string chunk = text.substr(start, 1 + Below(64));
        std::string repeated;
        for (std::size_t i = 0, count = 1 + Below(200); i < count; ++i) {
            repeated += chunk;
        }
        text.insert(start, repeated);
    }

    std::mt19937 random;
    std::vector<std::string> corpus;
};

// For failure messages: the input with its unprintable bytes escaped, cut to a readable size.
inline std::string Printable(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, 400)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    if (text.size() > 400) {
        out += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

} // namespace FuzzTests
