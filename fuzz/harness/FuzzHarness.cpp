#include "fuzz/harness/FuzzHarness.h"

#include "platform/windows.h"
#include "qlib/Zip.h"
#include "qlib/log.h"
#include "qlib/qdlDiagnostics.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

namespace fuzzharness {

namespace {

struct RemoveAtExit {
    std::string path;
    ~RemoveAtExit() { std::remove(path.c_str()); }
};

const uint8_t* g_input = nullptr;
size_t g_inputSize = 0;

} // namespace

void Quiet() {
    static bool once = [] {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        return true;
    }();
    (void)once;
}

const std::string& WriteInputFile(const char* tag, const void* data, size_t size) {
    static std::map<std::string, std::unique_ptr<RemoveAtExit>> files;
    static const std::string empty;
    std::unique_ptr<RemoveAtExit>& file = files[tag];
    if (!file) {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm", ec)
                                                 ? "/dev/shm"
                                                 : std::filesystem::temp_directory_path(ec);
        file = std::make_unique<RemoveAtExit>();
        file->path = (folder / ("fuzz_" + std::to_string(getpid()) + "_" + tag)).string();
    }
    FILE* f = std::fopen(file->path.c_str(), "wb");
    if (!f)
        return empty;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written)
        return empty;
    return file->path;
}

void ServeAsDataFiles(const uint8_t* data, size_t size) {
    static bool once = [] {
        quillon::data::set_data_file_reader([](const char16_t*, size_t& out) -> HLOCAL {
            HLOCAL block = LocalAlloc(LMEM_ZEROINIT, g_inputSize + 4);
            if (block && g_inputSize)
                std::memcpy(block, g_input, g_inputSize);
            out = block ? g_inputSize : 0;
            return block;
        });
        return true;
    }();
    (void)once;
    g_input = data;
    g_inputSize = size;
}

std::string RawDeflate(const void* data, size_t size) {
    DWORD blobSize = 0;
    BYTE* blob = ByteToZip(6, data, (DWORD)size, &blobSize);
    if (!blob)
        return std::string();
    std::string raw;
    if (blobSize >= quillon::zf::kHeaderSize)
        raw.assign(reinterpret_cast<const char*>(blob) + quillon::zf::kHeaderSize,
                   blobSize - quillon::zf::kHeaderSize);
    LocalFree(blob);
    return raw;
}

} // namespace fuzzharness
