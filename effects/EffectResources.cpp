#include "effects/EffectResources.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "app/TextureRef.h"
#include "effects/EffectGraphics.h"
#include "effects/RenderStateGuard.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/basic_string.h"

#include <algorithm>
#include <cfloat>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

int32_t EffectTextureQuality = 0;

namespace {

constexpr int kEffectResourcesEffectTextureKind = 19;
constexpr int kObjectMeshKind = 24;
constexpr int kEnemyMeshKind = 25;

bool IsShortName(const WCHAR* name) {
    return name[0] != u'\\' && !(name[0] != 0 && name[1] == u':');
}

// Raises the texture size divisor for one load.
class DivisorScope {
  public:
    DivisorScope() {
        const int q = std::clamp<int32_t>(EffectTextureQuality, 0, 30);
        TextureSizeDivisor = std::max(1, 1 << q);
    }
    ~DivisorScope() { TextureSizeDivisor = 1; }
};

// The paths names of one folder kind were resolved to in this scene. Building a file name asks for the
// program's path, walks the name tables and checks the disk, which a scene full of pieces and sounds did for
// every piece it spawned and every sound it played; the names resolve the same way until the scene ends,
// which lets the held resources go and forgets the paths with them.
class ResolvedPaths {
  public:
    explicit ResolvedPaths(int kind) : kind_(kind) {}
    const std::u16string& Find(const WCHAR* name) {
        const uint32_t generation = CEffectResources::Get().generation;
        if (generation_ != generation) {
            paths_.clear();
            generation_ = generation;
        }
        const std::u16string_view key(name);
        auto it = paths_.find(key);
        if (it == paths_.end())
            it = paths_.emplace(std::u16string(key), std::u16string(CreateFileName(kind_, name))).first;
        return it->second;
    }

  private:
    int kind_;
    std::unordered_map<std::u16string, std::u16string, EffectNameHash, std::equal_to<>> paths_;
    uint32_t generation_ = 0;
};

D3DTexture* LoadTexture(const WCHAR* name) {
    if (name == nullptr)
        return nullptr;
    std::u16string given;
    const std::u16string* resolved = &given;
    if (IsShortName(name))
        resolved = &EffectScenePath(kEffectResourcesEffectTextureKind, name);
    else
        given = name;
    const std::u16string& path = *resolved;
    if (path.empty())
        return nullptr;
    if (D3DTexture* cached = D3DTexture::FindCached(path.c_str(), false, D3DFMT_UNKNOWN)) {
        cached->AddRef();
        return cached;
    }
    DivisorScope divisor;
    D3DTexture* texture = nullptr;
    if (FAILED(D3DTexture::Acquire(path.c_str(), &texture)))
        return nullptr;
    return texture;
}

} // namespace

const std::u16string& EffectScenePath(int kind, const WCHAR* name) {
    static std::map<int, ResolvedPaths> kinds;
    auto it = kinds.find(kind);
    if (it == kinds.end())
        it = kinds.emplace(kind, ResolvedPaths(kind)).first;
    return it->second.Find(name ? name : u"");
}

bool LoadEffectTexture(TextureRef* slot, const WCHAR* name) {
    *slot = TextureRef::Adopt(LoadTexture(name));
    return (bool)*slot;
}

bool LoadEffectTexture(D3DTexture** slot, const WCHAR* name) {
    *slot = LoadTexture(name);
    return *slot != nullptr;
}

bool LoadEffectObject(D3DObject** slot, const WCHAR* name, const WCHAR* key) {
    IEffectGraphics& graphics = EffectGraphics();
    if (key) {
        if (D3DObject* found = graphics.FindMeshObject(key)) {
            graphics.AddMeshObjectRef(found);
            *slot = found;
            return true;
        }
    }
    *slot = nullptr;
    if (name == nullptr)
        return false;
    std::u16string path = CreateFileName(kObjectMeshKind, name);
    if (!FileExists(path.c_str()))
        path = CreateFileName(kEnemyMeshKind, name);
    DivisorScope divisor;
    if (FAILED(graphics.CreateMeshObject(slot, path.c_str())) || *slot == nullptr) {
        *slot = nullptr;
        return false;
    }
    if (key)
        graphics.SetMeshObjectName(*slot, key);
    return true;
}

void ReleaseD3DObjectRef(D3DObject* object) {
    if (object)
        EffectGraphics().ReleaseMeshObject(object);
}

CEffectResources& CEffectResources::Get() {
    static CEffectResources resources;
    return resources;
}

CEffectResources::~CEffectResources() {
    ReleaseAll();
}

void CEffectResources::ReleaseAll() {
    for (D3DTexture* texture : textures)
        if (texture)
            texture->Release();
    for (D3DObject* object : objects)
        ReleaseD3DObjectRef(object);
    textures.clear();
    objects.clear();
    ++generation;
}

D3DFORMAT MapEffectTextureFormat(D3DFORMAT picture, D3DFORMAT display) {
    switch (display) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        switch (picture) {
        case D3DFMT_A2B10G10R10:
        case D3DFMT_A2R10G10B10:
        case D3DFMT_A16B16G16R16:
        case D3DFMT_A8P8:
        case D3DFMT_P8:
            return D3DFMT_A8R8G8B8;
        default:
            return picture;
        }
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        switch (picture) {
        case D3DFMT_R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_X8B8G8R8:
            return D3DFMT_R5G6B5;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_A2B10G10R10:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_A2R10G10B10:
        case D3DFMT_A16B16G16R16:
        case D3DFMT_A8P8:
            return D3DFMT_A4R4G4B4;
        case D3DFMT_P8:
            return D3DFMT_A1R5G5B5;
        default:
            return picture;
        }
    default:
        return picture == D3DFMT_A8P8 || picture == D3DFMT_P8 ? D3DFMT_A8R8G8B8 : picture;
    }
}

D3DFORMAT GetEffectTextureFormat(const WCHAR* path) {
    D3DXIMAGE_INFO info{};
    DWORD size = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    if (BYTE* head = LoadFile(path, &size, 2048)) {
        if (SUCCEEDED(D3DXGetImageInfoFromFileInMemory(head, size, &info)))
            format = info.Format;
        LocalFree(head);
    }
    if (format == D3DFMT_UNKNOWN) {
        if (BYTE* whole = LoadFile(path, &size)) {
            if (SUCCEEDED(D3DXGetImageInfoFromFileInMemory(whole, size, &info)))
                format = info.Format;
            LocalFree(whole);
        }
    }
    if (format == D3DFMT_UNKNOWN)
        return D3DFMT_UNKNOWN;
    D3DFORMAT display = D3DFMT_UNKNOWN;
    if (IDirect3DDevice9Ex* device = EffectDevice()) {
        D3DDISPLAYMODE mode{};
        if (SUCCEEDED(device->GetDisplayMode(0, &mode)))
            display = mode.Format;
    }
    return MapEffectTextureFormat(format, display);
}

// ---- Field models ----

namespace {

// truncate(value) clamped to 0..255 (NaN gives 0).
int ClampedByte(float value) {
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<int>(value);
}

} // namespace

float FieldFadeFactor(float coordinate, float boxMin, float boxMax, EaseFunc ease, float a, float b) {
    const float extent = boxMax - boxMin;
    // A flat box has no direction to fade along: every vertex sits at its start.
    const float u = extent != 0 ? (coordinate - boxMin) / extent : 0.0f;
    const float eased = ease ? ease(u) : u;
    return std::clamp(eased * (a - b) + b, 0.0f, 1.0f);
}

SEffectField::~SEffectField() {
    if (fieldMap)
        EffectGraphics().ReleaseFieldMap(fieldMap);
}

bool SEffectField::Load(const WCHAR* name, int folderKind, bool privateCopy) {
    IEffectGraphics& graphics = EffectGraphics();
    const std::u16string path = CreateFileName(folderKind, name ? name : u"");
    if (fieldMap) {
        graphics.ReleaseFieldMap(fieldMap);
        fieldMap = nullptr;
    }
    if (!privateCopy) {
        if (CFieldMap* shared = graphics.FindFieldMap(path.c_str())) {
            graphics.AddFieldMapRef(shared);
            fieldMap = shared;
        }
    }
    if (fieldMap == nullptr) {
        fieldMap = graphics.LoadFieldMap(path.c_str());
        if (fieldMap == nullptr)
            return false;
    }
    boxMin = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    boxMax = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    graphics.WidenFieldMapBounds(fieldMap, &boxMin, &boxMax);
    return true;
}

void SEffectField::SetAlpha(float alpha) {
    if (fadeA == alpha && fadeB == alpha)
        return;
    fadeA = fadeB = alpha;
    ease = nullptr;
    ApplyFade();
}

void SEffectField::SetFade(float a, float b) {
    if (fadeA == a && fadeB == b)
        return;
    fadeA = a;
    fadeB = b;
    ease = &EaseLinear;
    axisMode = 1;
    ApplyFade();
}

void SEffectField::ApplyFade() {
    if (fieldMap == nullptr)
        return;
    EffectGraphics().ForEachFieldMesh(fieldMap, [this](IFieldFadeMesh& mesh) {
        if (ease == nullptr) {
            mesh.SetUniformAlpha(ClampedByte(fadeA * 255.0f));
            return;
        }
        if (!mesh.BeginColors())
            return;
        const size_t n = std::min(mesh.VertexCount(), mesh.BaseColorCount());
        const int axis = axisMode == 0 ? 0 : axisMode == 2 ? 2 : 1;
        for (size_t i = 0; i < n; ++i) {
            const D3DXVECTOR3 p = mesh.Position(i);
            const float coordinate = axis == 0 ? p.x : axis == 2 ? p.z : p.y;
            const float f = FieldFadeFactor(coordinate, ((const float*)boxMin)[axis],
                                            ((const float*)boxMax)[axis], ease, fadeA, fadeB);
            const D3DCOLOR base = mesh.BaseColor(i);
            const int alpha = ClampedByte(static_cast<float>(base >> 24) * f);
            mesh.SetColor(i, (base & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24));
        }
        mesh.EndColors();
    });
}

void SEffectField::StartAnimation(int set, double at) {
    if (fieldMap)
        EffectGraphics().StartFieldModelAnimation(fieldMap, set, at);
}

void SEffectField::RebuildFrames() {
    if (fieldMap)
        EffectGraphics().UpdateFieldModelFrames(fieldMap);
}

void SEffectField::SetVisible(bool shown) {
    if (fieldMap)
        EffectGraphics().ShowFieldModel(fieldMap, shown);
}
