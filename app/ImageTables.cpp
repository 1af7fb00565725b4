#include "app/ImageTables.h"

#include <cstring>

namespace quillon {

std::string imageinf_t::picture_name() const {
    const char* name = reinterpret_cast<const char*>(p_ + 32);
    const void* end = std::memchr(name, 0, 32);
    return std::string(name, end ? static_cast<const char*>(end) - name : 32);
}

image_table_t& image_table() {
    static image_table_t* table = new image_table_t(u"btImage");
    return *table;
}

charcode_table_t& charcode_table() {
    static charcode_table_t* table = new charcode_table_t(u"btChCode");
    return *table;
}

} // namespace quillon
