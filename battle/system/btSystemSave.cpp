// The battle state record a save carries: the turn and general values, the battle-wide conditions, the
// floor's radar image, the seeds and generator states, the floor record, the markers and every unit and
// floor object in its own sub-record; and the writer the game data asks for it while a battle runs.
#include "battle/system/btSystem.h"

#include "battle/interface/interface_t.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btProcess.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameDataBlob.h"
#include "data/GameState.h"
#include "qlib/qdlTaggedWriter.h"

#include <cstring>

namespace quillon::battle {

namespace {

using writer_t = data::tagged_writer_t;

void put_key(writer_t& w, const char* key) {
    w.put_string(key);
}

// An id is the unsigned reading of its signed value.
void write_id(writer_t& w, int32_t v) {
    w.write_uint(uint32_t(v));
}

void write_state64(writer_t& w, const Xorshift::xorshift_t<64>& engine) {
    w.write_uint(uint64_t(engine.state()));
}

void write_timed(writer_t& w, const char* key, const condition_record_t::timed_t* record) {
    if (!record)
        return;
    put_key(w, key);
    writer_t a = w.begin_child(writer_t::array);
    a.write_int(record->a);
    a.write_float(record->b);
    a.write_int(record->c);
}

void write_set(writer_t& w, const char* key, const std::set<int32_t>& set) {
    if (set.empty())
        return;
    put_key(w, key);
    writer_t a = w.begin_child(writer_t::array);
    for (int32_t v : set)
        a.write_int(v);
}

// The game data asks the running battle for its record.
class state_source_t final : public data::battle_state_source_t {
  public:
    bool battle_running() override { return current_battle() != nullptr; }
    bool save_state(data::tagged_writer_t& writer) override {
        system_t* battle = current_battle();
        return battle && battle->write_state(writer);
    }
};

} // namespace

void install_battle_state_source(bool installed) {
    static state_source_t source;
    data::set_battle_state_source(installed ? &source : nullptr);
}

bool system_t::write_state(data::tagged_writer_t& w) {
    {
        put_key(w, "turn");
        writer_t a = w.begin_child(writer_t::array);
        for (size_t k = 0; k < turn.element.size(); ++k) {
            if (k == 2 || k == 3)
                a.write_bool(turn.element[k] != 0);
            else
                a.write_uint(turn.element[k]);
        }
    }
    {
        put_key(w, "general");
        writer_t a = w.begin_child(writer_t::array);
        write_id(a, general.player_start_cell);
        a.write_int(general.win_event);
        a.write_int(general.accumulator);
        a.write_int(general.mutant_reserved);
        a.write_uint(condition_record.further[0]);
        a.write_bool(general.zako_reserved);
        a.write_bool(general.defeat);
        a.write_int(condition_record.trailing[0]);
        a.write_bool(condition_record.flag);
        a.write_uint(condition_record.further[1]);
        a.write_int(condition_record.trailing[1]);
        a.write_uint(saved_value ? uint32_t(*saved_value) : 0u);
    }
    if (!condition_record.pairs.empty()) {
        put_key(w, "gacnd");
        writer_t a = w.begin_child(writer_t::array);
        {
            writer_t ids = a.begin_child(writer_t::array);
            for (const auto& [id, mask] : condition_record.pairs)
                ids.write_int(id);
        }
        writer_t masks = a.begin_child(writer_t::array);
        for (const auto& [id, mask] : condition_record.pairs)
            masks.write_uint(mask);
    }
    write_timed(w, "alert", condition_record.alert.get());
    write_timed(w, "anacoustic", condition_record.anacoustic.get());
    if (condition_record.loss) {
        put_key(w, "loss");
        writer_t a = w.begin_child(writer_t::array);
        a.write_int(*condition_record.loss);
    }
    if (hi) {
        put_key(w, "hi");
        writer_t a = w.begin_child(writer_t::array);
        for (int32_t id : *hi)
            a.write_int(id);
    }
    {
        std::vector<uint8_t> image;
        stratum::floor_t* floor = field_view && field_view->floor ? field_view->floor.get() : nullptr;
        if (floor) {
            if (floor->image_stale || floor->saved_image.empty()) {
                floor->saved_image.clear();
                floor->map.WriteImage(floor->saved_image);
                floor->image_stale = 0;
            }
            image = floor->saved_image;
        }
        put_key(w, "radar");
        w.put_binary(image.data(), image.data() + image.size());
    }
    {
        const data::tagged_bytes_t& result = data::sections().result.encoded();
        put_key(w, "result");
        w.put_binary(result.data(), result.data() + result.size());
    }
    write_set(w, "lyki", lyki);
    write_set(w, "lyriki", lyriki);
    if (condition_record.dkfh) {
        put_key(w, "dkfh");
        writer_t a = w.begin_child(writer_t::array);
        a.write_float(*condition_record.dkfh);
    }
    if (condition_record.stw) {
        put_key(w, "stw");
        writer_t a = w.begin_child(writer_t::array);
        a.write_int(condition_record.stw->value);
    }
    {
        uint8_t bytes[16];
        const uint32_t words[4] = {seeds.x, seeds.y, seeds.z, seeds.w};
        for (size_t k = 0; k < 4; ++k)
            for (size_t b = 0; b < 4; ++b)
                bytes[4 * k + b] = uint8_t(words[k] >> (8 * b));
        put_key(w, "seeds");
        w.put_binary(bytes, bytes + 16);
    }
    put_key(w, "reloc");
    write_state64(w, rng_reloc);
    put_key(w, "rlocate");
    write_state64(w, rng_locate);
    put_key(w, "ritem");
    write_state64(w, rng_item);
    put_key(w, "rtrap");
    write_state64(w, rng_trap);
    put_key(w, "rbomb");
    write_state64(w, rng_bomb);
    if (race_distributer) {
        put_key(w, "renemy");
        writer_t a = w.begin_child(writer_t::array);
        write_state64(a, race_distributer->pick_generator);
        write_state64(a, race_distributer->hit_generator);
    }
    {
        put_key(w, "racqs");
        writer_t a = w.begin_child(writer_t::array);
        for (const auto& engine : rng_acquire)
            write_state64(a, engine);
    }
    if (stratum && field_view && field_view->floor) {
        put_key(w, "stratum");
        writer_t o = w.begin_child(writer_t::object);
        put_key(o, "type");
        o.write_int(stratum->type);
        put_key(o, "ver");
        o.write_int(stratum->version);
        put_key(o, "name");
        o.put_string(stratum->name.c_str(), int(stratum->name.size()));
        if (stratum->type == 1) {
            put_key(o, "rank");
            o.write_int(stratum->number);
        } else if (stratum->type == 2) {
            put_key(o, "x");
            o.write_int(int32_t(int16_t(stratum->x)));
            put_key(o, "z");
            o.write_int(int32_t(int16_t(stratum->z)));
        }
    }
    presentation->save_markers(w);
    {
        put_key(w, "units");
        writer_t a = w.begin_child(writer_t::array);
        for (const auto& [id, u] : units)
            if (u) {
                writer_t o = a.begin_child(writer_t::object);
                u->save(o);
            }
    }
    {
        put_key(w, "lowers");
        writer_t a = w.begin_child(writer_t::array);
        for (const auto& [cell, object] : lowers.entries)
            if (object) {
                writer_t o = a.begin_child(writer_t::object);
                object->save(o);
            }
    }
    return true;
}

} // namespace quillon::battle
