// Fuzzes slot thumbnails as the save and load screens read them: the input is slot 0's ".bmp"; the record
// behind the colour table is found and checked (both versions), the picture with the record cut out is
// decoded as the texture loader would, and the record is re-numbered or the file deleted.
#include "data/SaveSlots.h"
#include "data/SlotFiles.h"
#include "fuzz/harness/FuzzHarness.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quillon::data;
    static const std::u16string path = [] {
        fuzzharness::Quiet();
        const char* shm = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        const std::string home = std::string(shm) + "/velmorra_fuzz_thumbnail_" + std::to_string(getpid());
        std::filesystem::create_directories(home);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::string(std::getenv("XDG_DATA_HOME")), ignored);
        });
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        const std::u16string p = SlotFilePath(0, u".bmp");
        std::filesystem::create_directories(std::filesystem::path(HostPathFromGamePath(p)).parent_path());
        return p;
    }();
    (void)snapshot_record_offset(data, size);
    (void)read_snapshot_record(data, size, 0);
    {
        std::ofstream out(HostPathFromGamePath(path), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    uint32_t flag = 0;
    std::u16string caption;
    if (auto picture = LoadSlotThumbnailPicture(0, 932, &flag, &caption)) {
        d3dxpic::Picture decoded;
        std::string error;
        d3dxpic::DecodePicture(picture->data(), picture->size(), &decoded, &error);
    }
    RetagThumbnail(path, 1, 0);
    return 0;
}
