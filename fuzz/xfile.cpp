// Fuzzes the X-file reader in every encoding: the enumeration of every object, its name, data and children.
#include "platform/d3dx9/d3dx9xof.h"

#include <cstddef>
#include <cstdint>

static void Visit(ID3DXFileData* data, int depth) {
    GUID type;
    data->GetType(&type);
    SIZE_T size = 0;
    data->GetName(nullptr, &size);
    const void* bytes = nullptr;
    SIZE_T length = 0;
    if (SUCCEEDED(data->Lock(&length, &bytes))) {
        volatile uint8_t sum = 0;
        for (SIZE_T i = 0; i < length; ++i)
            sum = uint8_t(sum + static_cast<const uint8_t*>(bytes)[i]);
        data->Unlock();
    }
    // References may close loops: they are looked at, not followed.
    if (data->IsReference() || depth > 80)
        return;
    SIZE_T children = 0;
    data->GetChildren(&children);
    for (SIZE_T i = 0; i < children; ++i) {
        ID3DXFileData* child = nullptr;
        if (SUCCEEDED(data->GetChild(i, &child))) {
            Visit(child, depth + 1);
            child->Release();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ID3DXFile* file = [] {
        ID3DXFile* f = nullptr;
        D3DXFileCreate(&f);
        f->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
        return f;
    }();
    D3DXF_FILELOADMEMORY memory{data, size};
    ID3DXFileEnumObject* enumObject = nullptr;
    if (FAILED(file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &enumObject)))
        return 0;
    SIZE_T count = 0;
    enumObject->GetChildren(&count);
    for (SIZE_T i = 0; i < count; ++i) {
        ID3DXFileData* child = nullptr;
        if (SUCCEEDED(enumObject->GetChild(i, &child))) {
            Visit(child, 0);
            child->Release();
        }
    }
    enumObject->Release();
    return 0;
}
