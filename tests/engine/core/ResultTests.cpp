/*
 * Checks the three things a Result can be asked, namely whether it is ok, its error and its value,
 * for results with a value and for those that carry only a status. IsOk and the conversion to bool
 * must agree in every case, and the error is empty exactly when the result is ok.
 */
#include "engine/core/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Engine::Result;

TEST(Result, TellsAValueFromAFailureAndAFailureAlwaysSaysWhy) {
    struct Case {
        const char* what;
        Result<std::string> result;
        bool isOk;
        std::string error;
    };
    const Case cases[] = {
        {"a value", Result<std::string>::Ok("ten"), true, ""},
        {"an empty value is still a value", Result<std::string>::Ok(""), true, ""},
        {"a value by conversion", std::string("ten"), true, ""},
        {"a failure", Result<std::string>::Failure("no such file"), false, "no such file"},
        {"a failure with no reason", Result<std::string>::Failure(""), false, "failed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.IsOk(), c.isOk) << c.what;
        EXPECT_EQ(static_cast<bool>(c.result), c.isOk) << c.what;
        EXPECT_EQ(c.result.Error(), c.error) << c.what;
    }
    EXPECT_EQ(cases[0].result.Value(), "ten");
}

TEST(Result, StatusIsOkUnlessItFailedAndAFailureAlwaysSaysWhy) {
    struct Case {
        const char* what;
        Result<void> result;
        bool isOk;
        std::string error;
    };
    // A failure given no reason reports "failed", so an empty error text can be read as success. A
    // status built from nothing counts as ok.
    const Case cases[] = {
        {"ok", Result<void>::Ok(), true, ""},
        {"built empty", {}, true, ""},
        {"a failure", Result<void>::Failure("disk full"), false, "disk full"},
        {"a failure with no reason", Result<void>::Failure(""), false, "failed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.IsOk(), c.isOk) << c.what;
        EXPECT_EQ(static_cast<bool>(c.result), c.isOk) << c.what;
        EXPECT_EQ(c.result.Error(), c.error) << c.what;
    }
}

TEST(Result, AValueThatCannotBeCopiedIsMovedOut) {
    Result<std::unique_ptr<int>> result = std::make_unique<int>(7);
    ASSERT_TRUE(result.IsOk());
    // A unique_ptr cannot be copied, so Value has to be called on an rvalue, which lets the
    // pointer be moved out of the result.
    const std::unique_ptr<int> taken = std::move(result).Value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 7);
}

} // namespace
