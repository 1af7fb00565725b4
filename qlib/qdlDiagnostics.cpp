#include "qlib/qdlDiagnostics.h"

#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/log.h"
#include "qlib/string_cast.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace quillon::data {

namespace {

void write_line(const char* source, int line, const char* level, const std::u16string& text) {
    // One insertion for the whole message, so that another thread's text cannot land inside it.
    std::u16string out = wide_text(source);
    out += u'(';
    out += wide_number(line);
    out += u"): ";
    out += wide_text(level);
    out += u": ";
    out += text;
    LOG::get_logstream() << out << LOG::endl;
}

std::mutex reader_mutex;
data_file_reader_t reader;
std::set<std::u16string> optional_files;

} // namespace

std::u16string wide_text(const char* narrow) {
    if (!narrow)
        return std::u16string();
    return wide_from_cstr(narrow);
}

std::u16string wide_number(long long value) {
    std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

void report_error(const char* source, int line, const std::u16string& text) {
    write_line(source, line, "error", text);
}

void report_warning(const char* source, int line, const std::u16string& text) {
    write_line(source, line, "warning", text);
}

void set_data_file_reader(data_file_reader_t r) {
    std::lock_guard<std::mutex> lock(reader_mutex);
    reader = std::move(r);
}

void mark_optional_data_file(const char16_t* name) {
    std::lock_guard<std::mutex> lock(reader_mutex);
    optional_files.insert(name);
}

HLOCAL read_data_file(const char16_t* name, size_t& size) {
    size = 0;
    data_file_reader_t r;
    bool optional = false;
    {
        std::lock_guard<std::mutex> lock(reader_mutex);
        r = reader;
        optional = name && optional_files.count(name) != 0;
    }
    if (r)
        return r(name, size);
    // Folder kind 4: "data\\<name>.dat" under the program folder, localisable.
    std::u16string path(FilesProgramFolder().size() + MAX_PATH + (name ? Utf16Length(name) : 0), u'\0');
    if (FAILED(CreateFileName(path.data(), path.size(), 4, name ? name : u"")))
        return nullptr;
    if (optional && !FileExists(path.c_str()))
        return nullptr;
    DWORD loaded = 0;
    BYTE* block = LoadFile(path.c_str(), &loaded);
    size = block ? loaded : 0;
    return block;
}

load_result_t load_tagged_file(const load_request_t& request) {
    load_result_t result;
    result.block = read_data_file(request.name, result.size);
    if (result.block && result.size > 0) {
        const uint8_t* start = static_cast<const uint8_t*>(result.block);
        const uint8_t* cursor = start;
        result.document = deserialize(cursor, start + result.size, request.lower_case_keys);
        if (request.throw_on_error && result.document.empty()) {
            LocalFree(result.block);
            result.block = nullptr;
            raise_formatted(u"can't deserialize. %s", request.name);
        }
        return result;
    }
    if (request.throw_on_error) {
        if (result.block)
            LocalFree(result.block);
        result.block = nullptr;
        raise_formatted(u"can't load. %s", request.name);
    }
    return result;
}

void report_load_error(const load_request_t& request, const std::exception& caught) {
    std::u16string text = u"deserialize. ";
    text += wide_text(caught.what());
    text += u" \"";
    if (request.name)
        text += request.name;
    text += u'"';
    report_error("qlib/qdlDeserialize", 88, text);
}

void raise_formatted(const char16_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list measure;
    va_copy(measure, ap);
    int length = _vscwprintf(format, measure);
    va_end(measure);
    std::u16string text;
    if (length > 0) {
        text.resize(size_t(length) + 1);
        int written = _vsnwprintf(text.data(), text.size(), format, ap);
        if (written < 0)
            written = 0;
        text.resize(size_t(std::min(written, length)));
    }
    va_end(ap);
    throw std::runtime_error(narrow_from_wide(text.data(), int32_t(text.size())));
}

void raise_indexed(unsigned index, const std::exception& caught) {
    char buffer[4096];
    std::snprintf(buffer, sizeof buffer, "%u:%s", index, caught.what());
    throw std::runtime_error(buffer);
}

} // namespace quillon::data
