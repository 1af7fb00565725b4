// Fuzzes the update server's answer: the first token, the key lines and their values, and the file names
// taken from the values for the update folder.
#include "launcher/online/UpdateCheck.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The check reads at most this many bytes.
    if (size > launcher::kUpdateAnswerSize)
        size = launcher::kUpdateAnswerSize;
    const std::string answer(reinterpret_cast<const char*>(data), size);
    std::vector<launcher::UpdateEntry> entries;
    if (!launcher::ParseUpdateAnswer(answer, &entries) && !entries.empty())
        __builtin_trap();
    for (const launcher::UpdateEntry& e : entries) {
        if (e.key < 0 || e.key > 5 || e.value.size() >= answer.size())
            __builtin_trap();
        const std::string name = launcher::UpdateFileName(e.value);
        if (name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos)
            __builtin_trap();
        for (unsigned char c : name)
            if (c < 0x20)
                __builtin_trap();
    }
    return 0;
}
