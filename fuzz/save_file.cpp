// Fuzzes the content of a save file after unpacking: the header (both versions), the two length-prefixed
// sections, the "SCR " chunk walk, the blob check and the resume records.
#include "data/GameDataBlob.h"
#include "data/SaveImage.h"
#include "platform/windows.h"
#include "qlib/qdlDiagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        SetDebugOutputSink([](const std::string&) {});
        return true;
    }();
    (void)once;
    using namespace quillon::data;
    SaveImage image;
    if (!ParseSaveContent(data, size, 932, image))
        return 0;
    (void)SaveNamesAcceptable(image.header);
    IScriptHost::VarStore store;
    if (ReadScriptChunk(image.data.data(), image.data.size(), store)) {
        std::vector<uint8_t> again;
        AppendScriptChunk(again, store);
        IScriptHost::VarStore back;
        if (!ReadScriptChunk(again.data(), again.size(), back) || back != store)
            __builtin_trap();
    }
    (void)game_data_readable(image.data.data(), image.data.size());
    std::vector<uint8_t> content = SaveContent(image);
    SaveImage back;
    ParseSaveContent(content.data(), content.size(), 932, back);
    return 0;
}
