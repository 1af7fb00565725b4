// benchtable: prints the closing figure table of `make bench` from the benchmark programs' JSON outputs.
//   benchtable RESULT.json...
#include "tools/benchtable/FigureTable.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: benchtable RESULT.json...\n");
        return 1;
    }
    benchtable::FigureTable table;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        if (!in.is_open() || in.bad()) {
            std::fprintf(stderr, "benchtable: %s: cannot read\n", argv[i]);
            status = 1;
        } else if (!table.addResults(json, &error)) {
            std::fprintf(stderr, "benchtable: %s: %s\n", argv[i], error.c_str());
            status = 1;
        }
    }
    std::fputs(table.format().c_str(), stdout);
    return status;
}
