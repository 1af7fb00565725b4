// Fixture writers for tagged-value documents and master-data table files, built in code.
#pragma once

#include "tools/fldc/FldcTable.h"
#include "tools/tagc/TagcJson.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// A tagged-value document from JSON text (see tools/tagc/TagcJson.h for the special forms);
// throws std::runtime_error on bad JSON.
std::string tagged_from_json(const std::string& json, bool pool = false);

// A table file ("FLD0"/"FLD1") from a layout and rows in JSON (see tools/fldc/FldcTable.h);
// throws std::runtime_error on a bad layout or row.
std::string fld_from_json(const std::string& layout, const std::string& rows);

// A table file with the given header fields (-1: the true value) over raw record bytes.
using FldHeader = fldctool::header_t;
std::string fld_table(const FldHeader& header, uint32_t record_size, const std::string& records);

// Little-endian 32-bit signed records, one value each, for tables of 4-byte rows.
std::string int32_records(const std::vector<int32_t>& values);

// Serves data files ("data\\<name>.dat") from memory while it lives, counting the reads of each name.
class FakeDataFiles {
  public:
    FakeDataFiles();
    ~FakeDataFiles();
    FakeDataFiles(const FakeDataFiles&) = delete;
    FakeDataFiles& operator=(const FakeDataFiles&) = delete;

    void set(const std::u16string& name, const std::string& bytes);
    void remove(const std::u16string& name);
    int reads(const std::u16string& name) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::u16string, std::string> files_;
    std::map<std::u16string, int> reads_;
};

} // namespace testsupport
