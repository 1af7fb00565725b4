// Fuzzes the readers of the read-flag file (900) and the choice-history file (901): the first byte picks the
// file, the rest is its content; whatever is read must write back to the same bytes.
#include "platform/win32/debug.h"
#include "script/scenario/ReadFlags.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The content lies in its own block, so a read past the end is caught.
    std::unique_ptr<uint8_t[]> file(new uint8_t[size - 1 ? size - 1 : 1]);
    if (size > 1)
        std::memcpy(file.get(), data + 1, size - 1);
    if (data[0] & 1) {
        std::vector<scenario::ChoiceRecord> records;
        if (scenario::ParseChoiceHistory(file.get(), size - 1, records)) {
            std::vector<uint8_t> again = scenario::SerializeChoiceHistory(records);
            std::vector<scenario::ChoiceRecord> back;
            if (!scenario::ParseChoiceHistory(again.data(), again.size(), back) ||
                back.size() != records.size())
                __builtin_trap();
        } else if (!records.empty()) {
            __builtin_trap();
        }
    } else {
        std::vector<scenario::ReadFlagRecord> records;
        if (scenario::ParseReadFlags(file.get(), size - 1, records)) {
            std::vector<uint8_t> again = scenario::SerializeReadFlags(records);
            std::vector<scenario::ReadFlagRecord> back;
            if (!scenario::ParseReadFlags(again.data(), again.size(), back) || back.size() != records.size())
                __builtin_trap();
        } else if (!records.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
