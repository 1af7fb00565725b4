#include "data/SectionPrimitives.h"

namespace quillon::data {

void write_named_pair(tagged_writer_t& out, const char* key, uint64_t value) {
    out.put_string(key ? key : "", -1);
    out.write_uint(value);
}

} // namespace quillon::data
