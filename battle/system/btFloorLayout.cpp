// The battle's floor laid out: the floor of the current row built into the battle's view, its races taken in,
// and the built floor dressed with its field set through the 3D layer.
#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/btFloor.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "qlib/qdlDiagnostics.h"

#include <exception>

namespace quillon::battle {

namespace {

constexpr const char* kFloorLayoutSource = "battle/btSystem";

} // namespace

bool system_t::load_stratum(bool flag) {
    const std::optional<info::floorinf_t> row = start_floor_layout(*this);
    // An existing race table is drawn anew from the new floor.
    if (race_distributer) {
        race_distributer->entries.clear();
        logic::races(*this);
    }
    if (!row)
        return false;
    const floor_layout_t layout = floor_layout(*row, uint32_t((*stage_record)[0]));
    if (layout.numbered)
        return load_numbered_floor(layout.mode, layout.number, layout.name, layout.version, flag);
    return load_sized_floor(layout.x, layout.z, layout.name, layout.version, flag);
}

bool system_t::build_floor(const stratum::floor_recipe_t& recipe) {
    // Only one floor is held at a time: the old one goes before the next is built.
    field_view->floor.reset();
    stratum::release_floor();
    blocking_cells[0].reset();
    blocking_cells[1].reset();
    try {
        if (!stratum::build_floor(floor_seed(seeds), drawers.get(), advancers.get(), recipe))
            return false;
    } catch (const std::exception& e) {
        data::report_error(kFloorLayoutSource, __LINE__, u"floor not built: " + data::wide_text(e.what()));
        return false;
    }
    field_view->floor = stratum::shared_floor();
    return field_view->floor != nullptr;
}

bool system_t::load_numbered_floor(int32_t mode, int32_t number, const std::string& name, int32_t version,
                                   bool flag) {
    (*stage_record)[5] = 0;
    (*stage_record)[6] = 0;
    stratum = std::make_unique<floor_holder_t>(floor_holder_t{1, version, number, 0, 0, name});
    horizontal_t<int32_t> extents{0, 0};
    if (!build_floor(stratum::floor_recipe(floor_seed(seeds), mode, uint32_t(number), &extents)))
        return false;
    (*stage_record)[5] = extents.x;
    (*stage_record)[6] = extents.y;
    return load_field(name, version, flag);
}

bool system_t::load_sized_floor(int32_t x, int32_t z, const std::string& name, int32_t version, bool flag) {
    (*stage_record)[5] = x;
    (*stage_record)[6] = z;
    stratum = std::make_unique<floor_holder_t>(floor_holder_t{2, version, 0, x, z, name});
    if (!build_floor(stratum::one_room_recipe_t{x, z}))
        return false;
    return load_field(name, version, flag);
}

bool system_t::load_field(const std::string& name, int32_t version, bool flag) {
    if (!plain_field_set_name(name)) {
        data::report_error(kFloorLayoutSource, __LINE__,
                           u"field set name refused: " + data::wide_text(name.c_str()));
        return false;
    }
    const bool loaded = impl->load_field(field_set_dressing(*this, version, name, flag));
    draw_mode = 1 + (flag ? 4 : 0);
    core::update_view_snapshot();
    return loaded;
}

} // namespace quillon::battle
