// Fuzzes the parser of the developer variable list over any UTF-16 text with the default marker.
#include "script/scenario/VariablePanel.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += (char16_t)(data[i] | (data[i + 1] << 8));
    auto list = scenario::ParseVariableList(text, u"VARS");
    for (const auto& e : list)
        if (e.name.empty() || e.comment.size() > text.size())
            __builtin_trap();
    return 0;
}
