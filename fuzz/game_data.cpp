// Fuzzes the game-data blob: reading any bytes, decoding every section, writing the state and reading it
// back.
#include "data/GameDataBlob.h"
#include "data/GameState.h"
#include "data/SectionCodecs.h"
#include "fuzz/harness/FuzzHarness.h"
#include "platform/windows.h"
#include "qlib/qdlDiagnostics.h"

namespace {

using namespace quillon::data;

void touch_everything() {
    ivalues();
    fvalues();
    svalues();
    pc();
    exist();
    dvalet();
    notimport();
    build();
    shortcut();
    rdrp();
    last_result();
    game_sections_t& s = sections();
    s.avalet.get();
    s.cvalet.get();
    s.vyriki.get();
    s.ryriki.get();
    s.kill.get();
    s.bexp.get();
    for (item_list_id_t list : {item_list_id_t::items, item_list_id_t::strage, item_list_id_t::delivery})
        item_section(list).get();
    if (status_section_t* holder = status_if_present())
        for (auto& [id, state] : holder->get().valet_states)
            state.hp();
    if (dungeon_section_t* holder = dungeon_if_present())
        holder->get().identified_map();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    static bool once = [] {
        set_data_file_reader([](const char16_t*, size_t& out) -> HLOCAL {
            out = 0;
            return nullptr;
        });
        set_dungeon_clock_for_testing([] { return 1.5; });
        return true;
    }();
    (void)once;
    if (!read_game_data(data, size))
        return 0;
    touch_everything();
    std::vector<uint8_t> blob;
    write_game_data(blob);
    read_game_data(blob.data(), blob.size());
    touch_everything();
    std::vector<uint8_t> again;
    write_game_data(again);
    return 0;
}
