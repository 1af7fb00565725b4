// fldc: writes a master-data table file from a row layout and rows.
//   fldc LAYOUT.json ROWS.json OUT
#include "tools/fldc/FldcTable.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

static bool read_file(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

static int run(int argc, char** argv);

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fldc: %s\n", e.what());
        return 1;
    }
}

static int run(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fldc LAYOUT.json ROWS.json OUT\n");
        return 1;
    }
    std::string layout, rows, error;
    for (int i = 1; i <= 2; ++i) {
        if (!read_file(argv[i], i == 1 ? layout : rows)) {
            std::fprintf(stderr, "fldc: %s: cannot read\n", argv[i]);
            return 1;
        }
    }
    std::vector<uint8_t> table;
    if (!fldctool::build_table(layout, rows, table, error)) {
        std::fprintf(stderr, "fldc: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(table.data()), std::streamsize(table.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "fldc: %s: cannot write\n", argv[3]);
        return 1;
    }
    return 0;
}
