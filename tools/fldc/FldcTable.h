// Master-data table files ("FLD0"/"FLD1") from a row layout and rows, for the fldc tool and test fixtures.
//
// Layout (JSON object):
//   "version": "FLD1" (default) or "FLD0"
//   "record_size": bytes per record (default: the end of the last field)
//   "fields": [{"name": "id", "type": "i32", "offset": 0, "count": 1}, ...]
//     types: i8 u8 i16 u16 i32 u32 i64 u64 f32 f64, "char[N]" (8-bit text, zero padded),
//     "wchar[N]" (UTF-16LE, zero padded), "bytes[N]" (hex digits); "offset" defaults to the end of the
//     previous field; "count" > 1 makes an array of the type, given as a JSON array.
// Rows (JSON array): each row an object by field name (missing fields are zero) or an array in field order.
// Numbers are little-endian; a real field also takes the text "NaN"; a value that does not fit its field is
// an error, and so is a table of more than 256 MiB of records (the header's sizes are 32-bit).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fldctool {

bool build_table(const std::string& layout_json, const std::string& rows_json, std::vector<uint8_t>& out,
                 std::string& error);

// The header fields of a table file; -1 means the true value, so damaged headers can be built.
struct header_t {
    std::string magic = "FLD1";
    int64_t file_size = -1;
    int64_t element_size = -1;
    int64_t element_count = -1;
};

// A table file of `records` (back to back, `record_size` bytes each, a trailing partial record allowed).
std::vector<uint8_t> write_table(const header_t& header, uint32_t record_size,
                                 const std::vector<uint8_t>& records);

} // namespace fldctool
