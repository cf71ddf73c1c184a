#include "sdk/remoteconfig/DesktopRemoteConfig.h"

#include "engine/core/Result.h"
#include "engine/log/Log.h"
#include "engine/storage/Storage.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

namespace Sdk::RemoteConfig {

namespace {

std::optional<std::string> KeepText(std::string_view text) {
    return std::string(text);
}

const std::string* Find(const std::map<std::string, std::string, std::less<>>& values,
                        std::string_view key) {
    const auto found = values.find(key);
    return found == values.end() ? nullptr : &found->second;
}

} // namespace

namespace {

// Where the host part of an address begins: after "://" wherever it stands (a misspelt scheme
// still has its user part after it), after a scheme's ':' and its one or more slashes, or at
// the start.
std::size_t AuthorityStart(std::string_view url) {
    std::size_t slashesFrom = std::string_view::npos;
    if (const std::size_t mark = url.find("://"); mark != std::string_view::npos) {
        slashesFrom = mark + 1;
    } else if (const std::size_t colon = url.find(':');
               colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0])) &&
               colon + 1 < url.size() && url[colon + 1] == '/' &&
               std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
                   return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
               })) {
        slashesFrom = colon + 1;
    }
    if (slashesFrom == std::string_view::npos) {
        return 0;
    }
    return std::min(url.find_first_not_of('/', slashesFrom), url.size());
}

// Whether `text`, from the host part's start to an '@' past it, holds a ':' that is no host's
// port: a user's password then holds a '/' of its own. `hostLength`: the part before the first
// '/'; a port is a ':' there followed by digits alone, and an address in brackets keeps its own.
bool HoldsPassword(std::string_view text, std::size_t hostLength) {
    std::size_t from = 0;
    if (!text.empty() && text.front() == '[') {
        from = std::min(text.find(']'), hostLength);
    }
    for (std::size_t colon = text.find(':', from); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        if (colon >= hostLength) {
            return true;
        }
        const std::string_view port = text.substr(colon + 1, hostLength - colon - 1);
        if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

// The user information (`user:password@`) and the query string can carry an operator's
// secrets; the fragment is of no use in a log line. Whatever the address's shape, well formed
// or not (the log is where a malformed one is told): a password may hold an unencoded `#`, `?`,
// `@` or `/`, and the scheme may be misspelt or followed by one slash or none, so the user part
// is looked for before the query is cut. Where it is unclear, more is left out rather than less.
std::string AddressForLog(std::string_view url) {
    const std::size_t start = AuthorityStart(url);
    const std::size_t hostEnd = std::min(url.find('/', start), url.size());
    // The '@' that ends the user part, if there is one.
    std::size_t userEnd = url.substr(0, hostEnd).rfind('@');
    userEnd = userEnd != std::string_view::npos && userEnd >= start ? userEnd : std::string_view::npos;
    if (const std::size_t later = url.find('@', hostEnd);
        userEnd == std::string_view::npos && later != std::string_view::npos &&
        HoldsPassword(url.substr(start, later - start), hostEnd - start)) {
        userEnd = url.substr(0, std::min(url.find('/', later), url.size())).rfind('@');
    }
    std::string shown(url.substr(0, start));
    std::string_view rest = url.substr(userEnd == std::string_view::npos ? start : userEnd + 1);
    shown += rest.substr(0, rest.find_first_of("?#"));
    return Engine::Log::Escaped(shown);
}

namespace {

// Lower-cased because the callers compare with lower-case literals, so HTTPS counts as https.
// Without "://" the result is empty, which Fetch refuses like an unknown scheme.
std::string SchemeOf(std::string_view url) {
    const auto colon = url.find("://");
    std::string scheme(url.substr(0, colon == std::string_view::npos ? 0 : colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

// Shared by one transfer and its callbacks. The stop flag is only pointed to, so the service must
// outlive the transfer; its destructor joins the threads for that.
struct Download {
    std::string body;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* stopping = nullptr;
};

// Returning fewer bytes than were offered makes libcurl abort, and tooLarge tells that stop from a
// network error. The cap is tested before appending: with a cap of 100 and 90 bytes held, a chunk
// of 10 is taken and one of 11 ends the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto& download = *static_cast<Download*>(user);
    const std::size_t bytes = size * count;
    if (download.body.size() + bytes > download.maxBytes) {
        download.tooLarge = true;
        return 0;
    }
    download.body.append(data, bytes);
    return bytes;
}

// A non-zero return makes libcurl end with CURLE_ABORTED_BY_CALLBACK, which Transfer turns into a
// cancelled result.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Download*>(user)->stopping->load(std::memory_order_acquire) ? 1 : 0;
}

// libcurl is loaded by the first fetch that goes over the network, not linked: with its TLS,
// name-resolution and protocol libraries it is a third of everything the program maps at exec,
// and a launch that reads its document from a file (the bundled one) never needs it.
struct CurlLibrary {
    CURLcode (*globalInit)(long flags) = nullptr;
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL* curl, CURLoption option, ...) = nullptr;
    CURLcode (*easyPerform)(CURL* curl) = nullptr;
    CURLcode (*easyGetinfo)(CURL* curl, CURLINFO info, ...) = nullptr;
    void (*easyCleanup)(CURL* curl) = nullptr;
    const char* (*easyStrerror)(CURLcode code) = nullptr;
    // Why it cannot be used; empty once loaded and started.
    std::string error;
};

template <typename Function>
Engine::Result<void> Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr ? Engine::Result<void>::Ok()
                               : Engine::Result<void>::Failure(std::string("libcurl has no ") + name);
}

// Loaded once for the life of the program, from whichever fetch thread comes first.
const CurlLibrary& Curl() {
    static CurlLibrary curl;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* reason = dlerror();
            curl.error = std::string("libcurl could not be loaded: ") + (reason ? reason : "unknown reason");
            return;
        }
        const Engine::Result<void> bound[] = {
            Bind(library, "curl_global_init", curl.globalInit),
            Bind(library, "curl_easy_init", curl.easyInit),
            Bind(library, "curl_easy_setopt", curl.easySetopt),
            Bind(library, "curl_easy_perform", curl.easyPerform),
            Bind(library, "curl_easy_getinfo", curl.easyGetinfo),
            Bind(library, "curl_easy_cleanup", curl.easyCleanup),
            Bind(library, "curl_easy_strerror", curl.easyStrerror),
        };
        for (const Engine::Result<void>& function : bound) {
            if (!function.IsOk()) {
                curl.error = function.Error();
                return;
            }
        }
        if (curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            curl.error = "libcurl did not start";
        }
    });
    return curl;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The local path of a file:// address (an empty host or localhost, %XX escapes decoded); fails
// when it names another machine or holds an escape that is no byte or a NUL.
Engine::Result<std::string> LocalPathOf(std::string_view url) {
    std::string_view rest = url.substr(url.find("://") + 3);
    const auto slash = rest.find('/');
    std::string host(rest.substr(0, slash == std::string_view::npos ? rest.size() : slash));
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if ((!host.empty() && host != "localhost") || slash == std::string_view::npos) {
        return Engine::Result<std::string>::Failure("a file address must name a file on this machine");
    }
    rest = rest.substr(slash);
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(rest[i + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0)) {
            return Engine::Result<std::string>::Failure("the file address has a bad %-escape");
        }
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

struct Transferred {
    std::string error;
    // Stays 0 for a local file, and RunFetch judges the status only when it is not 0.
    long httpStatus = 0;
    // Stopped by the service closing, not failed.
    bool cancelled = false;
};

// How often a wait for a file's read looks up to see whether the service is closing.
constexpr int StopCheckMilliseconds = 100;

// One read of a file, shared by the fetch and the thread that does it; either may be the last
// to let go of it.
struct FileRead {
    FileRead(std::string file, std::size_t limit) : path(std::move(file)), maxBytes(limit) {}

    const std::string path;
    const std::size_t maxBytes;
    // Set by the fetch once it has stopped waiting: a pipe's read then gives up too.
    std::atomic<bool> abandoned{false};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::string error;
    std::string body;
};

// The file's bytes, at most `read.maxBytes` + 1 of them (one past the cap tells an oversized
// file from one exactly at it), or the reason in `read.error`. A pipe is opened without
// blocking and read only once poll says so: before any writer has come, a read would answer at
// once with an end of file that is none.
void ReadPath(FileRead& read) {
    const std::string shown = Engine::Log::Escaped(read.path);
    const int fd = ::open(read.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        read.error = "cannot open " + shown + ": " + std::strerror(errno);
        return;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        read.error = "cannot read " + shown + ": " + std::strerror(errno);
        return;
    }
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
        read.error = shown + (S_ISDIR(info.st_mode) ? " is a folder" : " is not a regular file");
        return;
    }
    const bool isPipe = S_ISFIFO(info.st_mode);
    std::string body(read.maxBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < body.size()) {
        if (isPipe) {
            if (read.abandoned.load(std::memory_order_acquire)) {
                return;
            }
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, StopCheckMilliseconds) <= 0) {
                continue;
            }
        }
        const ssize_t count = ::read(fd, body.data() + filled, body.size() - filled);
        if (count > 0) {
            filled += static_cast<std::size_t>(count);
        } else if (count == 0) {
            break;
        } else if (errno != EINTR && errno != EAGAIN) {
            read.error = "cannot read " + shown + ": " + std::strerror(errno);
            return;
        }
    }
    body.resize(filled);
    read.body = std::move(body);
}

// Reads the document of a file:// address, at most `download.maxBytes` of it, waiting no
// longer than the time-out and no longer than the service lives. A read can block where no
// poll reaches (a hung network mount), so it runs on a thread of its own that is let go, not
// joined: should it never come back, only that thread and the bytes it holds wait with it.
Transferred ReadLocalFile(std::string_view url, std::chrono::milliseconds timeout, Download& download) {
    const Engine::Result<std::string> local = LocalPathOf(url);
    if (!local.IsOk()) {
        return {.error = local.Error()};
    }
    const std::string& path = local.Value();
    const auto read = std::make_shared<FileRead>(path, download.maxBytes);
    std::thread([read] {
        ReadPath(*read);
        std::lock_guard lock(read->mutex);
        read->done = true;
        read->finished.notify_all();
    }).detach();

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(read->mutex);
    while (!read->done) {
        if (download.stopping->load(std::memory_order_acquire)) {
            read->abandoned.store(true, std::memory_order_release);
            return {.error = {}, .httpStatus = 0, .cancelled = true};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            read->abandoned.store(true, std::memory_order_release);
            return {.error = "nothing came from " + Engine::Log::Escaped(path) + " within " +
                             std::to_string(timeout.count()) + " ms"};
        }
        read->finished.wait_for(lock, std::chrono::milliseconds(StopCheckMilliseconds));
    }
    if (!read->error.empty()) {
        return {.error = read->error};
    }
    download.body = std::move(read->body);
    download.tooLarge = download.body.size() > download.maxBytes;
    return {};
}

// An http or https transfer into `download`, with every limit of `options`.
Transferred Transfer(const DesktopRemoteConfigOptions& options, Download& download) {
    const CurlLibrary& library = Curl();
    if (!library.error.empty()) {
        return {.error = library.error};
    }
    CURL* curl = library.easyInit();
    if (curl == nullptr) {
        return {.error = library.easyStrerror(CURLE_FAILED_INIT)};
    }
    // The function is variadic, so nothing converts an argument to the type libcurl reads: hence
    // the long literals and the casts. NOPROGRESS must be 0, or the progress callback is not
    // called and the stop flag goes unseen. NOSIGNAL is set because transfers run on worker
    // threads, where libcurl must not use signals for its timeouts.
    const auto set = library.easySetopt;
    char errorText[CURL_ERROR_SIZE] = {};
    set(curl, CURLOPT_URL, options.sourceUrl.c_str());
    set(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A server may move the document, but never onto the local disk.
    set(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(curl, CURLOPT_FOLLOWLOCATION, 1L);
    set(curl, CURLOPT_MAXREDIRS, options.maxRedirects);
    set(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    set(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) {
        set(curl, CURLOPT_CAINFO, options.caFile.c_str());
    }
    set(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    set(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    set(curl, CURLOPT_NOSIGNAL, 1L);
    set(curl, CURLOPT_WRITEFUNCTION, &Collect);
    set(curl, CURLOPT_WRITEDATA, &download);
    set(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    set(curl, CURLOPT_XFERINFODATA, &download);
    set(curl, CURLOPT_NOPROGRESS, 0L);
    set(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode result = library.easyPerform(curl);
    Transferred transferred;
    library.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &transferred.httpStatus);
    library.easyCleanup(curl);
    // A body refused by Collect ends as a write error with tooLarge already set, so it passes the
    // last branch without an error text and RunFetch words the reason. CURLE_FILESIZE_EXCEEDED is
    // the same cap noticed by libcurl itself, so it sets the same mark.
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        transferred.cancelled = true;
    } else if (result == CURLE_FILESIZE_EXCEEDED) {
        download.tooLarge = true;
    } else if (result != CURLE_OK && !download.tooLarge) {
        transferred.error = errorText[0] ? errorText : library.easyStrerror(result);
    }
    return transferred;
}

// What a document's value must be for a key of the default `type` (a DefaultValue index), or
// nothing when it may stand: a boolean key takes true or false, an integer key a whole number,
// both also as text converted when read ("true", "200"); a text key takes text only, so a
// number given for an advert slot is refused as the checker refuses it, not read as digits.
std::optional<std::string_view> Refusal(std::size_t type, const nlohmann::json& value) {
    if (value.is_string()) {
        return std::nullopt;
    }
    switch (type) {
    case 0: return value.is_boolean() ? std::nullopt : std::optional<std::string_view>("true or false");
    case 1: return value.is_number_integer() ? std::nullopt : std::optional<std::string_view>("a whole number");
    default: return "text";
    }
}

// The document's values as texts; a value of no usable type, or of another type than the key's
// default (`types`), is logged and left out, so that its key keeps the default. Fails when the
// document is not a JSON object.
Engine::Result<FetchedValues> ParseDocument(const std::string& body,
                                            const std::map<std::string, std::size_t, std::less<>>& types) {
    const nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return Engine::Result<FetchedValues>::Failure(document.is_discarded() ? "the document is not valid JSON"
                                                                               : "the document is not a JSON object");
    }
    FetchedValues values;
    for (const auto& [key, value] : document.items()) {
        const auto type = types.find(key);
        const std::optional<std::string_view> refusal =
            type == types.end() ? std::nullopt : Refusal(type->second, value);
        if (refusal) {
            const std::string shown = value.is_structured() ? std::string("(") + value.type_name() + ")" : value.dump();
            Engine::Log::Warning("Remote config \"" + Engine::Log::Escaped(key) + "\": the value " +
                                 Engine::Log::Escaped(shown) + " is not " + std::string(*refusal) +
                                 "; its default is used");
        } else if (value.is_string()) {
            values.emplace(key, value.get<std::string>());
        } else if (value.is_boolean()) {
            values.emplace(key, value.get<bool>() ? "true" : "false");
        } else if (value.is_number_integer()) {
            values.emplace(key, value.dump());
        } else {
            // A list or an object is named, not written out: printing one nested thousands deep
            // would recurse as deep as the document and overflow the fetch thread's stack.
            const std::string shown = value.is_structured() ? std::string("(") + value.type_name() + ")" : value.dump();
            Engine::Log::Warning("Remote config \"" + Engine::Log::Escaped(key) + "\": the value " + Engine::Log::Escaped(shown) +
                                 " is not text, an integer or a boolean; its default is used");
        }
    }
    return values;
}

constexpr const char* CreateTableSql =
    "CREATE TABLE IF NOT EXISTS activated (key TEXT PRIMARY KEY, value TEXT NOT NULL)";

// The activated values' file, opened for one load or one replacement. Keys and values reach
// SQLite only as bound parameters.
struct Store {
    std::unique_ptr<Engine::Storage::Database> database;
    std::string path;

    // A file that cannot be written is still read: the values kept by an earlier launch answer.
    bool Open(const std::string& file) {
        path = file;
        const auto prepare = [](Engine::Storage::Database& opened) {
            return !opened.IsWritable() || opened.Exec(CreateTableSql);
        };
        Engine::Storage::OpenResult result =
            Engine::Storage::Open(path, {.isReadingAllowed = true, .prepare = prepare});
        if (result.status == Engine::Storage::OpenStatus::MovedAside) {
            Engine::Log::Error(Engine::Storage::DescribeMovedAside("Remote config store", path, result) +
                               ", starting a new one");
        }
        database = std::move(result.database);
        if (database == nullptr) {
            Engine::Log::Error("Remote config: cannot open " + path + ": " + result.error +
                               "; activated values will not be kept");
            return false;
        }
        return true;
    }

    void LogFailure(std::string_view what) const {
        Engine::Log::Error("Remote config store " + path + ": " + database->GetLastError() + std::string(what));
    }
};

} // namespace

DesktopRemoteConfig::DesktopRemoteConfig() : DesktopRemoteConfig(DesktopRemoteConfigOptions{}) {}

DesktopRemoteConfig::DesktopRemoteConfig(DesktopRemoteConfigOptions newOptions) : options(std::move(newOptions)) {
    if (options.storePath.empty()) {
        return;
    }
    Store store;
    if (!store.Open(options.storePath)) {
        return;
    }
    Engine::Storage::Statement select = store.database->Prepare("SELECT key, value FROM activated");
    while (select.Step()) {
        using Engine::Storage::ValueType;
        if (select.GetType(0) != ValueType::Null && select.GetType(1) != ValueType::Null) {
            active.insert_or_assign(select.GetText(0), select.GetText(1));
        }
    }
    if (!select.IsDone()) {
        store.LogFailure("");
    }
}

// The flag goes up before the join, so that a running network transfer stops at its next progress
// call and need not reach its timeout.
DesktopRemoteConfig::~DesktopRemoteConfig() {
    stopping.store(true, std::memory_order_release);
    WaitForFetches();
}

// The threads are taken out under the lock and joined after it is released, because a completion
// that calls Fetch needs that lock to finish. A fetch started after the swap is not waited for.
// Must not be called from a worker's completion, as a thread cannot join itself.
void DesktopRemoteConfig::WaitForFetches() {
    std::vector<std::thread> running;
    {
        std::lock_guard lock(workersMutex);
        running.swap(workers);
    }
    for (std::thread& worker : running) {
        worker.join();
    }
}

// Nothing to check at start: the network library is loaded by the first fetch that needs it,
// and a fetch that cannot load it faults with the reason logged.
DependencyStatus DesktopRemoteConfig::CheckDependencies() { return DependencyStatus::Available; }

void DesktopRemoteConfig::Fetch(std::chrono::seconds maxCacheAge, FetchCompletion done) {
    if (options.sourceUrl.empty()) {
        done(FetchOutcome::Completed);
        return;
    }
    const std::string scheme = SchemeOf(options.sourceUrl);
    if (scheme != "http" && scheme != "https" && scheme != "file") {
        Engine::Log::Error("Remote config: " + AddressForLog(options.sourceUrl) +
                           " is not an http, https or file address; nothing is fetched");
        {
            std::lock_guard lock(mutex);
            status = LastFetchStatus::Failure;
        }
        done(FetchOutcome::Faulted);
        return;
    }
    std::lock_guard lock(workersMutex);
    workers.emplace_back([this, maxCacheAge, done = std::move(done)] { RunFetch(maxCacheAge, done); });
}

void DesktopRemoteConfig::RunFetch(std::chrono::seconds maxCacheAge, const FetchCompletion& done) {
    {
        std::lock_guard lock(mutex);
        if (maxCacheAge.count() > 0 && status == LastFetchStatus::Success &&
            std::chrono::steady_clock::now() - fetchedAt <= maxCacheAge) {
            done(FetchOutcome::Completed);
            return;
        }
    }
    Download download;
    download.maxBytes = options.maxBytes;
    download.stopping = &stopping;
    // A file is read here; only the network goes through libcurl.
    const Transferred transferred = SchemeOf(options.sourceUrl) == "file"
                                        ? ReadLocalFile(options.sourceUrl, options.timeout, download)
                                        : Transfer(options, download);
    if (transferred.cancelled) {
        done(FetchOutcome::Cancelled);
        return;
    }

    const std::string where = AddressForLog(options.sourceUrl);
    std::string error = transferred.error;
    std::optional<FetchedValues> values;
    if (download.tooLarge) {
        error = "the answer is larger than " + std::to_string(options.maxBytes) + " bytes";
    } else if (error.empty() && transferred.httpStatus != 0 &&
               (transferred.httpStatus < 200 || transferred.httpStatus > 299)) {
        error = "the server answered " + std::to_string(transferred.httpStatus);
    } else if (error.empty()) {
        std::map<std::string, std::size_t, std::less<>> types;
        {
            std::lock_guard lock(mutex);
            types = defaultTypes;
        }
        Engine::Result<FetchedValues> parsed = ParseDocument(download.body, types);
        if (parsed.IsOk()) {
            values = std::move(parsed).Value();
        } else {
            error = parsed.Error();
        }
    }
    {
        std::lock_guard lock(mutex);
        if (values) {
            fetched = std::move(*values);
            status = LastFetchStatus::Success;
            fetchedAt = std::chrono::steady_clock::now();
        } else {
            status = LastFetchStatus::Failure;
        }
    }
    if (!error.empty()) {
        Engine::Log::Warning("Remote config fetch from " + where + " failed: " + error);
    }
    done(error.empty() ? FetchOutcome::Completed : FetchOutcome::Faulted);
}

LastFetchStatus DesktopRemoteConfig::GetLastFetchStatus() const {
    std::lock_guard lock(mutex);
    return status;
}

// The values are copied and the mutex released first, because Activate takes the same mutex. A
// failed fetch also holds back an earlier document that was fetched well, since only the status is
// asked.
void DesktopRemoteConfig::ActivateFetched() {
    FetchedValues values;
    {
        std::lock_guard lock(mutex);
        if (status != LastFetchStatus::Success) {
            return;
        }
        values = fetched;
    }
    Activate(std::move(values));
}

void DesktopRemoteConfig::Persist(const FetchedValues& values) {
    if (options.storePath.empty()) {
        return;
    }
    Store store;
    if (!store.Open(options.storePath)) {
        return;
    }
    Engine::Storage::Database& database = *store.database;
    // All or nothing: a failure half-way leaves the values kept from before.
    Engine::Storage::Transaction replace(database);
    bool ok = replace && database.Exec("DELETE FROM activated");
    Engine::Storage::Statement insert = database.Prepare("INSERT INTO activated (key, value) VALUES (?1, ?2)");
    ok = ok && insert;
    for (auto it = values.begin(); ok && it != values.end(); ++it) {
        ok = insert.BindText(1, it->first) && insert.BindText(2, it->second) && insert.Run();
    }
    ok = ok && replace.Commit();
    if (!ok) {
        store.LogFailure("; the values kept from before stay");
    }
}

void DesktopRemoteConfig::SetDefaults(const Defaults& newDefaults) {
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, std::size_t, std::less<>> types;
    for (const DefaultEntry& entry : newDefaults) {
        texts.insert_or_assign(entry.key, ToText(entry.value));
        types.insert_or_assign(entry.key, entry.value.index());
    }
    std::lock_guard lock(mutex);
    defaults = std::move(texts);
    defaultTypes = std::move(types);
    ++valuesAge;
}

void DesktopRemoteConfig::Activate(FetchedValues values) {
    // Kept before it answers, so that what this launch reads is what the next one starts with.
    std::lock_guard persistLock(persistMutex);
    Persist(values);
    std::lock_guard lock(mutex);
    active = std::move(values);
    ++valuesAge;
}

std::optional<std::string> DesktopRemoteConfig::GetString(std::string_view key) const {
    return Read<std::string>(key, "text", &KeepText);
}

std::optional<std::int64_t> DesktopRemoteConfig::GetLong(std::string_view key) const {
    return Read<std::int64_t>(key, "an integer", &ParseLong);
}

std::optional<bool> DesktopRemoteConfig::GetBool(std::string_view key) const {
    return Read<bool>(key, "a boolean", &ParseBool);
}

template <typename T>
std::optional<T> DesktopRemoteConfig::Read(std::string_view key, std::string_view typeName,
                                           std::optional<T> (*parse)(std::string_view)) const {
    std::optional<T> result;
    std::string fault;
    std::uint64_t age = 0;
    {
        std::lock_guard lock(mutex);
        const std::string* activeText = Find(active, key);
        const std::string* defaultText = Find(defaults, key);
        if (activeText) {
            result = parse(*activeText);
            if (!result) {
                fault = "Remote config \"" + Engine::Log::Escaped(key) + "\": the value \"" + Engine::Log::Escaped(*activeText) +
                        "\" is not " + std::string(typeName) +
                        (defaultText ? "; its default is used" : " and the key has no default");
            }
        }
        if (!result && defaultText) {
            result = parse(*defaultText);
            if (!result && fault.empty()) {
                fault = "Remote config \"" + Engine::Log::Escaped(key) + "\": the default \"" +
                        Engine::Log::Escaped(*defaultText) + "\" is not " + std::string(typeName);
            }
        }
        age = valuesAge;
    }
    // Said outside `mutex`: a log sink must never be able to stall a fetch thread.
    if (!fault.empty()) {
        std::lock_guard faultsLock(faultsMutex);
        if (age > faultsAge) {
            faults.ForgetAll();
            faultsAge = age;
        }
        if (age == faultsAge) {
            faults.Warning(fault, fault);
        } else {
            // Read from values already replaced: nothing of theirs is remembered any more.
            Engine::Log::Warning(fault);
        }
    }
    return result;
}

} // namespace Sdk::RemoteConfig
