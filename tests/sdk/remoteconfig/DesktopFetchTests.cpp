#include "sdk/remoteconfig/DesktopRemoteConfig.h"

#include "engine/log/Log.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Sdk::RemoteConfig::DesktopRemoteConfig;
using Sdk::RemoteConfig::DesktopRemoteConfigOptions;
using Sdk::RemoteConfig::FetchOutcome;
using Sdk::RemoteConfig::LastFetchStatus;

constexpr std::size_t MaxBytes = 4096;

// A config server on the loopback interface, one path per way a server can answer.
class ConfigServer {
public:
    ConfigServer() {
        server.Get("/ok", [](const httplib::Request&, httplib::Response& answer) {
            answer.set_content(R"({"AndroidTotalStage": 30, "AndroidCamouflage": true, "InfoUrl": "https://example.org/p"})",
                               "application/json");
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& answer) { answer.status = 404; });
        server.Get("/slow", [](const httplib::Request&, httplib::Response& answer) {
            std::this_thread::sleep_for(1500ms);
            answer.set_content("{}", "application/json");
        });
        server.Get("/big", [](const httplib::Request&, httplib::Response& answer) {
            answer.set_content("{\"InfoUrl\": \"" + std::string(MaxBytes, 'x') + "\"}", "application/json");
        });
        server.Get("/bad", [](const httplib::Request&, httplib::Response& answer) {
            answer.set_content("{\"AndroidTotalStage\": 30,", "application/json");
        });
        server.Get("/list", [](const httplib::Request&, httplib::Response& answer) {
            answer.set_content("[1, 2]", "application/json");
        });
        server.Get("/mistyped", [](const httplib::Request&, httplib::Response& answer) {
            answer.set_content(R"({"AndroidTotalStage": "many", "AndroidInterstitialNum": 2.5, "AndroidMovieAdNum": 9,
                                   "AndroidCamouflage": 1, "InfoUrl": 200009})",
                               "application/json");
        });
        server.Get("/moved", [](const httplib::Request&, httplib::Response& answer) {
            answer.set_redirect("/ok");
        });
        server.Get("/loop", [](const httplib::Request&, httplib::Response& answer) {
            answer.set_redirect("/loop");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // No ready signal: stop() before the accept loop runs would leave join() hanging.
        while (!server.is_running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~ConfigServer() {
        server.stop();
        thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

private:
    httplib::Server server;
    int port = 0;
    std::thread thread;
};

FetchOutcome FetchOnce(DesktopRemoteConfig& service) {
    std::promise<FetchOutcome> outcome;
    service.Fetch(0s, [&outcome](FetchOutcome ended) { outcome.set_value(ended); });
    auto result = outcome.get_future().get();
    service.WaitForFetches();
    return result;
}

DesktopRemoteConfigOptions From(std::string url) {
    DesktopRemoteConfigOptions options;
    options.sourceUrl = std::move(url);
    options.timeout = 300ms;
    options.maxBytes = MaxBytes;
    return options;
}

const Sdk::RemoteConfig::Defaults TestDefaults = {
    {"AndroidTotalStage", 200}, {"AndroidCamouflage", false}, {"AndroidInterstitialNum", 2},
    {"AndroidMovieAdNum", 3},   {"InfoUrl", std::string("https://example.org/")},
};

fs::path TempDir(const std::string& name) {
    const fs::path dir = fs::path(ODDCARD_TEST_BINARY_DIR) / "fetch" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(DesktopFetch, AFetchedDocumentAnswersOnlyOnceActivated) {
    ConfigServer server;
    for (const char* path : {"/ok", "/moved"}) {
        DesktopRemoteConfig service(From(server.Url(path)));
        service.SetDefaults(TestDefaults);
        ASSERT_EQ(FetchOnce(service), FetchOutcome::Completed) << path;
        EXPECT_EQ(service.GetLastFetchStatus(), LastFetchStatus::Success) << path;
        EXPECT_EQ(service.GetLong("AndroidTotalStage"), 200) << path;
        service.ActivateFetched();
        EXPECT_EQ(service.GetLong("AndroidTotalStage"), 30) << path;
        EXPECT_EQ(service.GetBool("AndroidCamouflage"), true) << path;
        EXPECT_EQ(service.GetString("InfoUrl"), "https://example.org/p") << path;
    }
}

TEST(DesktopFetch, AFailedFetchFaultsAndKeepsTheActiveValues) {
    ConfigServer server;
    const fs::path missingFile = TempDir("missing") / "none.json";
    struct Case {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"not found", server.Url("/missing")},
        {"too slow", server.Url("/slow")},
        {"oversized body", server.Url("/big")},
        {"malformed JSON", server.Url("/bad")},
        {"not an object", server.Url("/list")},
        {"endless redirects", server.Url("/loop")},
        {"no such file", "file://" + missingFile.string()},
        {"unsupported scheme", "ftp://127.0.0.1/remote.json"},
        {"no scheme", "remote.json"},
    };
    for (const Case& c : cases) {
        DesktopRemoteConfig service(From(c.url));
        service.SetDefaults(TestDefaults);
        service.Activate({{"AndroidTotalStage", "40"}});
        EXPECT_EQ(FetchOnce(service), FetchOutcome::Faulted) << c.name;
        EXPECT_EQ(service.GetLastFetchStatus(), LastFetchStatus::Failure) << c.name;
        service.ActivateFetched();
        EXPECT_EQ(service.GetLong("AndroidTotalStage"), 40) << c.name;
    }
}

TEST(DesktopFetch, ARefusedConnectionFaults) {
    std::string url;
    {
        ConfigServer gone;
        url = gone.Url("/ok");
    }
    DesktopRemoteConfig service(From(url));
    EXPECT_EQ(FetchOnce(service), FetchOutcome::Faulted);
    EXPECT_EQ(service.GetLastFetchStatus(), LastFetchStatus::Failure);
}

TEST(DesktopFetch, MistypedValuesFallBackToTheirDefaultsKeyByKey) {
    ConfigServer server;
    DesktopRemoteConfig service(From(server.Url("/mistyped")));
    service.SetDefaults(TestDefaults);
    ASSERT_EQ(FetchOnce(service), FetchOutcome::Completed);
    service.ActivateFetched();
    EXPECT_EQ(service.GetLong("AndroidTotalStage"), 200);
    EXPECT_EQ(service.GetLong("AndroidInterstitialNum"), 2);
    EXPECT_EQ(service.GetLong("AndroidMovieAdNum"), 9);
    // A number for a boolean or a text key is the wrong type, as the checker says, not read as
    // true or as its digits.
    EXPECT_EQ(service.GetBool("AndroidCamouflage"), false);
    EXPECT_EQ(service.GetString("InfoUrl"), "https://example.org/");
}

TEST(DesktopFetch, AFileAddressIsRead) {
    const fs::path file = TempDir("file") / "remote.json";
    std::ofstream(file) << R"({"AndroidTotalStage": 12})";
    DesktopRemoteConfig service(From("file://" + file.string()));
    service.SetDefaults(TestDefaults);
    ASSERT_EQ(FetchOnce(service), FetchOutcome::Completed);
    service.ActivateFetched();
    EXPECT_EQ(service.GetLong("AndroidTotalStage"), 12);
}

// A file address is read by the game itself: only a file on this machine, its escapes decoded,
// no larger than a download may be.
TEST(DesktopFetch, FileAddressesNameAFileOnThisMachineOnly) {
    const fs::path dir = TempDir("file cases");
    std::ofstream(dir / "remote.json") << R"({"AndroidTotalStage": 12})";
    std::ofstream(dir / "big.json") << "{\"InfoUrl\": \"" << std::string(MaxBytes, 'x') << "\"}";
    const std::string escapedDir = fs::path(ODDCARD_TEST_BINARY_DIR).string() + "/fetch/file%20cases";
    struct Case {
        const char* name;
        std::string url;
        FetchOutcome outcome;
        long totalStage;
    };
    const Case cases[] = {
        {"an empty host", "file://" + (dir / "remote.json").string(), FetchOutcome::Completed, 12},
        {"localhost, in any case", "file://LocalHost" + (dir / "remote.json").string(), FetchOutcome::Completed, 12},
        {"a %20 in the path", "file://" + escapedDir + "/remote.json", FetchOutcome::Completed, 12},
        {"a query after the path", "file://" + (dir / "remote.json").string() + "?v=2", FetchOutcome::Completed, 12},
        {"another machine", "file://example.org" + (dir / "remote.json").string(), FetchOutcome::Faulted, 40},
        {"no path at all", "file://localhost", FetchOutcome::Faulted, 40},
        {"an escape that is no byte", "file://" + escapedDir + "%zz/remote.json", FetchOutcome::Faulted, 40},
        {"an escaped NUL", "file://" + (dir / "remote.json").string() + "%00.txt", FetchOutcome::Faulted, 40},
        {"a cut-off escape", "file://" + (dir / "remote.json").string() + "%2", FetchOutcome::Faulted, 40},
        {"a file over the size a download may be", "file://" + (dir / "big.json").string(), FetchOutcome::Faulted, 40},
        {"a folder", "file://" + dir.string(), FetchOutcome::Faulted, 40},
    };
    for (const Case& c : cases) {
        DesktopRemoteConfig service(From(c.url));
        service.SetDefaults(TestDefaults);
        service.Activate({{"AndroidTotalStage", "40"}});
        EXPECT_EQ(FetchOnce(service), c.outcome) << c.name;
        service.ActivateFetched();
        EXPECT_EQ(service.GetLong("AndroidTotalStage"), c.totalStage) << c.name;
    }
}

// A pipe nobody writes to (or a hung device) must hold the fetch no longer than its time-out,
// and never the service's end; what is neither a file nor a pipe is refused at once.
TEST(DesktopFetch, AFileAddressThatWouldBlockIsBoundedByTheTimeOut) {
    const fs::path dir = TempDir("blocking");
    const fs::path fifo = dir / "silent.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const char* device : {"/dev/zero", "/dev/null"}) {
        DesktopRemoteConfig service(From(std::string("file://") + device));
        EXPECT_EQ(FetchOnce(service), FetchOutcome::Faulted) << device;
    }
    {
        DesktopRemoteConfig service(From("file://" + fifo.string()));
        EXPECT_EQ(FetchOnce(service), FetchOutcome::Faulted);
        EXPECT_EQ(service.GetLastFetchStatus(), LastFetchStatus::Failure);
    }
    std::promise<FetchOutcome> outcome;
    {
        DesktopRemoteConfigOptions options = From("file://" + fifo.string());
        options.timeout = 600s;
        DesktopRemoteConfig service(options);
        service.Fetch(0s, [&outcome](FetchOutcome ended) { outcome.set_value(ended); });
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(outcome.get_future().get(), FetchOutcome::Cancelled);

    // A pipe that is written to is read like a file. A pipe of its own: the readers given up
    // above may still hold the first one open for a moment, and would take what is written.
    const fs::path written = dir / "written.fifo";
    ASSERT_EQ(::mkfifo(written.c_str(), 0600), 0);
    DesktopRemoteConfigOptions options = From("file://" + written.string());
    options.timeout = 5000ms;
    DesktopRemoteConfig service(options);
    service.SetDefaults(TestDefaults);
    std::thread writer([&written] { std::ofstream(written) << R"({"AndroidTotalStage": 13})"; });
    EXPECT_EQ(FetchOnce(service), FetchOutcome::Completed);
    writer.join();
    service.ActivateFetched();
    EXPECT_EQ(service.GetLong("AndroidTotalStage"), 13);
}

// A fetched value that holds a line break and terminal escapes can neither forge a log line nor
// reach a terminal as a control sequence.
TEST(DesktopFetch, FetchedValuesReachTheLogEscaped) {
    const fs::path dir = TempDir("escaped");
    std::ofstream(dir / "remote.json") << R"({"AndroidTotalStage": "1\n[error] forged\u001b[2J", "Key\r": [1]})";
    DesktopRemoteConfig service(From("file://" + (dir / "remote.json").string()));
    service.SetDefaults(TestDefaults);
    Engine::Log::Capture log;
    ASSERT_EQ(FetchOnce(service), FetchOutcome::Completed);
    service.ActivateFetched();
    EXPECT_EQ(service.GetLong("AndroidTotalStage"), 200);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "\"1\\n[error] forged\\x1b[2J\""));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "\"Key\\r\""));
    for (const Engine::LogEntry& entry : log.Entries()) {
        EXPECT_EQ(entry.text.find_first_of("\n\r\x1b"), std::string::npos) << entry.text;
    }
}

TEST(DesktopFetch, AnAddressIsLoggedWithoutItsSecrets) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://user:secret@config.example.org/remote.json", "http://config.example.org/remote.json"},
        {"https://token@config.example.org:8443/a?key=1", "https://config.example.org:8443/a"},
        {"http://a@b:c@host/x#part", "http://host/x"},
        {"http://host/path@not-user-info", "http://host/path@not-user-info"},
        {"http://user:pw@host", "http://host"},
        {"file:///tmp/remote.json?v=2", "file:///tmp/remote.json"},
        {"http://host/line\nbreak\x1b[2J", "http://host/line\\nbreak\\x1b[2J"},
        // A password holding what ends the host part, unencoded.
        {"http://user:pa#ss@host/x", "http://host/x"},
        {"http://user:pa?ss@host/x?k=1", "http://host/x"},
        {"http://user:pa/ss@host/x", "http://host/x"},
        {"http://user:p@ss@host/x", "http://host/x"},
        // Malformed: one slash, none, no scheme at all; the fetch refuses each, and says so.
        {"http:/user:pw@host/", "http:/host/"},
        {"http:user:pw@host/", "host/"},
        {"user:pw@host", "host"},
        {"ftp://user:pw@host/x", "ftp://host/x"},
        {"https:///user:pw@host", "https:///host"},
        {"ht!tp://user:pw@host/", "ht!tp://host/"},
        {"http//user:pw@host/", "host/"},
        {"http://user:@host/", "http://host/"},
        // Kept: a port, and an '@' in the path of an address with no user part.
        {"http://host:8080/a@b", "http://host:8080/a@b"},
        {"http://[::1]:8080/a@b", "http://[::1]:8080/a@b"},
        {"", ""},
    };
    for (const auto& [url, logged] : cases) {
        EXPECT_EQ(Sdk::RemoteConfig::AddressForLog(url), logged) << url;
    }
    // The address the fetch rejects as none it can fetch is logged without its password too.
    for (const char* url : {"http:/user:secret@host/", "ftp://user:secret@host/"}) {
        Engine::Log::Capture log;
        DesktopRemoteConfig service(From(url));
        EXPECT_EQ(FetchOnce(service), FetchOutcome::Faulted) << url;
        EXPECT_FALSE(log.Entries().empty()) << url;
        for (const Engine::LogEntry& entry : log.Entries()) {
            EXPECT_EQ(entry.text.find("secret"), std::string::npos) << entry.text;
        }
    }
}

TEST(DesktopFetch, ActivatedValuesAnswerAtTheNextLaunchBeforeItsFetch) {
    ConfigServer server;
    const fs::path store = TempDir("store") / "remoteconfig.db";
    {
        DesktopRemoteConfigOptions options = From(server.Url("/ok"));
        options.storePath = store.string();
        DesktopRemoteConfig first(options);
        first.SetDefaults(TestDefaults);
        ASSERT_EQ(FetchOnce(first), FetchOutcome::Completed);
        first.ActivateFetched();
    }
    DesktopRemoteConfigOptions options = From(server.Url("/missing"));
    options.storePath = store.string();
    DesktopRemoteConfig next(options);
    next.SetDefaults(TestDefaults);
    EXPECT_EQ(next.GetLong("AndroidTotalStage"), 30);
    // A failed fetch of the new launch leaves what was kept.
    EXPECT_EQ(FetchOnce(next), FetchOutcome::Faulted);
    EXPECT_EQ(next.GetBool("AndroidCamouflage"), true);
}

TEST(DesktopFetch, ClosingTheServiceCancelsAFetchInFlight) {
    ConfigServer server;
    std::promise<FetchOutcome> outcome;
    {
        DesktopRemoteConfigOptions options = From(server.Url("/slow"));
        options.timeout = 5000ms;
        DesktopRemoteConfig service(options);
        service.Fetch(0s, [&outcome](FetchOutcome ended) { outcome.set_value(ended); });
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(outcome.get_future().get(), FetchOutcome::Cancelled);
}

TEST(DesktopFetch, NoSourceCompletesAtOnceWithNothingToActivate) {
    DesktopRemoteConfig service;
    service.SetDefaults(TestDefaults);
    EXPECT_EQ(FetchOnce(service), FetchOutcome::Completed);
    EXPECT_EQ(service.GetLastFetchStatus(), LastFetchStatus::NoFetchYet);
    EXPECT_EQ(service.GetLong("AndroidTotalStage"), 200);
}

} // namespace
