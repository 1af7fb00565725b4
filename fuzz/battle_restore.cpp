// Fuzzes the rebuild of a saved battle: any bytes as a battle state record, restored into a freshly made
// battle (its presentation link recording what it is asked), stepped once, written again and let go.
#include "battle/logic/btFloor.h"
#include "battle/state/btPresentationLink.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "data/GameState.h"
#include "fuzz/harness/FuzzHarness.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/qdlTaggedWriter.h"
#include "scene/pre_shared.h"

#include <memory>
#include <set>
#include <vector>

namespace {

using namespace quillon;

// Records what the battle asks of the presentation beyond its handle.
class RecordingLink : public battle::presentation_link_t {
  public:
    void rebuild_markers(const std::set<int32_t>& ids) override { rebuilt += ids.size(); }
    void advance_animations(double) override { ++steps; }
    size_t rebuilt = 0;
    size_t steps = 0;
};

void Prepare() {
    data::init_game_state();
    data::ivalues().assign(40, 0);
    battle::set_presentation_maker_for_testing([](battle::system_t&) -> std::shared_ptr<battle::presentation_link_t> {
        return std::make_shared<RecordingLink>();
    });
    // Field sets are not read: the floor's layout is what the record steers.
    battle::set_field_set_loader_for_testing([](core::view_t&, CFieldMap*, std::vector<CModel*>&,
                                                const battle::floor_holder_t&, int32_t, const std::string&,
                                                bool) { return true; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    static const bool prepared = (Prepare(), true);
    (void)prepared;
    data::tagged_document_t document;
    try {
        const uint8_t* cursor = data;
        document = data::deserialize(cursor, data + size, false);
    } catch (const std::exception&) {
        return 0;
    }
    const data::tagged_value_t root = document.root();
    if (!root.is_object())
        return 0;
    {
        auto battle = pre_shared::make_pre_shared<battle::system_t>(false, false);
        battle->restore(root);
        inputter::state_t step;
        step.running = true;
        step.dt = step.running_dt = 0.1;
        battle->advancers->sort_if_stale();
        battle->advancers->for_each(step);
        battle->rendered.reset();
        data::tagged_writer_t w = data::tagged_writer_t::begin_root(data::tagged_writer_t::object);
        battle->write_state(w);
        std::vector<uint8_t> again;
        w.finish(again);
    }
    stratum::release_floor();
    return 0;
}
