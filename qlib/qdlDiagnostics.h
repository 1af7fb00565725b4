// Data-file loading for tagged-value files and the diagnostic lines the data readers write to the log.
#pragma once

#include "platform/windows.h"
#include "qlib/qdlDeserialize.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <string>

namespace quillon::data {

// ---- diagnostic lines: "<source>(<line>): error: <text>" ----

// Writes one diagnostic line (the line end is added) to the log.
void report_error(const char* source, int line, const std::u16string& text);
void report_warning(const char* source, int line, const std::u16string& text);
// Narrow text (an exception's, in the thread's ANSI code page) as wide text for a diagnostic line.
std::u16string wide_text(const char* narrow);
std::u16string wide_number(long long value);

// ---- the data files ----

// Reads the whole data file `name` (folder kind 4, "data\<name>.dat") into a LocalAlloc'd block with four
// zero bytes behind the data; null when it cannot be read. `size` receives the data's length.
HLOCAL read_data_file(const char16_t* name, size_t& size);

// Marks a data file the game does without: when it is missing from the data folder, read_data_file returns
// null without the "File not found." line it writes for any other file.
void mark_optional_data_file(const char16_t* name);

// Where read_data_file gets its bytes; an empty function restores the data folder.
using data_file_reader_t = std::function<HLOCAL(const char16_t* name, size_t& size)>;
void set_data_file_reader(data_file_reader_t reader);

struct load_request_t {
    const char16_t* name = nullptr; // the file's name without folder or extension
    bool lower_case_keys = false;
    bool throw_on_error = false;
};

struct load_result_t {
    tagged_document_t document; // empty when nothing could be read
    HLOCAL block = nullptr; // the file contents; the document's scalars point into it; free with LocalFree
    size_t size = 0;

    tagged_value_t root() const& { return document.root(); }
    tagged_value_t root() && = delete;
};

// Loads and reads a tagged-value data file. With throw_on_error, a file that cannot be loaded raises
// "can't load. <name>" and one that does not read raises "can't deserialize. <name>".
load_result_t load_tagged_file(const load_request_t& request);

// The load wrapper's report: qlib/qdlDeserialize(88): error: deserialize. <text> "<name>"
void report_load_error(const load_request_t& request, const std::exception& caught);

// Runs a whole load; anything it raises is reported with report_load_error (other exceptions as
// "unknown."). Returns false after a report, so the caller can fall back to an empty result.
template <class F> bool run_guarded_load(const load_request_t& request, F&& load) {
    try {
        load();
        return true;
    } catch (const std::exception& e) {
        report_load_error(request, e);
    } catch (...) {
        report_load_error(request, std::runtime_error("unknown."));
    }
    return false;
}

// Raises a std::runtime_error whose text is the formatted wide text converted to the ANSI code page.
[[noreturn]] void raise_formatted(const char16_t* format, ...);
// Raises a std::runtime_error with "%u:%s" made from the element number and the caught exception's text.
[[noreturn]] void raise_indexed(unsigned index, const std::exception& caught);

} // namespace quillon::data
