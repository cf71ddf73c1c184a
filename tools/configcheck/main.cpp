// oddcard-configcheck FILE: lists every problem of a remote-config document, one a line, and
// exits 1 when any is an error (warnings and notes alone: 0), 2 when the file cannot be read or
// the report cannot be written.
#include "ConfigCheck.h"

#include "engine/log/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A report that never arrived (standard output closed, its device full) tells the operator
// nothing: it must not pass for one that found nothing wrong.
bool IsReportWritten() {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) {
        return true;
    }
    std::fprintf(stderr, "oddcard-configcheck: cannot write the report: %s\n",
                 errno != 0 ? std::strerror(errno) : "write error");
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fputs(ConfigCheck::UsageText().c_str(), argc == 2 ? stdout : stderr);
        if (argc == 2 && !IsReportWritten()) {
            return 2;
        }
        return argc == 2 ? 0 : 2;
    }
    const std::string path = argv[1];
    // The file's name, the document's keys and the values quoted in the messages come from
    // outside: a line break or a terminal's control sequence in them is shown escaped, so a
    // document can neither clear the operator's terminal nor forge an "ok" line.
    const std::string shownPath = Engine::Log::Escaped(path);
    const Engine::Result<std::string> text = ConfigCheck::ReadDocument(path);
    if (!text) {
        std::fprintf(stderr, "oddcard-configcheck: cannot read %s: %s\n", shownPath.c_str(),
                     Engine::Log::Escaped(text.Error()).c_str());
        return 2;
    }
    const std::vector<ConfigCheck::Problem> problems = ConfigCheck::CheckDocument(text.Value());
    for (const ConfigCheck::Problem& problem : problems) {
        const std::string severity(ConfigCheck::SeverityName(problem.severity));
        const std::string key = problem.key.empty() ? "" : Engine::Log::Escaped(problem.key) + ": ";
        std::printf("%s: %s: %s%s\n", shownPath.c_str(), severity.c_str(), key.c_str(),
                    Engine::Log::Escaped(problem.message).c_str());
    }
    const bool failed = ConfigCheck::HasErrors(problems);
    std::printf("%s: %s\n", shownPath.c_str(), failed ? "not usable" : "ok");
    if (!IsReportWritten()) {
        return 2;
    }
    return failed ? 1 : 0;
}
