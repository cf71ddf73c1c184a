// The real program as a child process: its script fed through a pipe, its answers read line by
// line, its standard error kept in a file, and a kill at any moment. The fault tests damage what
// the program depends on and then watch what it does, so they need the program itself, not the
// scene in this process.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace FaultTests {

namespace fs = std::filesystem;

// A fresh folder under the build tree for one case; left behind for a look after a failure.
inline fs::path CaseFolder(const std::string& name) {
    const fs::path folder = fs::path(ODDCARD_TEST_BINARY_DIR) / "faults" / name;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    return folder;
}

inline std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a child does before it runs the program, for faults a folder's permissions cannot make.
struct ChildLimits {
    // RLIMIT_FSIZE in bytes; writes past it fail with EFBIG (SIGXFSZ is ignored, as a program
    // that handles its errors would see a full disk).
    std::optional<rlim_t> maxFileBytes;
    // Drop root first, so that file permissions bind the program (tests often run as root).
    bool asUnprivileged = false;
    // The program to run in place of the built one (a copy the dropped account can reach).
    std::string program = ODDCARD_PROGRAM;
};

// The account a run that drops root becomes: "nobody" where it is named, else its usual ids.
inline std::pair<uid_t, gid_t> UnprivilegedAccount() {
    if (const passwd* nobody = getpwnam("nobody")) {
        return {nobody->pw_uid, nobody->pw_gid};
    }
    return {65534, 65534};
}

// Why a process running as root cannot become an ordinary account here; empty when it can.
// A user namespace that maps only root, or a container without CAP_SETUID, has no other account.
inline std::string WhyNoUnprivilegedAccount() {
    const auto [uid, gid] = UnprivilegedAccount();
    int probe[2];
    if (pipe(probe) != 0) {
        return std::string("pipe: ") + std::strerror(errno);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(probe[0]);
        int error = 0;
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
            error = errno;
        }
        (void)!::write(probe[1], &error, sizeof error);
        _exit(0);
    }
    close(probe[1]);
    int error = 0;
    const bool answered = child > 0 && ::read(probe[0], &error, sizeof error) == static_cast<ssize_t>(sizeof error);
    close(probe[0]);
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    if (!answered) {
        return "the probe for an unprivileged account did not answer";
    }
    if (error != 0) {
        return "no unprivileged account can exist here: setuid(" + std::to_string(uid) + ") as root fails with \"" +
               std::strerror(error) + "\" (a user namespace mapping only root, or no CAP_SETUID)";
    }
    return "";
}

// A copy of the program and its assets, laid out as installed (bin/ and share/oddcard/assets),
// in a fresh folder under the system's temporary folder, with room beside it for a case's files.
// A run that drops root cannot enter the build tree when the checkout lies in a home only its
// owner may enter (root's own, a user's of mode 700): everything such a run reads lives here.
class ReachableProgram {
public:
    ReachableProgram() {
        std::string pattern = (fs::temp_directory_path() / "oddcard-faults-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = "mkdtemp: " + std::string(std::strerror(errno));
            return;
        }
        folder = pattern;
        std::error_code failed;
        constexpr auto Everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(folder, Everyone, failed);
        const fs::path bin = folder / "bin";
        const fs::path assets = folder / "share" / "oddcard" / "assets";
        fs::create_directories(bin, failed);
        fs::create_directories(assets, failed);
        // The installed tree merges the committed assets with those the generators drew.
        constexpr auto Tree = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        for (const char* root : {ODDCARD_SOURCE_ASSETS, ODDCARD_GENERATED_ASSETS}) {
            if (!failed) {
                fs::copy(root, assets, Tree, failed);
            }
        }
        if (!failed) {
            fs::copy_file(ODDCARD_PROGRAM, bin / "oddcard", failed);
        }
        if (failed) {
            error = "copying the program to " + folder.string() + ": " + failed.message();
            return;
        }
        // Read and enter for everyone, whatever the umask made of the copies.
        for (const auto& entry : fs::recursive_directory_iterator(folder, failed)) {
            const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
            const auto enterable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
            fs::permissions(entry.path(), entry.is_directory() || entry.path() == bin / "oddcard" ? readable | enterable : readable,
                            fs::perm_options::add, failed);
        }
    }
    ~ReachableProgram() {
        if (!folder.empty() && !keep) {
            std::error_code ignored;
            for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
            fs::remove_all(folder, ignored);
        }
    }
    ReachableProgram(const ReachableProgram&) = delete;
    ReachableProgram& operator=(const ReachableProgram&) = delete;

    // What went wrong making the copy; empty once it is made.
    const std::string& Error() const { return error; }
    std::string Program() const { return (folder / "bin" / "oddcard").string(); }
    // A fresh folder for one case's files, beside the copy.
    fs::path CaseFolder(const std::string& name) const {
        const fs::path made = folder / name;
        fs::create_directories(made);
        return made;
    }
    // Left behind for a look (after a failure).
    void Keep() { keep = true; }

private:
    fs::path folder;
    std::string error;
    bool keep = false;
};

// Standard input or output closed, or read from or written to this file (a folder, /dev/full)
// instead of the test's pipe.
struct ChildStreams {
    bool closeInput = false;
    bool closeOutput = false;
    std::string inputFile;
    std::string outputFile;
    // The output file opened for appending (a shell's `>>`), not written from its start.
    bool isOutputAppended = false;
};

class ProgramProcess {
public:
    // Runs the program with `arguments`; its standard error goes to `errorFile`.
    ProgramProcess(const std::vector<std::string>& arguments, const fs::path& errorFile, ChildLimits limits = {},
                   ChildStreams streams = {}) {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        // Everything the child needs is made before the fork: another thread of the test (a
        // config server) may hold the allocator's lock at that moment, and the child must not
        // allocate until it has become the program.
        std::string program = limits.program;
        std::vector<std::string> copies = arguments;
        std::vector<char*> argv;
        argv.push_back(program.data());
        for (std::string& argument : copies) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const std::pair<uid_t, gid_t> account = UnprivilegedAccount();
        pid = fork();
        if (pid < 0) {
            ADD_FAILURE() << "fork";
            return;
        }
        if (pid == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            const int error = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(error, STDERR_FILENO);
            for (int fd : {input[0], input[1], output[0], output[1], error}) {
                close(fd);
            }
            if (!streams.inputFile.empty()) {
                const int file = open(streams.inputFile.c_str(), O_RDONLY);
                dup2(file, STDIN_FILENO);
                close(file);
            }
            if (!streams.outputFile.empty()) {
                const int file = open(streams.outputFile.c_str(), O_WRONLY | (streams.isOutputAppended ? O_APPEND : 0));
                dup2(file, STDOUT_FILENO);
                close(file);
            }
            if (streams.closeInput) {
                close(STDIN_FILENO);
            }
            if (streams.closeOutput) {
                close(STDOUT_FILENO);
            }
            if (limits.maxFileBytes) {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{*limits.maxFileBytes, *limits.maxFileBytes};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (limits.asUnprivileged && geteuid() == 0) {
                if (setgroups(0, nullptr) != 0 || setgid(account.second) != 0 || setuid(account.first) != 0) {
                    _exit(126);
                }
            }
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        toChild = input[1];
        fromChild = output[0];
        // A child that dies while a line is being written must not kill the test with SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
    }

    ~ProgramProcess() {
        CloseInput();
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
            Wait(std::chrono::seconds(30));
        }
        if (fromChild >= 0) {
            close(fromChild);
        }
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Send(const std::string& line) {
        const std::string text = line + "\n";
        return toChild >= 0 && ::write(toChild, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    void CloseInput() {
        if (toChild >= 0) {
            close(toChild);
            toChild = -1;
        }
    }

    // The next line of standard output; nothing once the output has ended or `limit` has passed.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const auto end = buffered.find('\n'); end != std::string::npos) {
                std::string line = buffered.substr(0, end);
                buffered.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (fromChild < 0 || left.count() <= 0) {
                return std::nullopt;
            }
            pollfd ready{fromChild, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t count = ::read(fromChild, chunk, sizeof chunk);
            if (count <= 0) {
                close(fromChild);
                fromChild = -1;
                continue;
            }
            buffered.append(chunk, static_cast<std::size_t>(count));
        }
    }

    // The next line that is a JSON object (the script's answers, the bot's summary).
    std::optional<nlohmann::json> ReadAnswer(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (auto line = ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()))) {
            nlohmann::json answer = nlohmann::json::parse(*line, nullptr, false);
            if (answer.is_object()) {
                return answer;
            }
        }
        return std::nullopt;
    }

    void Kill() {
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
        }
    }

    // The exit status (or 128 + signal); nothing when the program is still running at `limit`.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!status && pid > 0) {
            int raw = 0;
            const pid_t done = waitpid(pid, &raw, WNOHANG);
            if (done == pid) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                break;
            }
            usleep(2000);
        }
        return status;
    }

    // Standard output to its end (the program ends once its script has and nothing drives it).
    std::vector<std::string> ReadAllLines(std::chrono::milliseconds limit) {
        std::vector<std::string> lines;
        while (auto line = ReadLine(limit)) {
            lines.push_back(*line);
        }
        return lines;
    }

private:
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    std::string buffered;
    std::optional<int> status;
};

// How many times `text` holds `part`.
inline int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

} // namespace FaultTests
