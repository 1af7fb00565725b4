#include "battle/unit/controllers.h"

#include "battle/state/battle_state.h"
#include "battle/stratum/grid.h"
#include "battle/unit/enemy_unit_t.h"
#include "data/StatusRecords.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/qdlTaggedWriter.h"

#include <algorithm>

namespace quillon::battle::logic {

namespace {

using data::tagged_value_t;
using data::tagged_writer_t;

// The state a stream takes when its saved value is missing or broken: first word 0, second 0x0139408D.
constexpr uint64_t missing_stream = 0x0139408D00000000ull;

unsigned controllers_kind_of(const tagged_value_t& v) {
    if (v.empty())
        return data::tag_none;
    if (v.is_array())
        return data::tag_array;
    if (v.is_object())
        return data::tag_object;
    return v.tag() ? data::tag_code(*v.tag()) : unsigned(data::tag_none);
}

bool is_integer(const tagged_value_t& v) {
    const unsigned k = controllers_kind_of(v);
    return k == data::tag_int || k == data::tag_uint;
}

// Each reader leaves the field alone when the value is missing or of another kind.
void read(const tagged_value_t& v, bool& field) {
    const unsigned k = controllers_kind_of(v);
    if (k == data::tag_true || k == data::tag_false)
        field = k == data::tag_true;
}
void read(const tagged_value_t& v, int32_t& field) {
    if (is_integer(v))
        field = int32_t(v.as_int64());
}
void read(const tagged_value_t& v, uint32_t& field) {
    if (is_integer(v))
        field = uint32_t(v.as_uint64());
}
void read_stream(const tagged_value_t& v, Xorshift::xorshift_t<64>& engine) {
    engine.set_state(is_integer(v) ? v.as_uint64() : missing_stream);
}
void read_queue(const tagged_value_t& v, std::deque<int32_t>& queue) {
    if (!v.is_array())
        return;
    queue.clear();
    for (const tagged_value_t& e : v)
        if (is_integer(e))
            queue.push_back(int32_t(e.as_int64()));
}
void read_shared(const tagged_value_t& v, std::shared_ptr<uint64_t>& field) {
    if (is_integer(v))
        field = std::make_shared<uint64_t>(v.as_uint64());
}

void write_queue(tagged_writer_t& out, const std::deque<int32_t>& queue) {
    tagged_writer_t a = out.begin_child(tagged_writer_t::array);
    for (int32_t v : queue)
        a.write_int(v);
}
void write_shared(tagged_writer_t& out, const std::shared_ptr<uint64_t>& value) {
    if (value)
        out.write_uint(*value);
    else
        out.write_null();
}

} // namespace

void write_controller_state(tagged_writer_t& writer, const pc_t& pc) {
    tagged_writer_t a = writer.begin_child(tagged_writer_t::array);
    a.write_int(1);
    a.write_bool(pc.turn_flag);
    a.write_int(pc.state_word);
    a.write_bool(pc.pc_flag);
    write_queue(a, pc.recent);
    a.write_bool(pc.keep_flag);
    a.write_uint(pc.pc_id);
    write_shared(a, pc.shared_value);
    a.write_int(pc.mark_a);
    a.write_uint(pc.mark_b);
    a.write_int(pc.tail_word);
}

void write_controller_state(tagged_writer_t& writer, const ai_t& ai) {
    const auto& f = ai.turn_flags;
    tagged_writer_t a = writer.begin_child(tagged_writer_t::array);
    a.write_int(1);             // 1
    a.write_bool(ai.turn_flag); // 2
    a.write_int(ai.state_word); // 3
    a.write_bool(f[0]);         // 4
    a.write_bool(f[1]);         // 5
    a.write_uint(ai.ai_id);     // 6
    a.write_uint(ai.streams[0].state());
    a.write_uint(ai.streams[1].state());
    write_queue(a, ai.remembered_cells); // 9
    write_queue(a, ai.recent);           // 10
    a.write_uint(ai.streams[2].state()); // 11
    if (ai.own_generator)                // 12
        a.write_uint(ai.own_generator->state());
    else
        a.write_null();
    a.write_bool(f[3]);             // 13
    a.write_bool(f[2]);             // 14
    a.write_bool(ai.keep_flag);     // 15
    a.write_int(ai.word_2);         // 16
    a.write_int(ai.word_3);         // 17
    a.write_int(ai.word_1);         // 18
    a.write_int(ai.word_4);         // 19
    a.write_int(ai.word_5);         // 20
    a.write_bool(f[4]);             // 21
    a.write_int(ai.hits_taken);     // 22
    a.write_int(ai.escape_counter); // 23
    a.write_bool(f[5]);             // 24
    a.write_bool(f[6]);             // 25
    a.write_int(ai.tail_word);      // 26
    if (ai.ai_pair) {               // 27
        tagged_writer_t pair = a.begin_child(tagged_writer_t::array);
        pair.write_uint(ai.ai_pair->generator.state());
        pair.write_int(ai.ai_pair->value);
    } else {
        a.write_null();
    }
    a.write_int(ai.word_9);              // 28
    a.write_bool(f[7]);                  // 29
    a.write_int(ai.word_10);             // 30
    a.write_uint(ai.word_11);            // 31
    write_shared(a, ai.shared_value);    // 32
    a.write_uint(ai.streams[3].state()); // 33
    a.write_int(ai.valet_count_a);       // 34
    a.write_bool(ai.hidden);             // 35
    a.write_uint(ai.last_contact_turn);  // 36
    if (ai.cells_b.empty())              // 37
        a.write_null();
    else
        write_queue(a, ai.cells_b);
    a.write_int(ai.valet_count_b);           // 38
    a.write_int(ai.mark_a);                  // 39
    a.write_uint(ai.mark_b);                 // 40
    a.write_uint(ai.ai_id_2);                // 41
    a.write_uint(ai.word_12);                // 42
    a.write_uint(ai.summon_counter);         // 43
    a.write_bool(ai.set_used);               // 44
    if (!ai.set_used || ai.ai_set.empty()) { // 45
        a.write_null();
    } else {
        tagged_writer_t set = a.begin_child(tagged_writer_t::array);
        for (uint32_t v : ai.ai_set)
            set.write_uint(v);
    }
    a.write_uint(ai.attacker_mask);                       // 46
    a.write_uint(ai.word_15);                             // 47
    if (!ai.target_a.is_set() && !ai.target_b.is_set()) { // 48
        a.write_null();
    } else {
        tagged_writer_t t = a.begin_child(tagged_writer_t::array);
        for (const target_t* x : {&ai.target_a, &ai.target_b}) {
            t.write_int(x->second);
            t.write_uint(x->third);
            t.write_uint(x->first);
        }
    }
    a.write_uint(ai.word_16); // 49
}

namespace {

std::shared_ptr<pc_t> read_pc(const tagged_value_t& a) {
    auto pc = std::make_shared<pc_t>(nullptr);
    pc->restoring = true;
    if (a.size() == 0 || controllers_kind_of(a.at(0)) != data::tag_int || a.at(0).as_int64() != 1)
        return nullptr;
    read(a.at(1), pc->turn_flag);
    read(a.at(2), pc->state_word);
    read(a.at(3), pc->pc_flag);
    read_queue(a.at(4), pc->recent);
    read(a.at(5), pc->keep_flag);
    read(a.at(6), pc->pc_id);
    read_shared(a.at(7), pc->shared_value);
    read(a.at(8), pc->mark_a);
    read(a.at(9), pc->mark_b);
    // Position 11 (the tail word) is written but a restored record starts it at 0.
    pc->restoring = false;
    return pc;
}

std::shared_ptr<ai_t> read_ai(const tagged_value_t& a) {
    auto ai = std::make_shared<ai_t>(nullptr, true);
    if (a.size() == 0 || controllers_kind_of(a.at(0)) != data::tag_int || a.at(0).as_int64() != 1)
        return nullptr;
    auto& f = ai->turn_flags;
    auto at = [&a](size_t position) { return a.at(position - 1); };
    read(at(2), ai->turn_flag);
    read(at(3), ai->state_word);
    read(at(4), f[0]);
    read(at(5), f[1]);
    read(at(6), ai->ai_id);
    read_stream(at(7), ai->streams[0]);
    read_stream(at(8), ai->streams[1]);
    read_queue(at(9), ai->remembered_cells);
    read_queue(at(10), ai->recent);
    read_stream(at(11), ai->streams[2]);
    if (is_integer(at(12)))
        ai->own_generator = std::make_unique<Xorshift::xorshift_t<64>>(
            Xorshift::xorshift_t<64>::from_state(at(12).as_uint64()));
    read(at(13), f[3]);
    read(at(14), f[2]);
    read(at(15), ai->keep_flag);
    read(at(16), ai->word_2);
    read(at(17), ai->word_3);
    read(at(18), ai->word_1);
    read(at(19), ai->word_4);
    read(at(20), ai->word_5);
    read(at(21), f[4]);
    read(at(22), ai->hits_taken);
    read(at(23), ai->escape_counter);
    read(at(24), f[5]);
    read(at(25), f[6]);
    read(at(26), ai->tail_word);
    if (const tagged_value_t pair = at(27); pair.is_array()) {
        ai->ai_pair = std::make_unique<ai_pair_t>();
        read_stream(pair.at(0), ai->ai_pair->generator);
        read(pair.at(1), ai->ai_pair->value);
    }
    read(at(28), ai->word_9);
    read(at(29), f[7]);
    read(at(30), ai->word_10);
    read(at(31), ai->word_11);
    read_shared(at(32), ai->shared_value);
    read_stream(at(33), ai->streams[3]);
    read(at(34), ai->valet_count_a);
    read(at(35), ai->hidden);
    read(at(36), ai->last_contact_turn);
    read_queue(at(37), ai->cells_b);
    read(at(38), ai->valet_count_b);
    read(at(39), ai->mark_a);
    read(at(40), ai->mark_b);
    read(at(41), ai->ai_id_2);
    read(at(42), ai->word_12);
    read(at(43), ai->summon_counter);
    read(at(44), ai->set_used);
    if (const tagged_value_t set = at(45); set.is_array())
        for (const tagged_value_t& e : set)
            if (is_integer(e))
                ai->ai_set.insert(uint32_t(e.as_uint64()));
    read(at(46), ai->attacker_mask);
    read(at(47), ai->word_15);
    if (const tagged_value_t t = at(48); t.is_array()) {
        read(t.at(0), ai->target_a.second);
        read(t.at(1), ai->target_a.third);
        read(t.at(2), ai->target_a.first);
        read(t.at(3), ai->target_b.second);
        read(t.at(4), ai->target_b.third);
        read(t.at(5), ai->target_b.first);
    }
    read(at(49), ai->word_16);
    ai->restoring = false;
    return ai;
}

} // namespace

controllers_t read_controllers(const tagged_value_t& saved) {
    controllers_t out;
    if (const tagged_value_t pc = saved.member("pc"); pc.is_array())
        out.pc = read_pc(pc);
    if (const tagged_value_t ai = saved.member("ai"); ai.is_array())
        out.ai = read_ai(ai);
    return out;
}

// ---- records ----

ai_t::ai_t(unit::unit_t* unit, bool restoring) : log_t(unit), restoring(restoring) {
    for (auto& s : streams)
        s.set_state(missing_stream);
}

ai_t::ai_t(unit::unit_t& unit) : log_t(unit) {
    restoring = true;
    for (size_t i = 0; i < streams.size(); ++i) {
        streams[i] = unit.seeds;
        streams[i].discard(i);
    }
    if (unit.type & 0x02) {
        const data::dung2_t& d = data::dung2();
        valet_count_a = d.count_a - 1;
        valet_count_b = d.count_b - 1;
    }
    restoring = false;
}

void ai_t::reset_turn_flags() {
    turn_flag = false;
    for (int i : {0, 1, 2, 3, 6})
        turn_flags[size_t(i)] = false;
}

// ---- operations ----

void push_recent(std::deque<int32_t>& queue, int32_t v, size_t capacity) {
    if (queue.empty()) {
        queue.push_front(v);
        return;
    }
    if (v == -1 || queue.front() == v)
        return;
    if (queue.front() == -1)
        queue.pop_front();
    std::erase(queue, v);
    queue.push_front(v);
    if (queue.size() > capacity)
        queue.resize(capacity);
}

namespace {

// Sorts the queue and appends every cell the sorted queue did not hold, in the order given.
template <class Cells> void merge_cells(std::deque<int32_t>& queue, const Cells& cells) {
    std::sort(queue.begin(), queue.end());
    const size_t held = queue.size();
    for (int32_t c : cells)
        if (!std::binary_search(queue.begin(), queue.begin() + std::ptrdiff_t(held), c))
            queue.push_back(c);
}

} // namespace

void remember_cells(ai_t& record, int32_t x, int32_t y, const std::vector<std::vector<int32_t>>& cell_sets) {
    std::vector<int32_t> neighbours;
    for (int32_t d = 0; d < 8; ++d) {
        const stratum::grid_point o = stratum::direction_offset(d);
        neighbours.push_back(stratum::cell_index_of(x + o.x, y + o.y));
    }
    merge_cells(record.recent, neighbours);
    std::vector<int32_t> all;
    for (const std::vector<int32_t>& set : cell_sets)
        all.insert(all.end(), set.begin(), set.end());
    merge_cells(record.remembered_cells, all);
    record.ai_id = uint32_t(-1);
}

void alert_all_enemies(battle_state_t& battle) {
    for (auto& [id, unit] : battle.units) {
        (void)id;
        if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(unit.get()))
            enemy->get_ai()->alerted() = true;
    }
}

} // namespace quillon::battle::logic
