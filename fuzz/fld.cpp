// Fuzzes the master-data table loader: header checks, sorting and look-ups over any file.
#include "platform/windows.h"
#include "qlib/qdlDiagnostics.h"
#include "qlib/qdlFLD.h"

#include <cstring>

namespace {

template <size_t N> struct row_t {
    static constexpr size_t size = N;
    explicit row_t(const uint8_t* p) : p_(p) {}
    const uint8_t* data() const { return p_; }
    using fld_less = quillon::fld_detail::first_int32_less<row_t>;
    const uint8_t* p_;
};

const uint8_t* input;
size_t input_size;

template <size_t N> void exercise() {
    quillon::fld_t<row_t<N>, typename row_t<N>::fld_less> table(u"btFuzz");
    for (int round = 0; round < 2; ++round) {
        size_t n = table.size();
        int64_t sum = 0;
        for (auto row : table)
            sum += int64_t(quillon::fld_detail::le_i32(row.data())) + row.data()[N - 1];
        auto found = table.find(int32_t(n));
        auto range = table.equal_range(int32_t(sum));
        (void)found;
        (void)range;
        table.invalidate();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        SetDebugOutputSink([](const std::string&) {});
        quillon::data::set_data_file_reader([](const char16_t*, size_t& out) -> HLOCAL {
            HLOCAL block = LocalAlloc(LMEM_ZEROINIT, input_size + 4);
            if (block && input_size)
                std::memcpy(block, input, input_size);
            out = block ? input_size : 0;
            return block;
        });
        return true;
    }();
    (void)once;
    input = data;
    input_size = size;
    exercise<4>();
    exercise<7>();
    exercise<48>();
    return 0;
}
