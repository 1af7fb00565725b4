// layout: checks the includes of a source tree against the module table of its top-level CMakeLists.txt.
//   layout ROOT
// Prints one line "file:line: problem" per problem and exits with status 1 when there is any.
#include "tools/layout/LayoutCheck.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: layout ROOT\n");
        return 2;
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
