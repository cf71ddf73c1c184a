// Makes a manual page at build time from its template and the rows the program's --help prints,
// so the page's options, keys and exit statuses are the help's own.
//
// Usage: oddcard_manpage --program oddcard|oddcard-configcheck --template FILE.in --out FILE
//
// In the template, a line `.\" @ROWS flags@` (or keys, status) becomes one tagged paragraph a row.
#include "app/CommandLine.h"
#include "ConfigCheck.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>

namespace {

using Rows = std::span<const Engine::HelpText::Row>;

// Text as roff reads it literally: backslashes and minus signs escaped, and no line that starts
// with a control character.
std::string Roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

std::string Paragraphs(Rows rows) {
    std::string out;
    for (const Engine::HelpText::Row& row : rows) {
        out += ".TP\n\\fB" + Roff(row.term) + "\\fR";
        if (!row.value.empty()) {
            out += " \\fI" + Roff(row.value) + "\\fR";
        }
        out += "\n" + Roff(row.text) + "\n";
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i + 1 < argc; i += 2) {
        args[argv[i]] = argv[i + 1];
    }
    std::map<std::string, Rows> tables;
    if (args["--program"] == "oddcard") {
        tables = {{"flags", App::FlagHelps()}, {"keys", App::KeyHelps()}, {"status", App::ExitStatusHelps()}};
    } else if (args["--program"] == "oddcard-configcheck") {
        tables = {{"flags", ConfigCheck::FlagHelps()}, {"status", ConfigCheck::ExitStatusHelps()}};
    }
    if (tables.empty() || args["--template"].empty() || args["--out"].empty()) {
        std::fprintf(stderr, "usage: oddcard_manpage --program oddcard|oddcard-configcheck --template FILE --out FILE\n");
        return 2;
    }
    std::ifstream in(args["--template"]);
    if (!in) {
        std::fprintf(stderr, "oddcard_manpage: cannot read %s\n", args["--template"].c_str());
        return 1;
    }
    std::ostringstream page;
    std::string line;
    while (std::getline(in, line)) {
        const std::string marker = ".\\\" @ROWS ";
        if (line.starts_with(marker) && line.ends_with("@")) {
            const std::string name = line.substr(marker.size(), line.size() - marker.size() - 1);
            const auto table = tables.find(name);
            if (table == tables.end()) {
                std::fprintf(stderr, "oddcard_manpage: %s has no rows \"%s\"\n", args["--program"].c_str(), name.c_str());
                return 1;
            }
            page << Paragraphs(table->second);
        } else {
            page << line << '\n';
        }
    }
    std::ofstream out(args["--out"], std::ios::binary | std::ios::trunc);
    out << page.str();
    out.close();
    if (!out) {
        std::fprintf(stderr, "oddcard_manpage: cannot write %s\n", args["--out"].c_str());
        return 1;
    }
    return 0;
}
