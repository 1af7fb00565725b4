#include "data/SectionHolder.h"

#include "data/SectionPrimitives.h"
#include "qlib/qdlDiagnostics.h"

namespace quillon::data {

void decode_section_bytes(const char* key, const tagged_bytes_t& bytes,
                          const std::function<void(const tagged_value_t& root)>& decode) {
    if (!with_document(bytes.data(), bytes.size(), decode)) {
        if (!bytes.empty()) {
            std::string text =
                std::string("section does not read; it keeps its empty value. ") + (key ? key : "");
            report_warning("data/SectionHolder", __LINE__, std::u16string(text.begin(), text.end()));
        }
    }
}

} // namespace quillon::data
