// layout: checks the includes of a source tree against the module table of its top-level CMakeLists.txt, and
// the file namespaces of its test sources.
//   layout ROOT         prints one line "file:line: problem" per problem; exits with status 1 when there is
//   any layout --wrap ROOT  puts every test source that has no file namespace into one and names the files
//   changed;
//                       exits with status 1 when a file needs mending by hand
#include "tools/layout/LayoutCheck.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool wrap = argc == 3 && std::strcmp(argv[1], "--wrap") == 0;
    if (argc != 2 && !wrap) {
        std::fprintf(stderr, "usage: layout ROOT | layout --wrap ROOT\n");
        return 2;
    }
    if (wrap) {
        std::vector<std::string> changed;
        const std::vector<layout::Problem> problems = layout::WrapTestSources(argv[2], &changed);
        for (const std::string& file : changed)
            std::printf("wrapped %s\n", file.c_str());
        for (const layout::Problem& p : problems)
            std::printf("%s\n", layout::FormatProblem(p).c_str());
        std::printf("layout: %zu file(s) wrapped, %zu to mend by hand\n", changed.size(), problems.size());
        return problems.empty() ? 0 : 1;
    }
    const std::vector<layout::Problem> problems = layout::CheckTree(argv[1]);
    for (const layout::Problem& p : problems)
        std::printf("%s\n", layout::FormatProblem(p).c_str());
    if (!problems.empty()) {
        std::printf("layout: %zu problem(s); see the module table in CMakeLists.txt\n", problems.size());
        return 1;
    }
    std::printf("layout: the tree follows the module table\n");
    return 0;
}
