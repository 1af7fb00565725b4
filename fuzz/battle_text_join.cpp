// Fuzzes the detector's join of detection names: the first third of the input as the joining text, the rest
// as the list so far and the new name (UTF-16 units), then the whole input as a battle text table whose
// names and joining text the detector reads.
#include "battle/logic/actions/floor_detection.h"
#include "battle/state/btText.h"
#include "fuzz/harness/FuzzHarness.h"

#include <string>

namespace {

std::u16string units(const uint8_t* data, size_t size) {
    std::u16string out(size / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    using namespace quillon;
    const size_t third = size / 3;
    const std::u16string format = units(data, third), list = units(data + third, third),
                         name = units(data + 2 * third, size - 2 * third);
    size_t total = battle::logic::join_detection_name(format, list, name).size();
    fuzzharness::ServeAsDataFiles(data, size);
    btText::reset();
    for (int32_t bits : {0x02, 0x06, 0x1E, 0x7E, -1})
        total += battle::logic::detection_names(bits).size();
    btText::reset();
    (void)total;
    return 0;
}
