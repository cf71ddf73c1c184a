// Temporary folders and child processes for the settings tests: a settings file is only
// trustworthy if it survives another process, a kill and a folder it cannot write.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace SettingsTests {

// A fresh folder under the system's temporary folder, removed (whatever its permissions) with
// everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "oddcard-settings-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot create a temporary folder";
        }
        path = pattern;
        // Readable by the unprivileged user the read-only cases run as.
        chmod(path.c_str(), 0755);
    }
    ~TempFolder() {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored)) {
            if (entry.is_directory(ignored)) {
                chmod(entry.path().c_str(), 0755);
            }
        }
        chmod(path.c_str(), 0755);
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

inline std::string ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// What a child process reports back: one line per failed check.
class ChildChecks {
public:
    explicit ChildChecks(int fd) : fd(fd) {}
    void Expect(bool condition, const std::string& what) {
        if (!condition) {
            const std::string line = what + "\n";
            [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
        }
    }

private:
    int fd;
};

// Runs `body` in a forked child and turns its failed checks into failures of the calling test.
// `asUnprivileged`: the child drops root first, so that file permissions bind it (tests often
// run as root, which ignores a read-only folder).
inline void RunInChild(const std::function<void(ChildChecks&)>& body, bool asUnprivileged = false) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        ChildChecks checks(fds[1]);
        if (asUnprivileged && geteuid() == 0) {
            constexpr uid_t Nobody = 65534;
            if (setgid(Nobody) != 0 || setuid(Nobody) != 0) {
                checks.Expect(false, "cannot drop root");
                _exit(1);
            }
        }
        try {
            body(checks);
        } catch (...) {
            checks.Expect(false, "the child threw");
        }
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buffer[512];
    ssize_t count = 0;
    while ((count = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        report.append(buffer, static_cast<std::size_t>(count));
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(report, "") << "failed in the child process";
}

} // namespace SettingsTests
