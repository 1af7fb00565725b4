// For fuzz targets of data-file readers: every data file the program reads is the current fuzz input.
#pragma once

#include "platform/windows.h"
#include "qlib/qdlDiagnostics.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzzinput {

struct input_t {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

inline input_t& current() {
    static input_t input;
    return input;
}

// Silences the log and serves the current input as every data file (once per process).
inline void serve_as_data_files() {
    static bool once = [] {
        SetDebugOutputSink([](const std::string&) {});
        quillon::data::set_data_file_reader([](const char16_t*, size_t& out) -> HLOCAL {
            const input_t& in = current();
            HLOCAL block = LocalAlloc(LMEM_ZEROINIT, in.size + 4);
            if (block && in.size)
                std::memcpy(block, in.data, in.size);
            out = block ? in.size : 0;
            return block;
        });
        return true;
    }();
    (void)once;
}

// Makes `data` the input the next reads see.
inline void set(const uint8_t* data, size_t size) {
    serve_as_data_files();
    current() = {data, size};
}

} // namespace fuzzinput
