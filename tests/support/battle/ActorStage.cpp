#include "tests/support/battle/ActorStage.h"

#include "data/MasterTables.h"
#include "qlib/btConfig.h"
#include "tests/support/battle/ConfigStore.h"

namespace battletest {

using namespace quillon;

const char kActorLayout[] = R"({"record_size": 132, "fields": [
    {"name": "race", "type": "i32", "offset": 0}, {"name": "kind", "type": "i32", "offset": 4},
    {"name": "sprite_no", "type": "i32", "offset": 8}, {"name": "model_name", "type": "char[32]", "offset": 12},
    {"name": "standing_motion", "type": "char[12]", "offset": 44}, {"name": "folder_sign", "type": "f32", "offset": 56},
    {"name": "effect_param", "type": "f32", "offset": 60}, {"name": "scale", "type": "f32", "offset": 64},
    {"name": "shadow_size", "type": "f32", "offset": 68}, {"name": "centre_height", "type": "f32", "offset": 72},
    {"name": "depth", "type": "f32", "offset": 76}, {"name": "hover", "type": "f32", "offset": 80},
    {"name": "width", "type": "f32", "offset": 84}, {"name": "height", "type": "f32", "offset": 88},
    {"name": "hug_offset", "type": "f32", "offset": 92, "count": 5},
    {"name": "portrait_offset", "type": "f32", "offset": 112, "count": 2},
    {"name": "portrait_scale", "type": "f32", "offset": 120}, {"name": "popup_scale", "type": "f32", "offset": 124},
    {"name": "flags", "type": "u8", "offset": 128}, {"name": "flags2", "type": "u8", "offset": 129}]})";

namespace {

struct stage_core_t : core::core_t {
    stage_core_t(const std::shared_ptr<stage_core_t>& self, core::has_3d_t* layer)
        : core::core_t(self, layer, nullptr) {}
};

} // namespace

ActorStage::ActorStage(const std::string& actor_rows, const std::map<uint32_t, std::string>& config,
                       const std::string& puppet_json) {
    files.set(u"btActor", testsupport::fld_from_json(kActorLayout, actor_rows));
    files.set(u"btConfig", testsupport::tagged_from_json(ConfigStoreJson(config)));
    files.set(u"btPuppet", testsupport::tagged_from_json(puppet_json));
    info::invalidate_master_table(u"btActor");
    btConfig::reset();
    core = pre_shared::make_pre_shared<stage_core_t>(&layer);
    layer.attach(*core);
    Interface::interface_t::make(handle, layer, nullptr, &record);
}

ActorStage::~ActorStage() {
    handle = Interface::interface_t();
    core.reset();
    info::invalidate_master_table(u"btActor");
    btConfig::reset();
}

void ActorStage::Step(double dt, bool live, bool forward) {
    inputter::state_t step;
    step.running = live;
    step.accepts_input = forward;
    step.dt = dt;
    step.running_dt = live ? dt : 0.0;
    core->advancers->sort_if_stale();
    core->advancers->for_each(step);
}

void ActorStage::Frame(double dt, bool live) {
    inputter::state_t still;
    layer.impl->renders.sort_if_stale();
    layer.impl->renders.prepare_all(still);
    Step(dt, live);
}

std::shared_ptr<Interface::actor_t> ActorStage::Make(int32_t unit, int32_t race, stratum::grid_point cell,
                                                     int32_t direction, int32_t size, bool field_unit) {
    Interface::unit_actor_init_t init;
    init.unit = unit;
    init.race = race;
    init.cell = cell;
    init.direction = direction;
    init.size = size;
    init.field_unit = field_unit;
    return handle.implement->create_actor(&init);
}

} // namespace battletest
