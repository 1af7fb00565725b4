// Fuzzes the tagged-value reader, every conversion of the nodes it builds, member lookup and the rendering.
#include "qlib/qdlDeserialize.h"

#include <cstddef>
#include <cstdint>

using namespace quillon::data;

static void visit(tagged_value_t node) {
    if (node.is_array() || node.is_object()) {
        uint32_t count = 0;
        for (tagged_value_t member : node) {
            if (node.is_object() && node.member(member.key()) != member)
                __builtin_trap(); // a key reaches its own member
            if (node.at(count) != member)
                __builtin_trap();
            visit(member);
            ++count;
        }
        if (count != node.size())
            __builtin_trap();
        return;
    }
    const uint8_t* t = node.tag();
    const uint8_t* l = node.limit();
    const string_pool_t* pool = node.pool();
    (void)to_int16(t, l, pool);
    (void)to_int32(t, l, pool);
    (void)to_uint32(t, l, pool, true);
    (void)to_uint64(t, l, pool);
    (void)to_float(t, l, pool);
    (void)as_bool(t, l, pool);
    (void)node.as_int64();
    (void)node.as_double();
    (void)node.as_wstring();
    (void)node.text_view();
    (void)node.get_binary();
    (void)node.is_text();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool lower : {false, true}) {
        const uint8_t* cursor = data;
        tagged_document_t document = deserialize(cursor, data + size, lower);
        if (cursor < data || cursor > data + size)
            __builtin_trap();
        visit(document.root());
        (void)document.root().print();
        tagged_document_t copy = document;
        if (copy.root().print() != document.root().print())
            __builtin_trap();
    }
    return 0;
}
