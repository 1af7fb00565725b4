// Parameter sets of the battle logic: the tagged-value data file "btParam", one named-value object per id,
// with number reads and the weighted "deliverable" lists.
#pragma once

#include "data/DropTables.h"
#include "data/MasterRows.h"
#include "platform/windows.h"
#include "data/SectionPrimitives.h"

#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace quillon::data {

// The loaded file: its bytes, the document read from them, and the set of each id.
class btparam_store_t {
  public:
    btparam_store_t() = default;
    ~btparam_store_t();
    btparam_store_t(const btparam_store_t&) = delete;
    btparam_store_t& operator=(const btparam_store_t&) = delete;

    // Reads "btParam" from the data folder; a missing or unreadable file gives a store without sets.
    static std::unique_ptr<btparam_store_t> load();
    // The set of an id, or null.
    const tagged_value_t* find(int32_t id) const;
    size_t size() const { return sets_.size(); }
    // The ids that have a set, ascending.
    std::vector<int32_t> ids() const;

  private:
    HLOCAL block_ = nullptr;
    std::unique_ptr<parsed_document_t> document_;
    std::map<int32_t, tagged_value_t> sets_;
};

// The parameter set of an id (loading the store on first use); one shared empty set for unknown ids.
const tagged_value_t& btparam_entry(int32_t id);
// Installs a store (destroying the previous one); none makes the next btparam_entry read the file again.
void set_btparam_store_for_testing(std::unique_ptr<btparam_store_t> store);
// set_btparam_store_for_testing with none (the game-state reset).
void drop_btparam_store();

// The number under `key`, or the first number of an array under it; `def` otherwise.
double param_number(const tagged_value_t& set, std::string_view key, double def);
// A number chosen from an array by the index the callable gives (see the rules in the source); an empty
// callable raises std::bad_function_call.
double param_number_at(const tagged_value_t& set, std::string_view key,
                       const std::function<uint32_t()>& index, double def);

// The weighted ids of the "deliverable" element chosen by `index`; with `split` a weight given to an array of
// ids is shared out among them.
info::drop_candidates_t deliverable_candidates(const tagged_value_t& set, uint32_t index, bool split);

struct unit_candidate_t {
    double weight;
    info::unitinf_t row;
};
struct unit_candidates_t {
    std::vector<unit_candidate_t> entries;
    double total = 0;
};
// deliverable_candidates without splitting, keeping the ids that have a "btUnit" row.
unit_candidates_t pick_param_entries(const tagged_value_t& set, uint32_t index);

// Key readers: a decimal integer (sign, digits, the rest ignored; 0 for none or beyond 32 bits) and a decimal
// real (0 for none, and for a value that is not finite).
int32_t param_key_id(std::string_view key);
double param_key_weight(std::string_view key);

} // namespace quillon::data
