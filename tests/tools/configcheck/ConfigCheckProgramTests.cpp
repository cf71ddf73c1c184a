// The checker as the operator runs it: what it prints of a hostile document, and a report that
// cannot be written.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Checked {
    int status = -1;
    std::string output;
    std::string errors;
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t count = 0; (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// The checker on `document`, its report into `output` (a pipe read here when empty).
Checked RunChecker(const fs::path& document, const std::string& output = "") {
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const int report = output.empty() ? out[1] : ::open(output.c_str(), O_WRONLY);
        ::dup2(report, STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(err[0]);
        ::execl(ODDCARD_CONFIGCHECK, ODDCARD_CONFIGCHECK, document.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    Checked checked;
    checked.output = ReadAll(out[0]);
    checked.errors = ReadAll(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    checked.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return checked;
}

fs::path CaseFolder(const std::string& name) {
    const fs::path folder = fs::path(ODDCARD_TEST_BINARY_DIR) / "configcheck" / name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    return folder;
}

// A key or a file name may hold a line break or a terminal's control sequence: each is shown
// escaped, so the document can neither clear the operator's terminal nor print an "ok" line of
// its own. Before, both reached the terminal raw.
TEST(ConfigCheckProgram, ControlCharactersOfTheDocumentAndItsNameAreShownEscaped) {
    const fs::path folder = CaseFolder("escaped");
    const fs::path document = folder / "odd\x1b[2Jname\n.json";
    std::ofstream(document) << R"({"Forged\u001b[2J\nremote.json: ok\r": 1, "AndroidTotalStage": "x\u0007"})";
    const Checked checked = RunChecker(document);
    EXPECT_EQ(checked.status, 1) << checked.output << checked.errors;
    EXPECT_EQ(checked.output.find_first_of("\x1b\r\x07"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("Forged\\x1b[2J\\nremote.json: ok\\r"), std::string::npos) << checked.output;
    const std::string shownName = (folder / "odd\\x1b[2Jname\\n.json").string();
    for (std::size_t start = 0; start < checked.output.size();) {
        const std::size_t end = checked.output.find('\n', start);
        const std::string line = checked.output.substr(start, end - start);
        EXPECT_EQ(line.rfind(shownName + ": ", 0), 0u) << "every line starts with the file's name: " << line;
        start = end == std::string::npos ? checked.output.size() : end + 1;
    }
    EXPECT_EQ(checked.output.substr(checked.output.rfind('\n', checked.output.size() - 2) + 1), shownName + ": not usable\n");
}

// A report that never arrived must not pass for one that found nothing wrong.
TEST(ConfigCheckProgram, AReportThatCannotBeWrittenIsAFailure) {
    const fs::path document = fs::path(ODDCARD_SOURCE_ASSETS) / "Config" / "remote.json";
    ASSERT_EQ(RunChecker(document).status, 0);
    const Checked full = RunChecker(document, "/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.errors.find("cannot write the report: No space left on device"), std::string::npos) << full.errors;
}

} // namespace
