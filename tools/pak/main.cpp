// pak: writes, lists and extracts ".pak" archives.
//   pak create OUT.pak DIR     pack every file below DIR
//   pak list FILE.pak          one line per entry: path, size, packed size
//   pak extract FILE.pak DIR   write every member below DIR
// A damaged archive gives a message and exit status 1.
#include "tools/pak/PakReader.h"
#include "tools/pak/PakWriter.h"

#include <cstdio>
#include <iostream>
#include <string>

static int usage() {
    std::fprintf(stderr, "usage: pak create OUT.pak DIR | pak list FILE.pak | pak extract FILE.pak DIR\n");
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string cmd = argv[1];
    std::string error;
    bool ok;
    if (cmd == "create" && argc == 4) {
        paktool::PakWriter w;
        ok = w.add_directory(argv[3], &error) && w.save(argv[2], &error);
    } else if (cmd == "list" && argc == 3) {
        ok = paktool::list_archive(argv[2], std::cout, &error);
    } else if (cmd == "extract" && argc == 4) {
        ok = paktool::extract_archive(argv[2], argv[3], &error);
    } else {
        return usage();
    }
    if (!ok) {
        std::fprintf(stderr, "pak: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
