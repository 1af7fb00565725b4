// Fuzzes the saved form of battle units: any bytes as a tagged document, read as a saved unit object (its
// construction record, controllers and kind), the restored unit saved again and read back.
#include "battle/unit/controllers.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_restore.h"
#include "fuzz/harness/FuzzHarness.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/qdlTaggedWriter.h"

namespace {

using namespace quillon;
using namespace quillon::battle::unit;

class FuzzUnit : public npc_unit_t {
  public:
    using npc_unit_t::npc_unit_t;
    double life() const override { return 10.0; }
};

void SaveAndRead(const unit_t& unit, const restore_context_t& context) {
    data::tagged_writer_t root = data::tagged_writer_t::begin_root(data::tagged_writer_t::object);
    unit.save(root);
    std::vector<uint8_t> bytes;
    root.finish(bytes);
    const uint8_t* cursor = bytes.data();
    data::tagged_document_t doc = data::deserialize(cursor, cursor + bytes.size(), false);
    if (std::shared_ptr<unit_t> again = restore_unit(context, doc.root(), nullptr))
        again->relink({});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    const uint8_t* cursor = data;
    data::tagged_document_t doc;
    try {
        doc = data::deserialize(cursor, data + size, false);
    } catch (const std::exception&) {
        return 0;
    }
    int32_t counter = 0;
    restore_context_t context;
    context.id_counter = &counter;
    auto make = [](const unit_init_t& init) { return std::make_shared<FuzzUnit>(init); };
    context.make_player = make;
    context.make_valet = [make](const unit_init_t& init, const valet_saved_t&) { return make(init); };
    context.make_enemy = [make](const unit_init_t& init, const std::vector<uint8_t>&) { return make(init); };
    const data::tagged_value_t root = doc.root();
    battle::logic::controllers_t controllers = battle::logic::read_controllers(root);
    (void)controllers;
    if (std::shared_ptr<unit_t> unit = restore_unit(context, root, nullptr)) {
        unit->relink({{0, unit->id}});
        SaveAndRead(*unit, context);
    }
    return 0;
}
