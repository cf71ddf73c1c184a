// oddcard-configcheck FILE: lists every problem of a remote-config document, one a line, and
// exits 1 when any is an error (warnings and notes alone: 0), 2 when the file cannot be read.
#include "ConfigCheck.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fputs(ConfigCheck::UsageText().c_str(), argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const std::string path = argv[1];
    const Engine::Result<std::string> text = ConfigCheck::ReadDocument(path);
    if (!text) {
        std::fprintf(stderr, "oddcard-configcheck: cannot read %s: %s\n", path.c_str(), text.Error().c_str());
        return 2;
    }
    const std::vector<ConfigCheck::Problem> problems = ConfigCheck::CheckDocument(text.Value());
    for (const ConfigCheck::Problem& problem : problems) {
        const std::string severity(ConfigCheck::SeverityName(problem.severity));
        std::printf("%s: %s: %s%s\n", path.c_str(), severity.c_str(),
                    problem.key.empty() ? "" : (problem.key + ": ").c_str(), problem.message.c_str());
    }
    const bool failed = ConfigCheck::HasErrors(problems);
    std::printf("%s: %s\n", path.c_str(), failed ? "not usable" : "ok");
    return failed ? 1 : 0;
}
