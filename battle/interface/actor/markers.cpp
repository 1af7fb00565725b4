#include "battle/interface/actor/markers.h"

#include "battle/interface/battle_link.h"
#include "battle/interface/core_keep.h"
#include "battle/interface/interface_t.h"
#include "data/SectionPrimitives.h"
#include "qlib/log.h"
#include "scene/core.h"

namespace quillon::Interface {

bool marker_blind = false;

namespace {

void markers_pop_expired(std::vector<std::weak_ptr<void>>& tokens) {
    while (!tokens.empty() && tokens.back().expired())
        tokens.pop_back();
}

} // namespace

int32_t marker_kind_bit(int32_t kind) {
    switch (kind) {
    case 1:
        return 2;
    case 2:
        return 5;
    case 3:
        return 4;
    case 4:
        return 3;
    case 5:
    case 6:
        return 6;
    default:
        return kind >= 7 && kind <= 12 ? 1 : -1;
    }
}

// ---- one marker ----

void marker_t::update(implement_t& implement) {
    if (kind == 0) {
        visible = false;
        return;
    }
    if (kind == 13 || revealed) {
        visible = true;
        return;
    }
    if (watched) {
        if (!marker_blind) {
            markers_pop_expired(hide_tokens);
            if (hide_tokens.empty()) {
                visible = true;
                if (kind >= 1 && kind <= 6) {
                    revealed = true;
                    implement.marker_units.edit().insert(unit);
                }
                return;
            }
        }
        if (std::shared_ptr<actor_t> a = actor.lock(); a && watcher.expired())
            watcher = pre_shared::make_pre_shared<watcher_t>(&implement, a, this);
    }
    const int32_t bit = marker_kind_bit(kind);
    const uint32_t word = implement.radar_word();
    visible = word != 0 && bit >= 0 && ((word & 0xFF) >> bit & 1) != 0;
}

void marker_t::reset(implement_t& implement) {
    visible = false;
    if (kind == 13) {
        revealed = true;
        return;
    }
    if (!revealed)
        return;
    revealed = false;
    implement.marker_units.edit().erase(unit);
}

marker_t::watcher_t::watcher_t(const std::shared_ptr<watcher_t>& self, implement_t* implement,
                               const std::shared_ptr<actor_t>& owner, marker_t* marker)
    : advancer::node_t(0), actor(owner), marker(marker), implement(implement) {
    keep_in_core(implement ? implement->core : nullptr, self);
}

void marker_t::watcher_t::advance(const inputter::state_t&) {
    std::shared_ptr<actor_t> a = actor.lock();
    if (!a || !implement) {
        suicide();
        return;
    }
    markers_pop_expired(marker->hide_tokens);
    if (!marker->hide_tokens.empty())
        return;
    const bool blind = marker_blind;
    marker_blind = false;
    marker->update(*implement);
    marker_blind = blind;
    suicide();
}

// ---- the actor's side ----

void actor_t::add_marker_token(const std::weak_ptr<void>& token) {
    if (token.expired())
        return;
    markers_pop_expired(marker_state.hide_tokens);
    marker_state.hide_tokens.push_back(token);
    if (implement)
        marker_state.update(*implement);
}

std::shared_ptr<const D3DXVECTOR3> actor_t::radar_position() {
    while (!radar_anchors.empty()) {
        if (std::shared_ptr<D3DXVECTOR3> anchor = radar_anchors.back().lock())
            return anchor;
        radar_anchors.pop_back();
    }
    return std::shared_ptr<const D3DXVECTOR3>(shared_from_this(), &display_position_);
}

// ---- the presentation's side ----

void implement_t::update_markers(bool flag) {
    for (const auto& [unit, actor] : actors)
        if (actor)
            actor->marker_state.update(*this);
    const bool bit0 = (radar_word() & 1) != 0;
    if (bit0 == marker_applied)
        return;
    marker_applied = bit0;
    battle_link().reveal_radar(bit0 || flag);
}

void interface_t::watch_markers(const std::set<int32_t>& units, bool flag) const {
    implement->marker_units.edit().clear();
    for (const auto& [unit, actor] : implement->actors) {
        if (!actor)
            continue;
        marker_t& m = actor->marker_state;
        m.watched = units.count(m.unit) != 0;
        m.update(*implement);
        // Units revealed earlier stay in the saved set, as they stay on the radar.
        if (m.revealed && m.kind >= 1 && m.kind <= 6)
            implement->marker_units.edit().insert(m.unit);
    }
    implement->update_markers(flag);
}

void encode_markers(const std::set<int32_t>& units, data::tagged_bytes_t& out) {
    auto root = data::tagged_writer_t::begin_root(data::tagged_writer_t::array);
    for (int32_t unit : units)
        root.write_int(unit);
    out = root.finish();
}

void decode_markers(const data::tagged_value_t& root, std::set<int32_t>& units) {
    data::element_cursor_t cursor(root);
    if (!cursor.valid()) {
        log_print("The saved radar markers are not a list; none are kept");
        return;
    }
    while (!cursor.at_end()) {
        const std::optional<int64_t> id = data::section_reader_t::integer_tag(cursor.next());
        if (!id || *id < INT32_MIN || *id > INT32_MAX) {
            log_print("The saved radar markers hold a value that is not a unit; none are kept");
            units.clear();
            return;
        }
        units.insert(int32_t(*id));
    }
}

void save_marker_section(data::section_t<std::set<int32_t>>& holder, data::tagged_writer_t& writer) {
    holder.encoder = encode_markers;
    const data::tagged_bytes_t& bytes = holder.encoded();
    writer.put_string("marker");
    writer.put_binary(bytes.data(), bytes.data() + bytes.size());
}

std::set<int32_t> load_marker_section(data::section_t<std::set<int32_t>>& holder,
                                      const data::tagged_value_t& sections) {
    holder.decoder = decode_markers;
    const data::byte_span_t span = data::find_span(sections, "marker");
    holder.value.clear();
    holder.load(span.first, span.size());
    std::set<int32_t> units;
    if (!span.empty())
        data::decode_section_bytes(holder.key, holder.bytes, [&units](const data::tagged_value_t& root) {
            decode_markers(root, units);
        });
    return units;
}

void interface_t::save_markers(data::tagged_writer_t& writer) const {
    save_marker_section(implement->marker_units, writer);
}

std::set<int32_t> interface_t::load_markers(const data::tagged_value_t& sections) const {
    return load_marker_section(implement->marker_units, sections);
}

} // namespace quillon::Interface
