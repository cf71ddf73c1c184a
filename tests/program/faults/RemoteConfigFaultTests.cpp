// Bad remote configuration, value by value and as the program meets it: each of the game's keys
// given a value of another type, an empty string, a number far out of range or left out; whole
// documents cut short, nested absurdly deep or not JSON; servers that are slow, refuse the
// connection or hang up in the middle of the body. The game must log what it could not use,
// answer the key's default instead, and reach its title screen within the fetch's time-out.
#include "program/faults/ProgramProcess.h"

#include "engine/log/Log.h"
#include "game/Common/Consts.h"
#include "game/Common/FBConfigCheck.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "sdk/remoteconfig/DesktopRemoteConfig.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <optional>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Common::Velmo::FBConfigUtility;
using FaultTests::CaseFolder;
using FaultTests::ProgramProcess;
using FaultTests::ReadFile;
using nlohmann::json;
using Sdk::RemoteConfig::DefaultValue;

// ---------------------------------------------------------------------------------------------
// Values: every key with every kind of bad value, through a real fetch of a document.

// A value of each JSON type the document may hold, and what a reader of `declared` gets.
struct BadValue {
    const char* name;
    json value;
};

const std::vector<BadValue> BadValues = {
    {"an object", json::object({{"value", 1}})},
    {"an array", json::array({1, 2})},
    {"null", nullptr},
    {"a fraction", 2.5},
    {"a word", "many"},
    {"an empty string", ""},
    {"a boolean", true},
    {"a number past 64 bits", json::parse("99999999999999999999999")},
    {"a number past 64 bits, as text", "-99999999999999999999999"},
    {"a huge exponent", json::parse("1e308")},
    // Under the document's size cap with every key holding it.
    {"a long text", std::string(5000, '7')},
};

// Whether the game uses the value (it answers it) or must fall back to the default (and log it):
// a value of the key's type (a number or a boolean may also come as its text), converted, that
// the game's check of the key's form takes.
bool IsUsable(const std::string& key, const DefaultValue& declared, const json& value) {
    std::optional<Common::FBConfigCheck::Value> read;
    if (std::holds_alternative<std::int32_t>(declared)) {
        if (const auto number = Sdk::RemoteConfig::ParseLong(value.is_string() ? value.get<std::string>()
                                                             : value.is_number_integer() ? value.dump()
                                                                                         : std::string())) {
            read = *number;
        }
    } else if (std::holds_alternative<bool>(declared)) {
        if (const auto flag = Sdk::RemoteConfig::ParseBool(value.is_string() ? value.get<std::string>()
                                                           : value.is_boolean() ? value.dump()
                                                                                : std::string())) {
            read = *flag;
        }
    } else if (value.is_string()) {
        read = value.get<std::string>();
    }
    if (!read) {
        return false;
    }
    const auto finding = Common::FBConfigCheck::Check(key, *read);
    return !finding || finding->severity != Common::FBConfigCheck::Severity::Error;
}

std::string DefaultText(const DefaultValue& value) { return Sdk::RemoteConfig::ToText(value); }

std::string ReadAsDeclared(const std::string& key, const DefaultValue& declared) {
    if (std::holds_alternative<std::int32_t>(declared)) {
        return std::to_string(FBConfigUtility::GetValueLong(key));
    }
    if (std::holds_alternative<bool>(declared)) {
        return FBConfigUtility::GetValueBool(key) ? "true" : "false";
    }
    return FBConfigUtility::GetValueString(key);
}

// `document` in a file of `folder`, as the service's source.
Sdk::RemoteConfig::DesktopRemoteConfigOptions Serving(const fs::path& folder, const json& document) {
    const fs::path file = folder / "remote.json";
    std::ofstream(file, std::ios::trunc) << document.dump();
    Sdk::RemoteConfig::DesktopRemoteConfigOptions options;
    options.sourceUrl = "file://" + file.string();
    return options;
}

// The start-up's course with the game's defaults: registered, fetched, activated; the game then
// reads through FBConfigUtility.
Sdk::RemoteConfig::FetchOutcome FetchAndActivate(Sdk::RemoteConfig::DesktopRemoteConfig& service) {
    service.SetDefaults(Common::Consts::FBConfigParameter);
    FBConfigUtility::SetService(&service);
    std::promise<Sdk::RemoteConfig::FetchOutcome> ended;
    service.Fetch(0s, [&](Sdk::RemoteConfig::FetchOutcome outcome) { ended.set_value(outcome); });
    const Sdk::RemoteConfig::FetchOutcome outcome = ended.get_future().get();
    service.WaitForFetches();
    service.ActivateFetched();
    return outcome;
}

// A good value of the key's type and form that is not its default.
json OtherGoodValue(const std::string& key, const DefaultValue& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        return *number + 1;
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return !*flag;
    }
    // The default with its last character changed, which keeps the form of an id, or with a
    // digit more.
    const std::string& text = std::get<std::string>(value);
    for (const char last : std::string_view("0123456789abcdef")) {
        std::string candidate = text.empty() ? std::string(1, last) : text.substr(0, text.size() - 1) + last;
        if (candidate != text && IsUsable(key, value, candidate)) {
            return candidate;
        }
    }
    return text + "1";
}

TEST(RemoteConfigValues, EveryKeyWithABadValueIsLoggedAndAnswersItsDefault) {
    const fs::path folder = CaseFolder("config-values");
    for (const BadValue& bad : BadValues) {
        SCOPED_TRACE(bad.name);
        // All keys at once in one document: one key's bad value must not spoil another's.
        json document = json::object();
        for (const auto& entry : Common::Consts::FBConfigParameter) {
            document[entry.key] = bad.value;
        }
        Sdk::RemoteConfig::DesktopRemoteConfig service(Serving(folder, document));
        Engine::Log::Capture log;
        ASSERT_EQ(FetchAndActivate(service), Sdk::RemoteConfig::FetchOutcome::Completed);

        for (const auto& entry : Common::Consts::FBConfigParameter) {
            const std::string answered = ReadAsDeclared(entry.key, entry.value);
            if (IsUsable(entry.key, entry.value, bad.value)) {
                EXPECT_NE(answered, DefaultText(entry.value)) << entry.key << " takes the value";
                continue;
            }
            EXPECT_EQ(answered, DefaultText(entry.value)) << entry.key;
            bool isLogged = false;
            for (const Engine::LogEntry& line : log.Entries()) {
                isLogged = isLogged || (line.level != Engine::LogLevel::Info &&
                                        line.text.find("\"" + entry.key + "\"") != std::string::npos);
            }
            EXPECT_TRUE(isLogged) << entry.key << " falls back without a word";
        }
        FBConfigUtility::SetService(nullptr);
    }
}

TEST(RemoteConfigValues, AKeyLeftOutAnswersItsDefaultWithoutAWord) {
    const fs::path folder = CaseFolder("config-missing");
    for (const auto& left : Common::Consts::FBConfigParameter) {
        // Every other key is changed, so the left-out one is seen to keep its own default.
        json document = json::object();
        for (const auto& entry : Common::Consts::FBConfigParameter) {
            if (entry.key != left.key) {
                document[entry.key] = OtherGoodValue(entry.key, entry.value);
            }
        }
        Sdk::RemoteConfig::DesktopRemoteConfig service(Serving(folder, document));
        Engine::Log::Capture log;
        ASSERT_EQ(FetchAndActivate(service), Sdk::RemoteConfig::FetchOutcome::Completed);
        EXPECT_EQ(ReadAsDeclared(left.key, left.value), DefaultText(left.value)) << left.key;
        for (const auto& entry : Common::Consts::FBConfigParameter) {
            if (entry.key != left.key) {
                EXPECT_NE(ReadAsDeclared(entry.key, entry.value), DefaultText(entry.value)) << entry.key;
            }
        }
        EXPECT_TRUE(log.Entries().empty()) << left.key << ": " << log.Entries().front().text;
        FBConfigUtility::SetService(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// The program: start-up against broken documents and servers.

// A config server on the loopback interface that answers each path with a prepared fault.
class FaultyConfigServer {
public:
    FaultyConfigServer() {
        server.Get(R"(/doc/(\d+))", [this](const httplib::Request& request, httplib::Response& answer) {
            answer.set_content(documents.at(std::stoul(request.matches[1].str())), "application/json");
        });
        server.Get("/status500", [](const httplib::Request&, httplib::Response& answer) { answer.status = 500; });
        // A byte every so often, long past the program's transfer time-out.
        server.Get("/drip", [this](const httplib::Request&, httplib::Response& answer) {
            answer.set_chunked_content_provider("application/json", [this](std::size_t, httplib::DataSink& sink) {
                for (int i = 0; i < 600 && !stopping; ++i) {
                    std::this_thread::sleep_for(50ms);
                    if (!sink.write(" ", 1)) {
                        return false;
                    }
                }
                sink.done();
                return true;
            });
        });
        // Says a whole document is coming, sends its first bytes, and hangs up.
        server.Get("/hangup", [](const httplib::Request&, httplib::Response& answer) {
            answer.set_content_provider(
                4000, "application/json", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset > 0) {
                        return false;
                    }
                    const std::string start = R"({"AndroidTotalStage": 30, "InfoUrl": "https://exa)";
                    sink.write(start.data(), start.size());
                    return false;
                });
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // No ready signal: stop() before the accept loop runs would leave join() hanging.
        while (!server.is_running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~FaultyConfigServer() {
        stopping = true;
        server.stop();
        thread.join();
    }

    std::string Serve(std::string document) {
        documents.push_back(std::move(document));
        return Url("/doc/" + std::to_string(documents.size() - 1));
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

private:
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::vector<std::string> documents;
};

// A loopback port with nothing listening on it: connections are refused.
int RefusingPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::string AllKeys(const std::function<json(const DefaultValue&)>& value) {
    json document = json::object();
    for (const auto& entry : Common::Consts::FBConfigParameter) {
        document[entry.key] = value(entry.value);
    }
    return document.dump();
}

std::string Nested(std::size_t depth) {
    std::string text = R"({"AndroidTotalStage": 30, "deep": )";
    text += std::string(depth, '[') + std::string(depth, ']') + "}";
    return text;
}

struct StartupCase {
    std::string name;
    std::string url;
};

// Start-up on each fault: the title, then a stage begun and left to run out, as a player would.
const char* const ToTheTitleAndPlay = R"({"waitFor": "TitlePresenter/startButton", "timeout": 40}
{"press": "TitlePresenter/startButton"}
{"waitFor": "SelectPresenter/howToOkButton", "timeout": 10}
{"press": "SelectPresenter/howToOkButton"}
{"waitFor": "ConfirmPresenter/missPopup", "timeout": 40}
{"quit": true}
)";

TEST(ProgramRemoteConfig, StartUpReachesTheTitleWhateverTheConfigServerDoes) {
    FaultyConfigServer server;
    const std::string valid = AllKeys([](const DefaultValue& value) {
        return std::holds_alternative<std::string>(value) ? json(Sdk::RemoteConfig::ToText(value))
                                                          : json::parse(Sdk::RemoteConfig::ToText(value));
    });
    const std::vector<StartupCase> cases = {
        {"a good document", server.Serve(valid)},
        {"every key missing", server.Serve("{}")},
        {"every key an object", server.Serve(AllKeys([](const DefaultValue&) { return json::object(); }))},
        {"every key a word", server.Serve(AllKeys([](const DefaultValue&) { return json("many"); }))},
        {"every key empty", server.Serve(AllKeys([](const DefaultValue&) { return json(""); }))},
        {"every key null", server.Serve(AllKeys([](const DefaultValue&) { return json(nullptr); }))},
        {"every key a fraction", server.Serve(AllKeys([](const DefaultValue&) { return json(0.5); }))},
        {"every number the largest", server.Serve(AllKeys([](const DefaultValue& value) {
             return std::holds_alternative<std::string>(value) ? json(std::string(20000, '9'))
                                                               : json(INT64_MAX);
         }))},
        {"every number the smallest", server.Serve(AllKeys([](const DefaultValue& value) {
             return std::holds_alternative<std::string>(value) ? json("-1") : json(INT64_MIN);
         }))},
        {"every number zero", server.Serve(AllKeys([](const DefaultValue&) { return json(0); }))},
        {"every number negative", server.Serve(AllKeys([](const DefaultValue&) { return json(-1); }))},
        {"the document cut short", server.Serve(valid.substr(0, valid.size() / 2))},
        {"nested 100000 deep", server.Serve(Nested(100000))},
        {"not JSON", server.Serve("<html><body>502 Bad Gateway</body></html>")},
        {"binary junk", server.Serve(std::string("\x00\xff\xfe{\x01", 5) + std::string(3000, '\x80'))},
        {"a list", server.Serve("[1, 2, 3]")},
        {"a server error", server.Url("/status500")},
        {"a server too slow", server.Url("/drip")},
        {"a server that hangs up mid-body", server.Url("/hangup")},
        {"a connection refused", "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/remote.json"},
    };

    double baseline = -1.0;
    for (const StartupCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = CaseFolder("config-startup-" + std::to_string(&c - cases.data()));
        const fs::path script = folder / "script.jsonl";
        std::ofstream(script) << ToTheTitleAndPlay;
        // No app-open advert over the title, which the script presses at once.
        ProgramProcess program({"--headless", "--seed", "5", "--ads", R"({"appOpen": {"fillRate": 0}})", "--data-dir", (folder / "data").string(), "--config-url",
                                c.url, "--script", script.string()},
                               folder / "stderr.txt");
        std::vector<json> answers;
        for (const std::string& line : program.ReadAllLines(180s)) {
            answers.push_back(json::parse(line, nullptr, false));
        }
        const std::optional<int> status = program.Wait(60s);
        const std::string errors = ReadFile(folder / "stderr.txt");
        EXPECT_EQ(status, 0) << errors.substr(0, 3000);
        ASSERT_EQ(answers.size(), 6u) << errors.substr(0, 3000);
        for (const json& answer : answers) {
            EXPECT_EQ(answer["ok"], true) << answer.dump().substr(0, 300);
        }
        // Game seconds to the title: the fetch's wait may add up to its 10 s time-out to what a
        // good document takes, never more.
        const double title = answers[0]["t"].get<double>();
        if (baseline < 0.0) {
            baseline = title;
        }
        EXPECT_LE(title, baseline + 10.0) << "the title came at " << title << " s";
    }
}

} // namespace
