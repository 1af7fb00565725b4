// Fuzzes the battle text table: any bytes as "btText", then lookups over the groups it holds, every variant
// of a few ids, the messages cleaned and filled with every tag.
#include "battle/state/btText.h"
#include "fuzz/harness/FuzzHarness.h"
#include "platform/windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    fuzzharness::ServeAsDataFiles(data, size);
    using namespace quillon;
    btText::reset();
    size_t total = 0;
    for (int32_t group : {0, 1, 2, 3, -1})
        for (int32_t id : {0, 1, 2, 5, 10, 12, 13, 0x01000001, 0x02000001, 0x10000001, -1, INT32_MAX})
            for (uint32_t n : {0u, 1u, 2u, 3u, 0xFFFFFFFFu}) {
                const btText::entry_t* e = btText::text_at(group, id, n);
                total +=
                    size_t(btText::entry_t::wide(e).length()) + size_t(btText::entry_t::ansi(e).length());
            }
    for (int32_t id : {0, 1, 2, 3, 20, 116})
        for (uint32_t n : {0u, 1u, 2u}) {
            btText::message_t m = btText::expand(id, n);
            m.put_unit(10).put_unit(id).put_skill(0x10000001).put_name(0x01000001).put_name(0x02000001);
            m.put_name(id).put_num(-7).put_col(btText::colour_item).put_str(m.text.c_str());
            for (uint32_t tag = 0; tag < 9; ++tag)
                m.put_tag(tag, u"$&<unit>", tag % 2 ? btText::colour_foe : nullptr);
            total += m.text.size();
        }
    (void)total;
    btText::reset();
    return 0;
}
