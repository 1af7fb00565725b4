// pak: writes ".pak" archives from a folder.
//   pak create OUT.pak DIR
#include "tools/pak/PakWriter.h"

#include <cstdio>
#include <cstring>
#include <string>

static int usage() {
    std::fprintf(stderr, "usage: pak create OUT.pak DIR\n");
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string cmd = argv[1];
    if (cmd == "create" && argc == 4) {
        paktool::PakWriter w;
        std::string error;
        if (!w.add_directory(argv[3], &error) || !w.save(argv[2], &error)) {
            std::fprintf(stderr, "pak: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    return usage();
}
