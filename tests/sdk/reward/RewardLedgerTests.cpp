#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "sdk/reward/DesktopReward.h"

#include "support/RawSqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace DevicesTests {
namespace {

namespace fs = std::filesystem;
using Engine::LogLevel;
using Sdk::Reward::DesktopReward;

constexpr const char* Code = "Ab3_~xyz09ABCDEF";
constexpr const char* OtherCode = "ZZZZZZZZZZZZZZZZ";

class RewardLedgerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("oddcard-reward-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        file = (folder / "reward.db").string();
        runtime.GetDevice().SetLocalClock([] { return Engine::LocalTime{2024, 5, 1, 9, 30, 5}; });
    }
    void TearDown() override {
        Sdk::Reward::SetService(nullptr);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Straight into the file, as another tool would.
    void Execute(const std::string& sql) const {
        fs::create_directories(folder);
        TestSupport::ExecRaw(file, sql);
    }
    int CountRows(const std::string& where) const {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, ("SELECT count(*) FROM reward_items WHERE " + where).c_str(), -1, &statement, nullptr);
        sqlite3_step(statement);
        const int count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return count;
    }

    Engine::Runtime runtime{{.seed = 3}};
    fs::path folder;
    std::string file;
};

TEST_F(RewardLedgerTest, ReportedActionsWaitUnclaimedInTheOrderReported) {
    auto reward = DesktopReward::Open(file);
    ASSERT_TRUE(reward->IsPersistent());
    EXPECT_EQ(reward->GetUnclaimedCount(), 0);

    EXPECT_TRUE(reward->ReportAction(Code));
    EXPECT_TRUE(reward->ReportAction(OtherCode));
    EXPECT_TRUE(reward->ReportAction(Code));

    EXPECT_EQ(reward->GetUnclaimedCount(), 3);
    const auto items = reward->GetUnclaimedItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].actionCode, Code);
    EXPECT_EQ(items[1].actionCode, OtherCode);
    EXPECT_LT(items[0].id, items[1].id);
    EXPECT_EQ(items[0].reportedAt, "2024-05-01 09:30:05");
}

TEST_F(RewardLedgerTest, ActionCodesOfAnotherFormAreRefusedAndLogged) {
    auto reward = DesktopReward::Open(file);
    const std::string refused[] = {"", "short", "Ab3_~xyz09ABCDE", "Ab3_~xyz09ABCDEFG", "Ab3_~xyz09ABCD-F",
                                   "x'); DROP TABLE r", "Ab3_~xyz09ABC\xC3\xA9"};
    for (const std::string& code : refused) {
        SCOPED_TRACE(code);
        Engine::Log::Capture log;
        EXPECT_FALSE(reward->ReportAction(code));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "is not 16 letters, digits"));
    }
    EXPECT_EQ(reward->GetUnclaimedCount(), 0);
}

TEST_F(RewardLedgerTest, ClaimTakesOneItemOnceAndClaimAllTheRest) {
    auto reward = DesktopReward::Open(file);
    for (int i = 0; i < 3; ++i) {
        reward->ReportAction(Code);
    }
    const auto items = reward->GetUnclaimedItems();

    EXPECT_TRUE(reward->Claim(items[1].id));
    EXPECT_FALSE(reward->Claim(items[1].id));
    EXPECT_FALSE(reward->Claim(items.back().id + 100));
    EXPECT_EQ(reward->GetUnclaimedCount(), 2);

    EXPECT_EQ(reward->ClaimAll(), 2);
    EXPECT_EQ(reward->GetUnclaimedCount(), 0);
    EXPECT_EQ(reward->ClaimAll(), 0);
    EXPECT_EQ(CountRows("claimed_at = '2024-05-01 09:30:05'"), 3);
}

TEST_F(RewardLedgerTest, ItemsAndClaimsSurviveReopening) {
    {
        auto reward = DesktopReward::Open(file);
        reward->ReportAction(Code);
        reward->ReportAction(OtherCode);
        reward->Claim(reward->GetUnclaimedItems().front().id);
    }
    auto reopened = DesktopReward::Open(file);
    const auto items = reopened->GetUnclaimedItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].actionCode, OtherCode);
    EXPECT_TRUE(reopened->ReportAction(Code));
    EXPECT_EQ(reopened->GetUnclaimedCount(), 2);
}

// A process killed right after a report: the write-ahead log already holds it.
TEST_F(RewardLedgerTest, ReportIsOnDiskBeforeItReturns) {
    auto reward = DesktopReward::Open(file);
    reward->ReportAction(Code);
    EXPECT_EQ(CountRows("claimed_at IS NULL"), 1);
}

TEST_F(RewardLedgerTest, RowsItCannotHaveWrittenAreLoggedOnceLeftAloneAndNotCounted) {
    DesktopReward::Open(file)->ReportAction(Code);
    Execute("INSERT INTO reward_items (action_code, reported_at) VALUES ('bad code', '')");
    Execute("INSERT INTO reward_items (action_code, reported_at) VALUES (x'0102', '')");
    Execute("INSERT INTO reward_items (action_code, reported_at, claimed_at) VALUES ('" + std::string(OtherCode) +
            "', '', x'01')");
    Execute("INSERT INTO reward_items (action_code, reported_at) VALUES ('" + std::string(OtherCode) + "', x'00')");

    auto reward = DesktopReward::Open(file);
    Engine::Log::Capture log;
    // The good one, and the one whose only fault is a report time that is not text.
    EXPECT_EQ(reward->GetUnclaimedCount(), 2);
    EXPECT_EQ(log.Entries().size(), 3u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "has no usable action code"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "has an unreadable claim mark"));

    log.Clear();
    EXPECT_EQ(reward->ClaimAll(), 2);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(CountRows("1"), 5);
    EXPECT_EQ(CountRows("claimed_at IS NULL"), 2);
}

TEST_F(RewardLedgerTest, DamagedLedgerIsMovedAsideAndANewOneStarted) {
    fs::create_directories(folder);
    std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
    Engine::Log::Capture log;

    auto reward = DesktopReward::Open(file);

    EXPECT_TRUE(log.Contains(LogLevel::Error, "Points ledger is damaged"));
    EXPECT_TRUE(reward->IsPersistent());
    ASSERT_FALSE(reward->GetDamagedFile().empty());
    EXPECT_EQ(fs::file_size(reward->GetDamagedFile()), 4096u);
    EXPECT_TRUE(reward->ReportAction(Code));
    EXPECT_EQ(DesktopReward::Open(file)->GetUnclaimedCount(), 1);
}

TEST_F(RewardLedgerTest, LedgerThatCannotBeOpenedKeepsTheSessionInMemory) {
    // The ledger's folder is a file: nothing can be made there.
    fs::create_directories(folder);
    std::ofstream(folder / "blocked") << "not a folder";
    Engine::Log::Capture log;

    auto reward = DesktopReward::Open((folder / "blocked" / "reward.db").string());

    EXPECT_TRUE(log.Contains(LogLevel::Error, "Points ledger cannot be used"));
    EXPECT_FALSE(reward->IsPersistent());
    EXPECT_TRUE(reward->ReportAction(Code));
    EXPECT_EQ(reward->GetUnclaimedCount(), 1);
    std::string kept;
    std::getline(std::ifstream(folder / "blocked"), kept);
    EXPECT_EQ(kept, "not a folder");
}

TEST_F(RewardLedgerTest, AnotherToolsTableOfTheSameNameIsLeftAlone) {
    Execute("CREATE TABLE reward_items (name TEXT)");
    Execute("INSERT INTO reward_items VALUES ('theirs')");
    Engine::Log::Capture log;

    auto reward = DesktopReward::Open(file);

    EXPECT_FALSE(reward->IsPersistent());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Points ledger cannot be used"));
    EXPECT_TRUE(reward->ReportAction(Code));
    reward.reset();
    Execute("INSERT INTO reward_items VALUES ('still theirs')");
}

TEST_F(RewardLedgerTest, PortalOpensThePanelWhichClaimsThroughTheService) {
    auto reward = DesktopReward::Open("");
    Sdk::Reward::SetService(reward.get());
    Sdk::Reward::RewardService& service = Sdk::Reward::GetService();
    service.ReportAction(Code);

    Sdk::Reward::RewardPortal* portal = service.GetGamePortal();
    ASSERT_NE(portal, nullptr);
    int opened = 0;
    portal->OnOpenRequested.Subscribe([&] { ++opened; });

    service.OpenPortal();

    EXPECT_EQ(opened, 1);
    EXPECT_EQ(portal->ClaimAll(), 1);
    EXPECT_EQ(service.GetUnclaimedCount(), 0);
}

TEST_F(RewardLedgerTest, WithoutAServiceThereAreNoItemsAndReportsAreRefused) {
    Sdk::Reward::RewardService& none = Sdk::Reward::GetService();
    Engine::Log::Capture log;
    EXPECT_EQ(none.GetUnclaimedCount(), 0);
    EXPECT_FALSE(none.ReportAction(Code));
    none.OpenPortal();
    EXPECT_EQ(none.GetGamePortal(), nullptr);
    EXPECT_EQ(log.Entries().size(), 2u);
}

} // namespace
} // namespace DevicesTests
