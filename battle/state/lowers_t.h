// The floor-object index: every object lying on the floor with its cell index, sorted by cell index when
// refreshed, with its change counter, the visits and collections over cells and rectangles, and the point
// lookups. The battle holds it (the input controller names it main_t::lowers_t, also lower_index_t).
#pragma once

#include "battle/stratum/grid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::battle {

namespace unit {
class lower_t;
}

class lowers_t {
  public:
    using object_ptr = std::shared_ptr<unit::lower_t>;
    using entry_t = std::pair<stratum::grid_no, object_ptr>;
    using predicate_t = std::function<bool(unit::lower_t&)>;
    using const_iterator = std::vector<entry_t>::const_iterator;

    // Appends (cell index, object) and bumps the revision; true.
    bool add_object(const object_ptr& object);
    // Raises the revision, skipping 0 (0xFFFFFFFF is followed by 1).
    void bump_revision();
    // Removes every entry of that object id, keeping the others in order; the number removed. The revision
    // stays, since what remains is still in index order.
    size_t erase_object(int32_t id);
    // When the revision moved since the last sort: every entry's cell index recomputed from its object, the
    // entries sorted stably by cell index.
    void refresh_index();

    // ---- visits and collections (after refresh_index) ----
    // The objects of the rectangle's cells until `predicate` answers true; true when it did. One cell visits
    // that cell in index order; more cells visit the objects of all of them ordered by id, each once.
    bool objects_at(const stratum::grid_rect& rect, const predicate_t& predicate);
    // The same over a list of cell indexes.
    bool for_each_in_cells(const std::vector<stratum::grid_no>& cells, const predicate_t& predicate);
    // The objects on the listed cells, or in the rectangle, ordered by id without duplicates.
    std::vector<object_ptr> collect_in_cells(const std::vector<stratum::grid_no>& cells);
    std::vector<object_ptr> collect_in_rect(const stratum::grid_rect& rect);

    // ---- point lookups (each refreshes the index first) ----
    // The entries of one cell index (-1: the objects outside the grid).
    std::pair<const_iterator, const_iterator> cell_range(stratum::grid_no cell);
    // Whether any object lies on a cell of the rectangle.
    bool any_in_rect(const stratum::grid_rect& rect);
    // Whether `predicate` holds for an object on the cell (visited in index order).
    bool find_at_if(stratum::grid_no cell, const predicate_t& predicate);
    bool find_in_rect_if(const stratum::grid_rect& rect, const predicate_t& predicate);
    // Appends the objects of the rectangle's cells, rows from y0, columns from x0, one cell's in index order.
    void append_in_rect(const stratum::grid_rect& rect, std::vector<object_ptr>& out);
    // Appends the objects of each listed cell in list order.
    void append_on_cells(const std::vector<stratum::grid_no>& cells, std::vector<object_ptr>& out);

    std::vector<entry_t> entries;
    uint32_t indexed_revision = 0;
    uint32_t revision = 1; // never 0

  private:
    // The cell indexes a rectangle covers, rows from y0, columns from x0 (-1 for a cell outside the grid).
    static std::vector<stratum::grid_no> rect_cells(const stratum::grid_rect& rect);
    bool visit_sorted(std::vector<object_ptr> objects, const predicate_t& predicate);
};

// The input controller's spelling.
using lower_index_t = lowers_t;

} // namespace quillon::battle
