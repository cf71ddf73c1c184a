/*
 * Builds each kind of result once and carries it between the backend types and Engine::Result,
 * comparing success and reason on both sides. A table covers Status, which has no value; the lines
 * after it cover Opened, which also owns a pointer.
 */
#include "backends/video/Video.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Backends::Opened;
using Backends::Status;

// The backends' names for the engine's result: a reason crosses either way unchanged, and no
// failure reads as success, whichever way it was built.
TEST(BackendResult, StatusAndOpenedKeepTheReasonAcrossTheEngineResult) {
    struct Case {
        const char* what;
        Status status;
        bool isOk;
        std::string error;
    };
    // An empty reason is replaced by "failed", so an empty Error() is left to success alone.
    const Case cases[] = {
        {"built empty", {}, true, ""},
        {"ok", Status::Ok(), true, ""},
        {"a failure", Status::Failure("disk full"), false, "disk full"},
        {"a failure with no reason", Status::Failure(""), false, "failed"},
        {"an engine failure", Engine::Result<void>::Failure("no such folder"), false, "no such folder"},
        {"an engine ok", Engine::Result<void>::Ok(), true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status.IsOk(), c.isOk) << c.what;
        EXPECT_EQ(c.status.Error(), c.error) << c.what;
        // The way back is an implicit conversion too; a failure must not turn into success here or
        // lose its text.
        const Engine::Result<void> back = c.status;
        EXPECT_EQ(back.IsOk(), c.isOk) << c.what;
        EXPECT_EQ(back.Error(), c.error) << c.what;
    }

    const Opened<int> opened{std::make_unique<int>(3)};
    EXPECT_TRUE(opened.IsOk());
    EXPECT_EQ(opened.Error(), "");
    const Opened<int> refused = Opened<int>::Failure("");
    EXPECT_FALSE(refused.IsOk());
    EXPECT_EQ(refused.Error(), "failed") << "a failure says something even when no reason was given";
    const Opened<int> fromEngine = Engine::Result<std::unique_ptr<int>>::Failure("no display");
    EXPECT_FALSE(fromEngine);
    EXPECT_EQ(fromEngine.Error(), "no display");
    // A unique_ptr cannot be copied, so the conversion has to move it; reading 4 at the end shows
    // that the pointer arrived.
    Opened<int> valueFromEngine = Engine::Result<std::unique_ptr<int>>(std::make_unique<int>(4));
    ASSERT_TRUE(valueFromEngine);
    EXPECT_EQ(*valueFromEngine.Value(), 4);
}

} // namespace
