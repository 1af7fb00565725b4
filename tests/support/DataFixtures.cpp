#include "tests/support/DataFixtures.h"

#include <stdexcept>

namespace testsupport {

std::string tagged_from_json(const std::string& json, bool pool) {
    std::vector<uint8_t> doc;
    std::string error;
    if (!tagctool::encode_json(json, doc, error, pool))
        throw std::runtime_error("tagged_from_json: " + error);
    return std::string(doc.begin(), doc.end());
}

std::string fld_from_json(const std::string& layout, const std::string& rows) {
    std::vector<uint8_t> table;
    std::string error;
    if (!fldctool::build_table(layout, rows, table, error))
        throw std::runtime_error("fld_from_json: " + error);
    return std::string(table.begin(), table.end());
}

std::string fld_table(const FldHeader& header, uint32_t record_size, const std::string& records) {
    auto table =
        fldctool::write_table(header, record_size, std::vector<uint8_t>(records.begin(), records.end()));
    return std::string(table.begin(), table.end());
}

std::string int32_records(const std::vector<int32_t>& values) {
    std::string out;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(char(uint32_t(v) >> (8 * i)));
    return out;
}

} // namespace testsupport
