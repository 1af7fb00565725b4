// Fuzzes the key configuration file: any bytes as save910.dat, then the texts and the file written back.
#include "data/KeyConfig.h"
#include "fuzz/harness/FuzzHarness.h"
#include "platform/windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    using quillon::data::KEYCFG;
    KEYCFG c = KEYCFG::blank();
    if (!c.apply(data, size))
        c.assign(KEYCFG::defaults());
    c.rebuild_overlaps();
    std::u16string text;
    const KEYCFG::accept_t all = [](const void*) { return true; };
    for (int id : {0, 1, 2, 3, 6, 9, 14, 50, 53, 57, 100, 109})
        for (int kind : {1, 2, 255})
            c.binding_text(text, kind, id, all);
    quillon::data::tagged_bytes_t bytes = c.encode();
    KEYCFG back = KEYCFG::blank();
    back.apply(bytes.data(), bytes.size());
    return 0;
}
