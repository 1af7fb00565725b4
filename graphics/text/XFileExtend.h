// Material extension texts: the per-material values a hand-written companion text of a mesh sets, the
// reader CXFileExtend with its records and lookup, and the per-subset extension the field renderer keeps.
#pragma once

#include "app/TextureRef.h"
#include "graphics/text/TextLoader.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Values a material text can set for one material. kUnset leaves the device state as it is.
struct SCommonMaterialExtend {
    static constexpr int32_t kUnset = 0x7FFFFFFF;

    int32_t zEnable = kUnset; // "@zenable": 0, 1, 2 (use W)
    int32_t zWrite = kUnset;  // "@zwrite": 0, 1, 2 (only)
    int32_t cull = kUnset;    // "@cull": 1 none, 2 cw, 3 ccw, 12 cw then ccw, 13 ccw then cw
    float zBias = 0.0f;       // 0 to 16
    std::u16string bumpName;
    int32_t bumpValue = 255;
    std::u16string normalMapName;
    float normalMapValue = 0.0f;
    std::u16string multiName; // second layer
    float multiValues[2] = {1.0f, 1.0f};
    int32_t scrollKind = 0;
    float scrollValues[3] = {0.0f, 0.0f, 0.0f};
    int32_t transThird = 0;
    D3DXVECTOR3 subsetBounds[2] = {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0)}; // lower, upper
    int32_t reserved[2] = {0, 0};
    float transFirst = 4.0f;
    float baseAlpha = 1.0f;
    float transMinAlpha = 0.4f;
    float fadeAlpha = 1.0f;
    std::vector<TextureRef> animeFrames; // "@anime" sets the count; the renderer fills the slots
    float animeInterval = 0.0f;
    float waterValues[2] = {0.06f, 0.02f};
    std::u16string cubeMapName;
    TextureRef cubeMap;
};

// Material flag bits.
enum : uint32_t {
    kMaterialPlain = 0x1,
    kMaterialPocket = 0x2,
    kMaterialClip = 0x4,
    kMaterialTrans = 0x8,
    kMaterialWater = 0x10,
    kMaterialReflect = 0x20,
    kMaterialMulti = 0x40,
    kMaterialBump = 0x80,
    kMaterialNormalMap = 0x100,
    kMaterialReflectCaster = 0x200,
    kMaterialReflectNoCaster = 0x400,
    kMaterialCubeMap = 0x800,
    kMaterialCaster = 0x1000,
    kMaterialReceiver = 0x2000,
    kMaterialEffectOnly = 0x4000,
    kMaterialNormalLight = 0x8000,
    kMaterialFogDisable = 0x10000,
    kMaterialTrace0 = 0x20000,
    kMaterialTrace1 = 0x40000,
    kMaterialTrace2 = 0x80000,
    kMaterialLightDisable = 0x100000,
    kMaterialUnder = 0x4000000,
    kMaterialDefaultFlags = kMaterialPlain | kMaterialCaster | kMaterialReceiver,
};

// One record of a material text.
struct SXFileMaterialExtend : SCommonMaterialExtend {
    enum : int32_t { kDefault = 0, kTexture = 1, kMaterial = 2 };
    explicit SXFileMaterialExtend(int32_t kind = kDefault) : keyKind(kind) {}

    int32_t keyKind;
    std::string name;  // texture file name or material name (ANSI code page)
    int32_t blend = 1; // "copy"
    int32_t layer = 0;
    uint32_t flags = kMaterialDefaultFlags;
};

// The base of the per-subset extensions a loaded mesh keeps; destroyed through it.
struct _SMaterialExtend {
    virtual ~_SMaterialExtend() = default;
};

// The field renderer's per-subset extension.
struct SFieldMaterialExtend : _SMaterialExtend, SCommonMaterialExtend {
    int32_t blend = 1;                   // the kind in force; a faded subset returns to it
    std::unique_ptr<uint32_t[]> colours; // the subset mesh's vertex colours, kept for bump lighting
    TextureRef normalMap;                // loaded when first drawn with the field effect
    void* further = nullptr;             // not owned
};

// The reader of a material text: its records in text order.
class CXFileExtend : public CTextLoader {
  public:
    CXFileExtend() : CTextLoader("CXFileExtend") {}
    ~CXFileExtend() override = default;
    CXFileExtend(const CXFileExtend&) = default;
    CXFileExtend& operator=(const CXFileExtend&) = default;

    bool ParseBody(char* first) override;
    // The first record of that key kind whose name matches without regard to case, or null.
    const SXFileMaterialExtend* Find(int32_t keyKind, const char* name) const;

    std::vector<SXFileMaterialExtend> records;

  private:
    bool ParseMaterialKeyword(SXFileMaterialExtend& record, int32_t keyword, char* token);
};

// The record for a material: by material name, else by the texture's file name (without folder), else the
// default record.
const SXFileMaterialExtend& FindMaterialExtend(const CXFileExtend* extend, const char* materialName,
                                               LPCWSTR texturePath);
const SXFileMaterialExtend& DefaultMaterialExtend();

// The mesh path with the extension "txt", read when that file exists; null when there is none. The reader
// is returned even when its text had an error (what was read before it stays).
std::unique_ptr<CXFileExtend> CreateXFileExtend(LPCWSTR meshPath);

// The drive and folder of `base` followed by the file name and extension of `name`; names that leave the
// folder ("." or "..") or are empty give an empty text and a null result.
WCHAR* MakeSiblingPath(WCHAR* out, size_t capacity, LPCWSTR base, LPCWSTR name);
