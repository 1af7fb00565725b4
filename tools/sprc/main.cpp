// sprc: writes a sprite file (".spr", any version) from its JSON source.
//   sprc SOURCE.json OUT.spr
#include "tools/sprc/SpriteWriter.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

static int run(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sprc SOURCE.json OUT.spr\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sprc: %s: cannot read\n", argv[1]);
        return 1;
    }
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> file;
    std::string error;
    if (!sprctool::BuildSprite(json, file, error)) {
        std::fprintf(stderr, "sprc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "sprc: %s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sprc: %s\n", e.what());
        return 1;
    }
}
