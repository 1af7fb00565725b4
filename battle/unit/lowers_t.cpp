#include "battle/state/lowers_t.h"

#include "battle/unit/lower_t.h"

#include <algorithm>

namespace quillon::battle {

namespace {

stratum::grid_no lowers_t_index_of(const unit::lower_t& object) {
    return stratum::cell_index_of(object.x, object.z);
}

bool by_cell(const lowers_t::entry_t& a, const lowers_t::entry_t& b) {
    return a.first < b.first;
}

} // namespace

bool lowers_t::add_object(const object_ptr& object) {
    entries.emplace_back(object ? lowers_t_index_of(*object) : -1, object);
    bump_revision();
    return true;
}

void lowers_t::bump_revision() {
    if (++revision == 0)
        revision = 1;
}

size_t lowers_t::erase_object(int32_t id) {
    return std::erase_if(entries, [id](const entry_t& e) { return e.second && e.second->id == id; });
}

void lowers_t::refresh_index() {
    if (revision == indexed_revision)
        return;
    for (entry_t& e : entries)
        e.first = e.second ? lowers_t_index_of(*e.second) : -1;
    std::stable_sort(entries.begin(), entries.end(), by_cell);
    indexed_revision = revision;
}

std::vector<stratum::grid_no> lowers_t::rect_cells(const stratum::grid_rect& rect) {
    std::vector<stratum::grid_no> cells;
    for (int64_t y = rect.low.y; y < rect.high.y; ++y)
        for (int64_t x = rect.low.x; x < rect.high.x; ++x)
            cells.push_back(stratum::cell_index_of(int32_t(x), int32_t(y)));
    return cells;
}

bool lowers_t::visit_sorted(std::vector<object_ptr> objects, const predicate_t& predicate) {
    std::sort(objects.begin(), objects.end(),
              [](const object_ptr& a, const object_ptr& b) { return a->id < b->id; });
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    for (const object_ptr& object : objects)
        if (predicate(*object))
            return true;
    return false;
}

bool lowers_t::objects_at(const stratum::grid_rect& rect, const predicate_t& predicate) {
    if (rect.high.x - int64_t(rect.low.x) == 1 && rect.high.y - int64_t(rect.low.y) == 1)
        return find_at_if(stratum::cell_index_of(rect.low.x, rect.low.y), predicate);
    return visit_sorted(collect_in_rect(rect), predicate);
}

bool lowers_t::for_each_in_cells(const std::vector<stratum::grid_no>& cells, const predicate_t& predicate) {
    if (cells.size() == 1)
        return find_at_if(cells.front(), predicate);
    return visit_sorted(collect_in_cells(cells), predicate);
}

std::vector<lowers_t::object_ptr> lowers_t::collect_in_cells(const std::vector<stratum::grid_no>& cells) {
    std::vector<object_ptr> out;
    append_on_cells(cells, out);
    std::sort(out.begin(), out.end(), [](const object_ptr& a, const object_ptr& b) { return a->id < b->id; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<lowers_t::object_ptr> lowers_t::collect_in_rect(const stratum::grid_rect& rect) {
    return collect_in_cells(rect_cells(rect));
}

std::pair<lowers_t::const_iterator, lowers_t::const_iterator> lowers_t::cell_range(stratum::grid_no cell) {
    refresh_index();
    const entry_t key{cell, nullptr};
    return {std::lower_bound(entries.cbegin(), entries.cend(), key, by_cell),
            std::upper_bound(entries.cbegin(), entries.cend(), key, by_cell)};
}

bool lowers_t::any_in_rect(const stratum::grid_rect& rect) {
    refresh_index();
    if (entries.empty())
        return false;
    for (int64_t y = rect.low.y; y < rect.high.y; ++y)
        for (int64_t x = rect.low.x; x < rect.high.x; ++x) {
            auto [first, last] = cell_range(stratum::cell_index_of(int32_t(x), int32_t(y)));
            if (first != last)
                return true;
        }
    return false;
}

bool lowers_t::find_at_if(stratum::grid_no cell, const predicate_t& predicate) {
    auto [first, last] = cell_range(cell);
    // The predicate may change the index: visit a copy of the range.
    const std::vector<entry_t> found(first, last);
    for (const entry_t& e : found)
        if (e.second && predicate(*e.second))
            return true;
    return false;
}

bool lowers_t::find_in_rect_if(const stratum::grid_rect& rect, const predicate_t& predicate) {
    for (stratum::grid_no cell : rect_cells(rect))
        if (find_at_if(cell, predicate))
            return true;
    return false;
}

void lowers_t::append_in_rect(const stratum::grid_rect& rect, std::vector<object_ptr>& out) {
    append_on_cells(rect_cells(rect), out);
}

void lowers_t::append_on_cells(const std::vector<stratum::grid_no>& cells, std::vector<object_ptr>& out) {
    for (stratum::grid_no cell : cells) {
        auto [first, last] = cell_range(cell);
        for (auto it = first; it != last; ++it)
            if (it->second)
                out.push_back(it->second);
    }
}

} // namespace quillon::battle
