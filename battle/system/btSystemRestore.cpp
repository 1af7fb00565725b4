// A battle rebuilt from the state record a save carried: the turn and general values, the battle-wide
// conditions, seeds and generator states, the floor laid out again, every unit and floor object made again
// from its sub-record with the ids they remember carried over, and the presentation rebuilt so the battle
// goes on where it was saved. The record comes from a save file, so every value is checked as outside input.
#include "battle/system/btSystem.h"

#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/btFloorStart.h"

#include "battle/interface/interface_t.h"
#include "battle/logic/condition_change.h"
#include "battle/stratum/floor_t.h"
#include "battle/stratum/grid.h"
#include "battle/system/btOpening.h"
#include "battle/system/btProcess.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/saved_values.h"
#include "battle/unit/unit_restore.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/LocalText.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/qdlDiagnostics.h"
#include "scene/driver.h"

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace quillon::battle {

namespace {

using data::tagged_value_t;
using unit::saved_is_integer;
using unit::saved_tag;

constexpr const char* kSystemRestoreSource = "btSystemRestore.cpp";

void system_restore_warn(const std::u16string& text) {
    data::report_error(kSystemRestoreSource, 0, text);
}

// An int of the record: a bool counts 0 or 1; anything else unusable takes the default.
int32_t system_restore_read_int(const tagged_value_t& v, int32_t def) {
    const unsigned k = saved_tag(v);
    if (k == data::tag_false || k == data::tag_true)
        return k == data::tag_true ? 1 : 0;
    return v.as_int_or(def);
}

uint32_t system_restore_read_uint(const tagged_value_t& v, uint32_t def) {
    const unsigned k = saved_tag(v);
    if (k == data::tag_false || k == data::tag_true)
        return k == data::tag_true ? 1u : 0u;
    if (saved_is_integer(v))
        return uint32_t(v.as_uint64());
    return def;
}

bool read_bool(const tagged_value_t& v, bool def) {
    const unsigned k = saved_tag(v);
    if (k == data::tag_false || k == data::tag_true)
        return k == data::tag_true;
    if (saved_is_integer(v))
        return v.as_int64() != 0;
    return def;
}

float system_restore_read_float(const tagged_value_t& v, float def) {
    const unsigned k = saved_tag(v);
    if (k == data::tag_int || k == data::tag_uint || k == data::tag_real)
        return float(v.as_double_or(def));
    return def;
}

// A non-empty array, or an empty value.
tagged_value_t array_member(const tagged_value_t& root, const char* key) {
    const tagged_value_t v = root.member(key);
    return v.is_array() && v.size() > 0 ? v : tagged_value_t{};
}

// A 64-bit generator state; absent, not an integer or all zero leaves the generator as it was made.
void read_state(const tagged_value_t& v, Xorshift::xorshift_t<64>& engine) {
    if (!saved_is_integer(v))
        return;
    const uint64_t state = v.as_uint64();
    if (state != 0)
        engine.set_state(state);
}

condition_record_t::timed_t read_timed(const tagged_value_t& a) {
    condition_record_t::timed_t t;
    t.a = system_restore_read_int(a.at(0), 1);
    t.b = system_restore_read_float(a.at(1), 1.0f);
    t.c = system_restore_read_int(a.at(2), 0);
    return t;
}

std::string read_text(const tagged_value_t& v) {
    if (!v.is_text())
        return {};
    const auto text = v.as_string();
    return text.valid ? std::string(text.value.c_str()) : std::string();
}

int32_t mapped_or_zero(const std::map<int32_t, int32_t>& ids, int32_t old_id) {
    const auto it = ids.find(old_id);
    return it == ids.end() ? 0 : it->second;
}

} // namespace

bool has_battle_restore() {
    return !data::battle_bytes().empty();
}

bool restore_battle_data() {
    if (data::battle_bytes().empty())
        return false;
    // The new battle empties the blob as it is made, so the bytes are taken first.
    const std::vector<uint8_t> bytes = std::move(data::battle_bytes());
    data::battle_bytes().clear();
    if (!create_battle(false, false) || !current_battle()) {
        system_restore_warn(u"saved battle not restored: the battle could not be made");
        release_battle();
        return false;
    }
    data::tagged_document_t document;
    try {
        const uint8_t* cursor = bytes.data();
        document = data::deserialize(cursor, bytes.data() + bytes.size(), false);
    } catch (const std::exception&) {
        document = {};
    }
    const tagged_value_t root = document.root();
    if (!root.is_object()) {
        system_restore_warn(u"saved battle not restored: the record is not an object");
        release_battle();
        return false;
    }
    current_battle()->restore(root);
    return true;
}

void system_t::restore(const tagged_value_t& root) {
    // 1. The floor is laid out again below (or not at all).
    stratum.reset();

    // 2. The turn and general values.
    {
        const tagged_value_t t = root.member("turn");
        const std::array<uint32_t, 8> defaults{1, 1, 1, 1, 0, 0, 0, 0};
        for (size_t k = 0; k < 8; ++k)
            turn.element[k] = t.is_array() ? system_restore_read_uint(t.at(k), defaults[k]) : defaults[k];
        for (size_t k : {size_t(2), size_t(3)})
            turn.element[k] = turn.element[k] != 0 ? 1u : 0u;
        first_turn = turn.element[1] == 1;
    }
    {
        const tagged_value_t g = root.member("general");
        auto at = [&g](size_t k) { return g.is_array() ? g.at(k) : tagged_value_t{}; };
        general.player_start_cell = int32_t(system_restore_read_uint(at(0), uint32_t(-1)));
        general.win_event = system_restore_read_int(at(1), 0);
        general.accumulator = system_restore_read_int(at(2), 0);
        general.mutant_reserved = system_restore_read_int(at(3), 0);
        condition_record.further[0] = system_restore_read_uint(at(4), 0);
        general.zako_reserved = read_bool(at(5), false);
        general.defeat = read_bool(at(6), false);
        condition_record.trailing[0] = system_restore_read_int(at(7), 0);
        condition_record.flag = read_bool(at(8), false);
        condition_record.further[1] = system_restore_read_uint(at(9), 0);
        condition_record.trailing[1] = system_restore_read_int(at(10), 0);
        saved_value = std::make_unique<int32_t>(int32_t(system_restore_read_uint(at(11), 0)));
        data::set_ivalue(25, condition_record.trailing[0] != 0 ? 1 : 0);
    }

    // 3 to 5. The battle-wide conditions.
    if (const tagged_value_t gacnd = root.member("gacnd"); gacnd.is_array()) {
        const tagged_value_t ids = gacnd.at(0), masks = gacnd.at(1);
        const size_t n = ids.is_array() && masks.is_array() ? std::min(ids.size(), masks.size()) : 0;
        for (size_t i = 0; i < n; ++i)
            condition_record.pairs.emplace_back(system_restore_read_int(ids.at(i), 0),
                                                system_restore_read_uint(masks.at(i), 0));
    }
    if (const tagged_value_t a = array_member(root, "alert"); !a.empty())
        condition_record.alert = std::make_unique<condition_record_t::timed_t>(read_timed(a));
    if (const tagged_value_t a = array_member(root, "anacoustic"); !a.empty())
        condition_record.anacoustic = std::make_unique<condition_record_t::timed_t>(read_timed(a));
    if (const tagged_value_t a = array_member(root, "loss"); !a.empty())
        condition_record.loss = std::make_unique<int32_t>(system_restore_read_int(a.at(0), 1));
    const tagged_value_t stw_value = array_member(root, "stw");
    if (!stw_value.empty()) {
        condition_record.stw = std::make_unique<condition_record_t::stop_world_t>();
        condition_record.stw->value = system_restore_read_int(stw_value.at(0), 1);
    }
    condition_record.recompute();

    // 6. The "hi" deque keeps its non-zero ids (translated below).
    if (const tagged_value_t a = array_member(root, "hi"); !a.empty()) {
        auto kept = std::make_unique<std::deque<int32_t>>();
        for (size_t i = 0; i < a.size(); ++i)
            if (const int32_t id = system_restore_read_int(a.at(i), 0))
                kept->push_back(id);
        if (!kept->empty())
            hi = std::move(kept);
        else
            hi.reset();
    }

    // 7 to 9.
    if (const tagged_value_t r = root.member("result"); saved_tag(r) == data::tag_binary) {
        const data::byte_range_t bytes = r.get_binary();
        if (bytes.first && bytes.second >= bytes.first)
            data::sections().result.load(bytes.first, size_t(bytes.second - bytes.first));
    }
    for (auto [key, set] : {std::pair<const char*, std::set<int32_t>*>{"lyki", &lyki}, {"lyriki", &lyriki}})
        if (const tagged_value_t a = root.member(key); a.is_array())
            for (size_t i = 0; i < a.size(); ++i)
                if (const int32_t v = system_restore_read_int(a.at(i), 0))
                    set->insert(v);
    if (const tagged_value_t a = array_member(root, "dkfh"); !a.empty())
        condition_record.dkfh = std::make_unique<float>(system_restore_read_float(a.at(0), 0.0f));

    // 10 to 12. Seeds and generator states; all-zero values count as absent.
    if (const tagged_value_t s = root.member("seeds"); saved_tag(s) == data::tag_binary) {
        const data::byte_range_t bytes = s.get_binary();
        if (bytes.first && bytes.second - bytes.first == 16) {
            uint32_t words[4];
            for (size_t k = 0; k < 4; ++k)
                words[k] = uint32_t(bytes.first[4 * k]) | uint32_t(bytes.first[4 * k + 1]) << 8 |
                           uint32_t(bytes.first[4 * k + 2]) << 16 | uint32_t(bytes.first[4 * k + 3]) << 24;
            if (words[0] | words[1] | words[2] | words[3]) {
                seeds.x = words[0];
                seeds.y = words[1];
                seeds.z = words[2];
                seeds.w = words[3];
            } else {
                system_restore_warn(u"saved battle: all-zero seeds ignored");
            }
        }
    }
    read_state(root.member("reloc"), rng_reloc);
    read_state(root.member("rlocate"), rng_locate);
    read_state(root.member("ritem"), rng_item);
    read_state(root.member("rtrap"), rng_trap);
    read_state(root.member("rbomb"), rng_bomb);
    if (const tagged_value_t a = root.member("renemy"); a.is_array()) {
        if (!race_distributer)
            race_distributer = std::make_unique<race_distributer_t>(seeds);
        read_state(a.at(0), race_distributer->pick_generator);
        read_state(a.at(1), race_distributer->hit_generator);
    }
    if (const tagged_value_t a = root.member("racqs"); a.is_array())
        for (size_t k = 0; k < rng_acquire.size() && k < a.size(); ++k)
            read_state(a.at(k), rng_acquire[k]);

    // 13 and 14. The stage record from the game data.
    {
        const std::vector<int32_t>& v = data::ivalues();
        auto variable = [&v](size_t k) { return k < v.size() ? v[k] : 0; };
        (*stage_record)[0] = variable(6);
        (*stage_record)[1] = variable(7);
        (*stage_record)[2] = variable(18);
        const std::optional<info::floorinf_t> row = info::floor_row((*stage_record)[1]);
        stage_floor_row = row ? row->data() : nullptr;
        distributer_pending = !((uint32_t((*stage_record)[0]) >> 29) & 1u);
        item_entry = current_entry = reward_entry = trap_entry = floor_entry_slot_t{};
    }

    // 15. The floor: a refused name or size is logged by the layout and leaves the battle without one.
    if (const tagged_value_t s = root.member("stratum"); s.is_object()) {
        const int32_t type = system_restore_read_int(s.member("type"), 0);
        const int32_t version = system_restore_read_int(s.member("ver"), 0);
        const std::string name = read_text(s.member("name"));
        bool laid = true;
        if (type == 1) {
            int32_t mode = 0;
            switch ((uint32_t((*stage_record)[0]) >> 16) & 0xFF) {
            case 1:
            case 4:
                mode = 2;
                break;
            case 3:
                mode = 1;
                break;
            default:
                break;
            }
            laid =
                load_numbered_floor(mode, system_restore_read_int(s.member("rank"), 0), name, version, true);
        } else if (type == 2) {
            laid = load_sized_floor(system_restore_read_int(s.member("x"), 0),
                                    system_restore_read_int(s.member("z"), 0), name, version, true);
        }
        if (!laid) {
            system_restore_warn(
                u"saved battle: its floor was not laid out again; the battle goes on without one");
            field_view->floor.reset();
            stratum::release_floor();
            stratum.reset();
        }
    }

    // 16. The marker set (old ids) and the radar image.
    const std::set<int32_t> old_markers = presentation->load_markers(root);
    if (stratum::floor_t* floor = field_view->floor.get()) {
        const tagged_value_t r = root.member("radar");
        std::vector<uint8_t> image;
        if (saved_tag(r) == data::tag_binary) {
            const data::byte_range_t bytes = r.get_binary();
            if (bytes.first && bytes.second > bytes.first)
                image.assign(bytes.first, bytes.second);
        }
        if (!floor->restore(image)) {
            system_restore_warn(u"saved battle: the radar image does not fit the floor; a fresh one is kept");
            floor->image_stale = 1;
        }
    }

    // 17 to 19. Units and floor objects made again, with both id maps.
    std::map<int32_t, int32_t> old_to_new, new_to_old;
    std::vector<std::shared_ptr<unit::object_t>> valets;
    unit::restore_context_t context;
    context.state = this;
    context.id_counter = shared_counter.get();
    context.make_player = [](const unit::unit_init_t& init) { return make_player_unit(init); };
    context.make_valet = [](const unit::unit_init_t& init, const unit::valet_saved_t& saved) {
        return make_valet_unit(init, saved);
    };
    context.make_enemy = [](const unit::unit_init_t& init, const std::vector<uint8_t>& state) {
        unit::enemy_init_t enemy;
        enemy.restored = true;
        enemy.state = state;
        return make_enemy_unit(init, enemy);
    };
    auto note_ids = [&](const tagged_value_t& saved, int32_t new_id) {
        const int32_t old_id = system_restore_read_int(saved.member("unit"), 0);
        old_to_new[old_id] = new_id;
        new_to_old[new_id] = old_id;
    };
    int32_t skipped = 0;
    if (const tagged_value_t list = root.member("units"); list.is_array())
        for (const tagged_value_t& saved : list) {
            const std::optional<info::unitinf_t> row =
                info::unit_row(system_restore_read_int(saved.member("race"), 0));
            if (!saved.is_object() || !row) {
                ++skipped;
                continue;
            }
            const std::shared_ptr<unit::unit_t> made = unit::restore_unit(context, saved, row->data());
            if (!made) {
                ++skipped;
                continue;
            }
            note_ids(saved, made->id);
            if (made->type & 0x01)
                cached_player = std::dynamic_pointer_cast<unit::player_unit_t>(made);
            else if (std::dynamic_pointer_cast<unit::valet_unit_t>(made))
                valets.push_back(made);
            insert_unit(made);
        }
    register_all(std::move(valets));
    const unit::lower_makers_t makers{
        [](const unit::lower_init_t& init, const data::item_t& item) { return make_litem(init, item); },
        [](const unit::ltrap_init_t& init) { return make_ltrap(init); },
        [](const unit::lower_init_t& init) { return make_lower(init); }};
    if (const tagged_value_t list = root.member("lowers"); list.is_array())
        for (const tagged_value_t& saved : list) {
            const std::optional<info::unitinf_t> row =
                info::unit_row(system_restore_read_int(saved.member("race"), 0));
            if (!saved.is_object() || !row) {
                ++skipped;
                continue;
            }
            const std::shared_ptr<unit::lower_t> made =
                unit::restore_lower(this, *shared_counter, saved, row->data(), makers);
            if (!made) {
                ++skipped;
                continue;
            }
            note_ids(saved, made->id);
            lowers.add_object(made);
        }
    if (skipped)
        system_restore_warn(u"saved battle: " + data::wide_text(std::to_string(skipped).c_str()) +
                            u" object(s) without a known row were left out");

    // 20 to 22. References carried over to the new ids.
    if (data::dung2_t* d2 = data::dung2_if_present())
        for (auto& [key, reserve] : d2->reservations)
            if (reserve)
                reserve->remap(old_to_new);
    for (const auto& [id, u] : units)
        if (u)
            u->relink(old_to_new);
    for (const auto& [cell, object] : lowers.entries)
        if (object)
            object->relink(old_to_new);
    marked_ids = std::make_unique<std::set<int32_t>>();
    for (int32_t old_id : old_markers)
        if (const auto it = old_to_new.find(old_id); it != old_to_new.end())
            marked_ids->insert(it->second);
    if (hi)
        for (int32_t& id : *hi)
            id = mapped_or_zero(old_to_new, id);

    // 23. The race distributer of a floor that draws races.
    if (distributer_pending) {
        distributer_pending = false;
        race_distributer_t& distributer = logic::races(*this);
        if (presentation->implement)
            for (const distributer_entry_t& entry : distributer.entries)
                presentation->implement->preload_puppet(entry.value);
    }

    // 24 and 25. The units' actors, the player's camera and regard, hugs and the watch list.
    const Interface::interface_t& p = *presentation;
    std::vector<std::pair<int32_t, int32_t>> hugs; // (held, holder)
    for (const auto& [id, u] : units) {
        if (!u)
            continue;
        const driver::node_ptr command = build_unit_actor(*u, 1);
        p.driver()->push(command);
        if (!(u->type & 0x01)) {
            if (auto* npc = dynamic_cast<unit::npc_unit_t*>(u.get()); npc && npc->is_hidden()) {
                if (!npc->presence_cell)
                    npc->presence_cell = std::make_shared<int32_t>(0);
                command->push(
                    p.hide(u->id, npc->presence_cell, true, false, -1, u->npc_kind() != 0 ? 0.0 : 0.5));
            }
        } else {
            if (has_3d_t::impl) {
                const bool set =
                    u->area.low.x != unit::unset_coordinate && u->area.low.y != unit::unset_coordinate;
                const D3DXVECTOR3 at =
                    set ? stratum::rect_to_world({u->area.low, {u->area.low.x + 1, u->area.low.y + 1}})
                        : D3DXVECTOR3{std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::quiet_NaN()};
                has_3d_t::impl->set_camera_target(at.x, at.y, at.z);
                has_3d_t::impl->finish_camera_move();
                has_3d_t::impl->advance_camera(0.0);
            }
            command->push(p.regard(u->id));
        }
        if (std::shared_ptr<unit::unit_t> holder = unit::holder_of_held(*u))
            hugs.emplace_back(u->id, holder->id);
        if ((u->type >> 9) & 1u) {
            logic::note_watch_motion(*this, *u);
            watch_list.push_back(u);
        }
    }
    for (const auto& [held, holder] : hugs)
        if (units.count(held) && units.count(holder))
            p.driver()->push(p.begin_hug(held, holder, true));

    // 26. The floor objects' actors.
    for (const auto& [cell, object] : lowers.entries)
        if (object)
            p.driver()->push(build_lower_actor(*object, 1));

    // 27. A running time stop holds field time again; the settle runs after the next frame.
    if (condition_record.stw) {
        condition_record_t* record = &condition_record;
        const std::weak_ptr<core::core_t> alive = core::core_t::weak_from_this();
        p.driver()->push(p.the_world([record, alive](std::shared_ptr<const void> holder) {
            if (!holder || alive.expired() || !record->stw)
                return;
            record->stw->presentation = std::const_pointer_cast<void>(std::move(holder));
        }));
        std::shared_ptr<rendered_function_t> previous = rendered;
        system_t* self = this;
        rendered = std::make_shared<rendered_function_t>([self, alive, previous]() mutable {
            if (!alive.expired())
                self->push_settle_command();
            previous.reset();
        });
    }

    // 28. The player's TP, face and passive marks.
    std::shared_ptr<unit::player_unit_t> hero = cached_player.lock();
    if (!hero)
        hero = player();
    if (hero) {
        hero->invalidate_caches();
        // The face and marks the player's conditions show, as a change from none.
        std::vector<int32_t> held;
        for (const auto& [kind, entry] : hero->conditions())
            held.push_back(entry.source);
        const logic::face_and_marks_t shown = logic::condition_face_and_passives(*hero, {}, held);
        p.driver2()->push(p.set_tp(data::status().get().tp, hero->tp_limit(), hero->id, false));
        p.driver2()->push(p.set_pc_face(shown.face));
        for (const auto& [mark, on] : shown.marks)
            p.driver2()->push(p.set_passive(hero->id, mark, on, false));
    }

    // 29. The start presentation (never with the MP rise), then the lasting overlays.
    if (first_placement) {
        first_placement = false;
        second = false;
        if (hero)
            show_player_start(*hero);
        if (condition_record.loss)
            p.driver()->push(p.show_loss(true, true));
        if (condition_record.dkfh)
            p.driver()->push(p.show_dark(*condition_record.dkfh, 1));
    }

    // 30 and 31. Turn warnings re-armed without a log line, and the reveals of the floor's start.
    warning_base = int32_t(turn.element[4]);
    warning_state.last_warned = 0;
    check_turn_warnings(true);
    logic::floor_start_reveal(*this);
}

} // namespace quillon::battle
