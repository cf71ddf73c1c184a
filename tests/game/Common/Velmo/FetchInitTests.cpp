/*
 * Drives the start-up fetch of remote settings against a hand-written service, so that a test
 * decides when and how the fetch ends. FetchInit plugs the service into FBConfigUtility and begins
 * a fetch before each of its tests; a test then ends it or lets simulated time run out, and reads
 * the flags, the activation count and the log. The flags and the service pointer are static, so
 * they are put back on both sides of a test. The last test stands apart: it loads the bundled
 * document through the desktop service and compares it with the built-in table.
 */
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/Velmo/FBConfigUtility.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>

namespace {

using Common::GlobalParams;
using Common::Velmo::FBConfigUtility;
using Engine::LogLevel;
using Sdk::RemoteConfig::DependencyStatus;
using Sdk::RemoteConfig::FetchOutcome;
using Sdk::RemoteConfig::LastFetchStatus;

// A service whose fetch ends when the test says so, with the status the test gives.
class ScriptedService final : public Sdk::RemoteConfig::RemoteConfigService {
public:
    DependencyStatus CheckDependencies() override { return dependencies; }
    void SetDefaults(const Sdk::RemoteConfig::Defaults& given) override { defaultsCount = given.size(); }
    // Only records the request and keeps the completion, so the fetch stays open until End is
    // called. A second Fetch replaces the kept completion, and End then answers the newer one.
    void Fetch(std::chrono::seconds maxCacheAge, Sdk::RemoteConfig::FetchCompletion completion) override {
        askedCacheAge = maxCacheAge;
        done = std::move(completion);
    }
    LastFetchStatus GetLastFetchStatus() const override { return status; }
    // Counted, not carried out: the getters below hold no values, so the counter is the one sign
    // of an activation.
    void ActivateFetched() override { ++activations; }
    void Activate(Sdk::RemoteConfig::FetchedValues) override {}
    std::optional<std::string> GetString(std::string_view) const override { return std::nullopt; }
    std::optional<std::int64_t> GetLong(std::string_view) const override { return std::nullopt; }
    std::optional<bool> GetBool(std::string_view) const override { return std::nullopt; }

    // Needs an earlier Fetch, which fills done. The status is set before the completion runs
    // because it separates a real success from a mere completion: Completed with Success
    // activates, Completed with Failure does not.
    void End(FetchOutcome outcome, LastFetchStatus newStatus) {
        status = newStatus;
        done(outcome);
    }

    DependencyStatus dependencies = DependencyStatus::Available;
    std::size_t defaultsCount = 0;
    std::optional<std::chrono::seconds> askedCacheAge;
    LastFetchStatus status = LastFetchStatus::NoFetchYet;
    int activations = 0;
    Sdk::RemoteConfig::FetchCompletion done;
};

// A test begins with a fetch already in flight and no simulated time passed.
class FetchInit : public ::testing::Test {
protected:
    // The flags are cleared first, since they are static and may hold what another test left.
    // SetService must come before Init, because Init calls Fetch on the service it was given.
    void SetUp() override {
        GlobalParams::ResetForTests();
        FBConfigUtility::IsFetchError = false;
        FBConfigUtility::SetService(&service);
        FBConfigUtility::Init({{"AndroidTotalStage", 200}, {"InfoUrl", std::string("x")}});
    }
    // Takes the address of service out of the static utility before the fixture destroys it. Two
    // tests also call this by hand inside a loop, so it must stay repeatable.
    void TearDown() override {
        FBConfigUtility::SetService(nullptr);
        GlobalParams::ResetForTests();
        FBConfigUtility::IsFetchError = false;
    }
    bool Ended() const { return GlobalParams::FetchFirebaseRemoteConfig.load(); }

    // The one line the log holds, as "<level> <text>", or empty.
    std::string Logged() const {
        const std::vector<Engine::LogEntry> entries = log.Entries();
        if (entries.empty()) {
            return "";
        }
        // Not fatal: a second entry fails the test, but the first is still returned for the caller
        // to compare. ASSERT_EQ cannot be used here, as it needs a function that returns void.
        EXPECT_EQ(entries.size(), 1u);
        return std::string(entries[0].level == LogLevel::Error ? "error " : "warning ") + entries[0].text;
    }

    Engine::Log::Capture log;
    Engine::Runtime runtime;
    ScriptedService service;
};

TEST_F(FetchInit, RegistersTheDefaultsAndAsksForAFreshCopy) {
    EXPECT_EQ(service.defaultsCount, 2u);
    EXPECT_EQ(service.askedCacheAge, std::chrono::seconds(0));
    EXPECT_FALSE(Ended());
}

// The outcome alone decides the error flag, while activation also needs the Success status. The
// second row shows the split: Completed with Failure ends the wait with no error, no log line and
// no activation.
TEST_F(FetchInit, TheFetchsEndSetsTheFlagsAndActivatesOnlyASuccess) {
    struct Case {
        const char* name;
        FetchOutcome outcome;
        LastFetchStatus status;
        bool error;
        int activations;
        std::string logged;
    };
    const Case cases[] = {
        {"success", FetchOutcome::Completed, LastFetchStatus::Success, false, 1, ""},
        {"completed without success", FetchOutcome::Completed, LastFetchStatus::Failure, false, 0, ""},
        {"faulted", FetchOutcome::Faulted, LastFetchStatus::Failure, true, 0, "error RemoteConfigの取得に失敗しました"},
        {"cancelled", FetchOutcome::Cancelled, LastFetchStatus::NoFetchYet, true, 0,
         "error RemoteConfigの取得がキャンセルされました"},
    };
    for (const Case& c : cases) {
        // The fixture has already begun a fetch, so a row closes the previous round and begins its
        // own. The service lives through the whole loop, so its count is zeroed by hand; the log
        // is cleared after SetUp so that it holds only what follows.
        TearDown();
        service.activations = 0;
        SetUp();
        log.Clear();
        service.End(c.outcome, c.status);
        EXPECT_EQ(Logged(), c.logged) << c.name;
        EXPECT_TRUE(Ended()) << c.name;
        EXPECT_EQ(FBConfigUtility::IsFetchError.load(), c.error) << c.name;
        EXPECT_EQ(service.activations, c.activations) << c.name;
        // The time-out that fires later changes nothing.
        runtime.Advance(11.0f, 0.5f);
        EXPECT_EQ(FBConfigUtility::IsFetchError.load(), c.error) << c.name;
        EXPECT_EQ(Logged(), c.logged) << c.name;
    }
}

// Brackets the time-out: after 9.5 simulated seconds the fetch is still awaited, at 10.5 it has
// been given up. The late success raises activations to 1, yet the error flag stays set.
TEST_F(FetchInit, ATimeOutEndsTheWaitAndALateSuccessIsStillActivated) {
    runtime.Advance(9.5f, 0.5f);
    EXPECT_FALSE(Ended());
    EXPECT_EQ(Logged(), "");
    runtime.Advance(1.0f, 0.5f);
    EXPECT_TRUE(Ended());
    EXPECT_TRUE(FBConfigUtility::IsFetchError.load());
    EXPECT_EQ(Logged(), "warning RemoteConfigの取得がタイムアウトしました");
    service.End(FetchOutcome::Completed, LastFetchStatus::Success);
    EXPECT_EQ(service.activations, 1);
    EXPECT_TRUE(FBConfigUtility::IsFetchError.load());
}

// The service's start at launch: only dependencies reported available start the fetch; any other
// status is logged by its name and start-up goes on with the built-in defaults.
TEST_F(FetchInit, TheDependencyCheckStartsTheFetchOrLogsItsStatus) {
    struct Case {
        DependencyStatus status;
        std::string logged;
    };
    const Case cases[] = {
        {DependencyStatus::Available, ""},
        {DependencyStatus::UnavailableMissing, "error Firebaseの初期化に失敗しました: UnavailableMissing"},
        {DependencyStatus::UnavailableUpdateRequired, "error Firebaseの初期化に失敗しました: UnavailableUpdateRequired"},
        {DependencyStatus::UnavailableOther, "error Firebaseの初期化に失敗しました: UnavailableOther"},
    };
    for (const Case& c : cases) {
        const std::string name(Sdk::RemoteConfig::DependencyStatusName(c.status));
        // Undoes the Init made by SetUp, because here InitializeFirebase has to start the fetch.
        // Without the resets below, the request from SetUp would pass for one made by this row.
        TearDown();
        GlobalParams::ResetForTests();
        FBConfigUtility::SetService(&service);
        service.defaultsCount = 0;
        service.askedCacheAge.reset();
        service.dependencies = c.status;
        log.Clear();
        Base::BasePresenter::InitializeFirebase();
        EXPECT_EQ(Logged(), c.logged) << name;
        const bool available = c.status == DependencyStatus::Available;
        // The fetch is never ended here, so with Available the request is made and the wait stays
        // open.
        EXPECT_EQ(service.askedCacheAge.has_value(), available) << name;
        // Nothing to wait for when the service cannot start, and no fetch error either.
        EXPECT_EQ(Ended(), !available) << name;
        EXPECT_FALSE(FBConfigUtility::IsFetchError.load()) << name;
    }
}

} // namespace

#include "game/Common/Consts.h"
#include "sdk/remoteconfig/DesktopRemoteConfig.h"

namespace {

// The shipped document is what a player without a server plays with: it must say what the
// built-in table says, key for key.
TEST(BundledDocument, HoldsEveryBuiltInDefault) {
    Sdk::RemoteConfig::DesktopRemoteConfigOptions options;
    options.sourceUrl = std::string("file://") + ODDCARD_SOURCE_ASSETS + "/Config/remote.json";
    Sdk::RemoteConfig::DesktopRemoteConfig service(options);
    std::promise<FetchOutcome> outcome;
    // The lambda borrows the local promise, so the completion must run before this function
    // returns; blocking on the future sees to that. It may run only once, as a second set_value
    // throws std::future_error.
    service.Fetch(std::chrono::seconds(0), [&outcome](FetchOutcome ended) { outcome.set_value(ended); });
    ASSERT_EQ(outcome.get_future().get(), FetchOutcome::Completed);
    service.WaitForFetches();
    service.ActivateFetched();
    // Walks the built-in table, so a key that stands only in the document goes unnoticed. Values
    // are compared as text, whatever their type in the table.
    for (const auto& entry : Common::Consts::FBConfigParameter) {
        EXPECT_EQ(service.GetString(entry.key), Sdk::RemoteConfig::ToText(entry.value)) << entry.key;
    }
}

} // namespace
