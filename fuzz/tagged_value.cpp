// Fuzzes the tagged-value reader, every conversion of the nodes it builds and the rendering.
#include "qlib/qdlDeserialize.h"

#include <cstddef>
#include <cstdint>

using namespace quillon::data;

static void visit(const tagged_value_t& node) {
    if (const auto* a = node.array()) {
        for (const auto& element : *a)
            visit(element);
        return;
    }
    if (const auto* o = node.object()) {
        for (const auto& [key, member] : *o)
            visit(member);
        return;
    }
    const uint8_t* t = node.tag();
    const uint8_t* l = node.limit();
    const string_pool_t* pool = node.pool.get();
    (void)to_int16(t, l, pool);
    (void)to_int32(t, l, pool);
    (void)to_uint32(t, l, pool, true);
    (void)to_uint64(t, l, pool);
    (void)to_float(t, l, pool);
    (void)as_bool(t, l, pool);
    (void)node.as_int64();
    (void)node.as_double();
    (void)node.as_wstring();
    (void)node.get_binary();
    (void)node.is_text();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool lower : {false, true}) {
        const uint8_t* cursor = data;
        tagged_value_t root = deserialize(cursor, data + size, lower);
        if (cursor < data || cursor > data + size)
            __builtin_trap();
        visit(root);
        (void)root.print();
        tagged_value_t copy = root;
        (void)copy.print();
    }
    return 0;
}
