// Loading and sharing the puppet data: the reader of "btPuppet", the process-wide cache that keeps one copy
// while any puppet uses it, the record lookup, and the model loader a battle keeps for its puppet models.
#pragma once

#include "battle/interface/puppet/puppet_data.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CFieldMap;

namespace quillon::puppet {

// Reads "btPuppet" from the data folder. A missing or unreadable file, or one whose root is not an object,
// gives no puppets and one log line; malformed parts inside are skipped silently.
kind_map_t load_puppet_data();
// The reading itself, over a document's bytes (fuzzing and benchmarks).
kind_map_t read_puppet_data(const uint8_t* bytes, size_t size);

// The loaded data, read again only when no copy is alive. Never null.
std::shared_ptr<shared_t> acquire_shared_data();

// The record of a kind and name; a kind or name the data lacks gets an empty record, kept in the data.
puppet_data_t& find_record(shared_t& data, int32_t kind, const wide_t& name);

// A model loader kept for the model loads of a battle, so it keeps what it loaded and cached.
class load_accelerator_storage_t {
  public:
    load_accelerator_storage_t() = default;
    ~load_accelerator_storage_t();
    load_accelerator_storage_t(const load_accelerator_storage_t&) = delete;
    load_accelerator_storage_t& operator=(const load_accelerator_storage_t&) = delete;

    // The live storage, or null.
    static std::shared_ptr<load_accelerator_storage_t> lock();
    // The live storage, or a new empty one that becomes the live one.
    static std::shared_ptr<load_accelerator_storage_t> get_or_make();

    CFieldMap* loader = nullptr; // one reference
    bool in_use = false;
};

} // namespace quillon::puppet
