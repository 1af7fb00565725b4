#include "tests/support/qlib/DataFixtures.h"

#include "platform/windows.h"
#include "qlib/qdlDiagnostics.h"

#include <cstring>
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

FakeDataFiles::FakeDataFiles() {
    quillon::data::set_data_file_reader([this](const char16_t* name, size_t& size) -> HLOCAL {
        std::lock_guard<std::mutex> lock(mutex_);
        std::u16string key = name ? name : u"";
        ++reads_[key];
        auto it = files_.find(key);
        size = 0;
        if (it == files_.end())
            return nullptr;
        // Four zero bytes behind the data, as the file loader gives them.
        HLOCAL block = LocalAlloc(LMEM_ZEROINIT, it->second.size() + 4);
        if (block) {
            std::memcpy(block, it->second.data(), it->second.size());
            size = it->second.size();
        }
        return block;
    });
}

FakeDataFiles::~FakeDataFiles() {
    quillon::data::set_data_file_reader(nullptr);
}

void FakeDataFiles::set(const std::u16string& name, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[name] = bytes;
}

void FakeDataFiles::remove(const std::u16string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(name);
}

int FakeDataFiles::reads(const std::u16string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = reads_.find(name);
    return it == reads_.end() ? 0 : it->second;
}

} // namespace testsupport
