#include "script/scenario/NameTable.h"

#include "platform/win32/byteorder.h"
#include "qlib/File.h"
#include "qlib/FileName.h"

#include <optional>

namespace scenario {

namespace {

const NameInfo kDefaultRecord{u"*", u"%s", 0, 0xFFFFFFFF};

// A field of 32 units; it ends at its first zero or at its end (no terminator needed).
std::u16string Field(const uint8_t* p) {
    std::u16string out;
    for (size_t i = 0; i < 32; ++i) {
        const char16_t c = char16_t(le_u16(p + 2 * i));
        if (!c)
            break;
        out += c;
    }
    return out;
}

std::optional<std::vector<NameInfo>>& Table() {
    static std::optional<std::vector<NameInfo>> table;
    return table;
}

} // namespace

std::vector<NameInfo> ParseNameTable(const uint8_t* data, size_t size) {
    std::vector<NameInfo> records;
    for (size_t at = 0; data && at + kNameRecordBytes <= size; at += kNameRecordBytes) {
        const uint8_t* p = data + at;
        records.push_back({Field(p), Field(p + 64), le_i32(p + 128), le_u32(p + 132)});
    }
    if (records.empty())
        records.push_back(kDefaultRecord);
    return records;
}

NameInfo FindNameInfoInTable(const std::u16string& speaker) {
    auto& table = Table();
    if (!table) {
        DWORD size = 0;
        BYTE* block = LoadFile(CreateFileName(4, u"mainName"), &size);
        table = ParseNameTable(block, block ? size : 0);
        if (block)
            LocalFree(block);
    }
    for (size_t i = 1; i < table->size(); ++i)
        if ((*table)[i].name == speaker)
            return (*table)[i];
    return table->front();
}

void ResetNameTableForTesting() {
    Table().reset();
}

} // namespace scenario
