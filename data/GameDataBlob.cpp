#include "data/GameDataBlob.h"

#include "data/GameState.h"
#include "data/SectionCodecs.h"
#include "data/SectionPrimitives.h"
#include "qlib/HookRegistry.h"

namespace quillon::data {

namespace {

battle_state_source_t no_battle;
battle_state_source_t* installed_battle = nullptr;
QUILLON_LIFETIME_HOOK("data", "set_battle_state_source", "each battle", installed_battle,
                      installed_battle = nullptr);

template <class T> void write_section(tagged_writer_t& root, section_t<T>& holder) {
    const tagged_bytes_t& bytes = holder.encoded();
    root.put_string(holder.key);
    root.put_binary(bytes.data(), bytes.data() + bytes.size());
}

template <class T> void game_data_blob_read_section(const tagged_value_t& root, section_t<T>& holder) {
    byte_span_t span = find_span(root, holder.key);
    holder.load(span.first, span.size());
}

} // namespace

battle_state_source_t& battle_state_source() {
    return installed_battle ? *installed_battle : no_battle;
}

void set_battle_state_source(battle_state_source_t* source) {
    installed_battle = source;
}

bool write_game_data(std::vector<uint8_t>& out) {
    game_sections_t& s = sections();
    auto root = tagged_writer_t::begin_root(tagged_writer_t::object);
    root.put_string("inf");
    {
        auto inf = root.begin_child(tagged_writer_t::array);
        write_inf(inf);
        inf.end();
    }
    write_section(root, s.ivalue);
    write_section(root, s.fvalue);
    write_section(root, s.svalue);
    write_section(root, s.pc);
    write_section(root, s.exist);
    write_section(root, s.dvalet);
    write_section(root, s.avalet);
    write_section(root, s.cvalet);
    write_section(root, s.vyriki);
    write_section(root, s.ryriki);
    write_section(root, s.rdrp);
    write_section(root, s.items);
    write_section(root, s.strage);
    write_section(root, s.delivery);
    write_section(root, s.notimport);
    write_section(root, s.build);
    write_section(root, s.shortcut);
    write_section(root, s.kill);
    write_section(root, s.bexp);
    if (status_section_t* status_holder = status_if_present())
        write_section(root, *status_holder);
    if (dungeon_section_t* dungeon_holder = dungeon_if_present())
        write_section(root, *dungeon_holder);
    if (const dung2_t* record = dung2_if_present()) {
        root.put_string("dung2");
        auto array = root.begin_child(tagged_writer_t::array);
        write_dung2(array, *record);
        array.end();
    }
    write_section(root, s.result);
    battle_state_source_t& battle = battle_state_source();
    if (battle.battle_running()) {
        auto state = tagged_writer_t::begin_root(tagged_writer_t::object);
        battle.save_state(state);
        tagged_bytes_t bytes = state.finish();
        root.put_string("battle");
        root.put_binary(bytes.data(), bytes.data() + bytes.size());
    }
    root.finish_append(out);
    return true;
}

bool game_data_readable(const uint8_t* bytes, size_t size) {
    parsed_document_t document(bytes, size);
    return document.root().is_object();
}

bool read_game_data(const uint8_t* bytes, size_t size) {
    reset_game_state();
    parsed_document_t document(bytes, size);
    const tagged_value_t& root = document.root();
    if (!root.is_object())
        return false;
    game_sections_t& s = sections();
    if (tagged_value_t inf = find_member(root, "inf"); inf.is_array())
        read_inf(inf);
    game_data_blob_read_section(root, s.ivalue);
    game_data_blob_read_section(root, s.fvalue);
    game_data_blob_read_section(root, s.svalue);
    game_data_blob_read_section(root, s.pc);
    game_data_blob_read_section(root, s.exist);
    game_data_blob_read_section(root, s.dvalet);
    game_data_blob_read_section(root, s.avalet);
    game_data_blob_read_section(root, s.cvalet);
    game_data_blob_read_section(root, s.vyriki);
    game_data_blob_read_section(root, s.ryriki);
    game_data_blob_read_section(root, s.rdrp);
    game_data_blob_read_section(root, s.items);
    game_data_blob_read_section(root, s.strage);
    game_data_blob_read_section(root, s.delivery);
    game_data_blob_read_section(root, s.notimport);
    game_data_blob_read_section(root, s.build);
    game_data_blob_read_section(root, s.shortcut);
    game_data_blob_read_section(root, s.kill);
    game_data_blob_read_section(root, s.bexp);
    if (byte_span_t span = find_span(root, "status"); !span.empty()) {
        install_status(std::make_unique<status_section_t>());
        status().load(span.first, span.size());
    }
    if (byte_span_t span = find_span(root, "dungeon"); !span.empty()) {
        // The record is built from the dungeon seed when it is first decoded.
        auto holder = std::make_unique<dungeon_section_t>();
        holder->load(span.first, span.size());
        install_dungeon(std::move(holder));
    }
    if (tagged_value_t record = find_member(root, "dung2"); record.is_array()) {
        install_dung2(std::make_unique<dung2_t>());
        read_dung2(record, dung2());
    }
    game_data_blob_read_section(root, s.result);
    if (byte_span_t span = find_span(root, "battle"); !span.empty())
        battle_bytes().assign(span.first, span.last);
    return true;
}

} // namespace quillon::data
