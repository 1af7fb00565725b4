#include "data/SectionHolder.h"

#include "qlib/qdlDiagnostics.h"

namespace quillon::data {

void decode_section_bytes(const char* key, const std::vector<uint8_t>& bytes,
                          const std::function<void(const tagged_value_t& root)>& decode) {
    const uint8_t* cursor = bytes.data();
    tagged_value_t root = deserialize(cursor, bytes.data() + bytes.size(), false);
    if (root.empty()) {
        if (!bytes.empty()) {
            std::string text =
                std::string("section does not read; it keeps its empty value. ") + (key ? key : "");
            report_warning("data/SectionHolder", __LINE__, std::u16string(text.begin(), text.end()));
        }
        return;
    }
    decode(root);
}

} // namespace quillon::data
