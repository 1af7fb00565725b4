// Fuzzes the menu framework's outside inputs: "mainFrame.dat" of any size and content, and the punctuation
// marks of a translation (any characters, pattern characters included) applied to a text.
#include "fuzz/harness/FuzzHarness.h"
#include "ui/menu2/FrameData.h"
#include "ui/menu2/ItemText.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    int32_t values[menu2::kFrameDataCount];
    menu2::ParseFrameData(data, size, values);
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    const size_t third = text.size() / 3;
    menu2::SetPunctuationPairs(text.substr(0, third), text.substr(third, third));
    volatile size_t n = menu2::PunctuationMeasuredText(text.substr(2 * third)).size();
    (void)n;
    return 0;
}
