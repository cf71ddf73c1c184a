/*
 * Pins the exact text, refusals and typed reads of the engine's JSON wrapper. Text goes in through
 * Json::Parse or Json::ParseOrdered, and the result is asked IsOk before its Value is used, while
 * Error holds the reason for a refusal. Dump results are compared as whole strings, so member
 * order and the absence of spaces count as behaviour. The typed reads work on a value already
 * parsed and hand back the caller's default when the stored value does not fit.
 */
#include "engine/json/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace Json = Engine::Json;

TEST(Json, DumpIsCompactAndNeverThrows) {
    struct Case {
        // Ordered, so members come out as inserted: zeta stays ahead of alpha in the third case.
        nlohmann::ordered_json value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{{"target", {true, false, true}}}, R"({"target":[true,false,true]})"},
        {{{"target", nlohmann::ordered_json::array()}}, R"({"target":[]})"},
        {{{"zeta", 1}, {"alpha", {{"nested", "a \"q\" b"}}}}, R"({"zeta":1,"alpha":{"nested":"a \"q\" b"}})"},
        {"日本", "\"日本\""},
        // Bad UTF-8 from outside becomes the replacement character instead of an exception.
        {std::string("a\xff" "b"), "\"a\xEF\xBF\xBD" "b\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Json::Dump(c.value), c.text);
    }
    // Plain nlohmann::json sorts its keys, so b then a is written as a then b.
    EXPECT_EQ(Json::Dump(nlohmann::json{{"b", 1}, {"a", 2}}), R"({"a":2,"b":1})");
}

TEST(Json, ParseGivesNothingAndAReasonForMalformedText) {
    // Comments, trailing commas and anything after the first complete value are refused, as is
    // empty text.
    for (const char* text : {"", "{", "{} x", "[1,]", "nul", "{\"a\":1,}", "// comment\n{}"}) {
        const auto parsed = Json::Parse(text);
        EXPECT_FALSE(parsed.IsOk()) << text;
        EXPECT_FALSE(parsed.Error().empty()) << text;
        EXPECT_FALSE(Json::ParseOrdered(text).IsOk()) << text;
    }
    const auto parsed = Json::ParseOrdered(R"( {"b":1, "a":[2]} )");
    ASSERT_TRUE(parsed.IsOk());
    EXPECT_EQ(parsed.Error(), "");
    EXPECT_EQ(Json::Dump(parsed.Value()), R"({"b":1,"a":[2]})");
}

// Nesting is bounded before anything is built: a document thousands deep would overflow the
// stack when copied or freed. Brackets inside strings do not count.
TEST(Json, DeepNestingIsRefusedAndBracketsInStringsDoNotCount) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(Json::Parse(nested(Json::MaxNesting)).IsOk());
    const auto tooDeep = Json::Parse(nested(Json::MaxNesting + 1));
    EXPECT_FALSE(tooDeep.IsOk());
    EXPECT_NE(tooDeep.Error().find("nested deeper"), std::string::npos) << tooDeep.Error();
    EXPECT_FALSE(Json::ParseOrdered(nested(200000)).IsOk()) << "a hundred thousand deep, refused unbuilt";
    EXPECT_FALSE(Json::Parse(std::string(200000, '{')).IsOk());
    // The escaped quote in the middle must not end the string for the bracket count. Parsed, it
    // holds 500 + 1 + 500 = 1001 characters, the backslash being gone.
    const std::string brackets = "[\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"]";
    const auto inString = Json::Parse(brackets);
    ASSERT_TRUE(inString.IsOk()) << brackets.substr(0, 20);
    EXPECT_EQ(inString.Value()[0].get<std::string>().size(), 1001u);
}

TEST(Json, TypedReadsAcceptOnlyTheirOwnJsonType) {
    const auto object = Json::Parse(R"({"flag":true,"count":5,"negative":-5,"half":5.5,"big":3000000000,
                                        "text":"hi","list":[1,2],"mixed":[1,true]})")
                            .Value();
    EXPECT_EQ(Json::GetMember(object, "flag", false), true);
    EXPECT_EQ(Json::GetMember(object, "count", false), false);
    EXPECT_EQ(Json::GetMember(object, "count", 0), 5);
    EXPECT_EQ(Json::GetMember(object, "negative", 0), -5);
    EXPECT_EQ(Json::GetMember(object, "half", 0), 0);
    EXPECT_EQ(Json::GetMember(object, "flag", 0), 0);
    // 3000000000 is past the int limit of 2147483647, so the default comes back instead of a
    // wrapped number; the 64-bit read below gets it.
    EXPECT_EQ(Json::GetMember(object, "big", 0), 0);
    EXPECT_EQ(Json::GetMember<std::int64_t>(object, "big", 0), 3000000000);
    EXPECT_EQ(Json::GetMember<unsigned>(object, "negative", 1u), 1u);
    // A whole number may be read as a float, but 5.5 is not cut down to an int above.
    EXPECT_EQ(Json::GetMember(object, "count", 0.0f), 5.0f);
    EXPECT_EQ(Json::GetMember(object, "half", 0.0), 5.5);
    EXPECT_EQ(Json::GetMember(object, "text", "none"), "hi");
    EXPECT_EQ(Json::GetMember(object, "count", "none"), "none");
    EXPECT_EQ(Json::GetMember(object, "missing", 7), 7);
    // Asking an array for a member gives the default too.
    EXPECT_EQ(Json::GetMember(object["list"], "count", 7), 7);

    EXPECT_EQ(Json::AsList<int>(object["list"]), (std::vector<int>{1, 2}));
    // One element of the wrong type refuses the whole list, not just that element.
    EXPECT_FALSE(Json::AsList<int>(object["mixed"]).has_value());
    EXPECT_FALSE(Json::AsList<int>(object["count"]).has_value());
}

} // namespace
