// fuzz_replay: runs one fuzz target over kept inputs, without libFuzzer, in the ordinary and sanitizer
// builds.
//   fuzz_replay NAME [FILE | FOLDER]...
// The empty input runs first, then every file named or found in a named folder (sorted by name). A crash or a
// sanitizer report fails the run; otherwise the exit status is 0.
#include "fuzz/replay/FuzzTargets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_replay NAME [FILE | FOLDER]...\n");
        return 2;
    }
    const FuzzTarget* target = nullptr;
    for (size_t i = 0; i < kFuzzTargetCount; ++i)
        if (std::strcmp(kFuzzTargets[i].name, argv[1]) == 0)
            target = &kFuzzTargets[i];
    if (!target) {
        std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            std::vector<fs::path> found;
            for (const auto& e : fs::directory_iterator(argv[i], ec))
                if (e.is_regular_file())
                    found.push_back(e.path());
            std::sort(found.begin(), found.end());
            inputs.insert(inputs.end(), found.begin(), found.end());
        } else if (fs::exists(argv[i], ec)) {
            inputs.push_back(argv[i]);
        }
    }
    target->run(nullptr, 0);
    for (const fs::path& p : inputs) {
        std::ifstream in(p, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::printf("%s: %s (%zu bytes)\n", target->name, p.filename().c_str(), bytes.size());
        std::fflush(stdout);
        target->run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%s: the empty input and %zu kept input(s) ran\n", target->name, inputs.size());
    return 0;
}
