// Fuzzes the page-animation definitions of _setanime: any text appends bounded steps.
#include "fuzz/harness/FuzzHarness.h"
#include "script/scenario/PictureCommands.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    std::vector<AnimeStep> steps;
    scenario::ParseAnimeDefinition(std::string_view(reinterpret_cast<const char*>(data), size), steps);
    double total = 0;
    for (const AnimeStep& s : steps)
        total += s.time + (double)s.names.size();
    (void)total;
    return 0;
}
