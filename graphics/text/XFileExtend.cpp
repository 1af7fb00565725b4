#include "graphics/text/XFileExtend.h"

#include "platform/win32/codepage.h"
#include "platform/win32/paths.h"
#include "qlib/File.h"
#include "qlib/TextEncoding.h"

#include <vector>

namespace {

constexpr int32_t kMaxAnimeFrames = 256;

const WCHAR* const kTopMessage = u"拡張データの記述が間違ってます。%s";

// Blend words and the modes they store.
struct BlendWord {
    TextKeyword word;
    int32_t mode;
};
constexpr BlendWord kBlendWords[] = {
    {kvNone, 0},    {kvCopy, 1},    {kvCopya, 2}, {kvCopym, 3},  {kvMask, 4},
    {kvStep, 5},    {kvMulti, 6},   {kvAnti, 7},  {kvAlpha0, 8}, {kvAlpha, 9},
    {kvAlpha2, 10}, {kvAlpha3, 11}, {kvAdd0, 12}, {kvAdd, 13},   {kvSub, 14},
};

bool ValueWord(const char* token, std::initializer_list<std::pair<TextKeyword, int32_t>> words,
               int32_t& out) {
    const int32_t k = FindTextKeyword(token);
    for (const auto& [word, value] : words)
        if (k == word) {
            out = value;
            return true;
        }
    return false;
}

std::u16string WideName(const char* token) {
    return TRANS_CODE::to_std_wide(CP_THREAD_ACP, token);
}

void SetFlag(uint32_t& flags, uint32_t bit, bool on) {
    flags = on ? flags | bit : flags & ~bit;
}

} // namespace

bool CXFileExtend::ParseBody(char* token) {
    while (token) {
        const int32_t k = FindTextKeyword(token);
        if (k != kwTexture && k != kwMaterial)
            return Error(kTopMessage, token);
        records.emplace_back(k == kwTexture ? SXFileMaterialExtend::kTexture
                                            : SXFileMaterialExtend::kMaterial);
        char* name = NextToken();
        if (!name)
            return Error(u"名前の指定がありません。", nullptr);
        records.back().name = name;
        for (;;) {
            token = NextToken();
            if (!token)
                return true;
            const int32_t body = FindTextKeyword(token);
            if (body == kwTexture || body == kwMaterial)
                break;
            if (!ParseMaterialKeyword(records.back(), body, token))
                return false;
        }
    }
    return true;
}

bool CXFileExtend::ParseMaterialKeyword(SXFileMaterialExtend& r, int32_t keyword, char* token) {
    char* t = nullptr;
    int32_t i = 0;
    float f = 0.0f;
    switch (keyword) {
    case kwBlend:
        t = NextToken();
        for (const BlendWord& b : kBlendWords)
            if (FindTextKeyword(t) == b.word) {
                r.blend = b.mode;
                return true;
            }
        return Error(u"ブレンドの指定が間違ってます。%s", t);
    case kwLayer:
        if (!RequireInteger(i, t) || i < 0 || i > 15)
            return Error(u"レイヤーの指定が間違ってます。%s", t);
        r.layer = i;
        return true;
    case kwZenable:
        t = NextToken();
        if (!ValueWord(t, {{kvTrue, 1}, {kvFalse, 0}, {kvUsew, 2}}, r.zEnable))
            return Error(u"Ｚバッファチェックの指定が間違ってます。%s", t);
        return true;
    case kwZwrite:
        t = NextToken();
        if (!ValueWord(t, {{kvTrue, 1}, {kvFalse, 0}, {kvOnly, 2}}, r.zWrite))
            return Error(u"Ｚバッファ書き込みの指定が間違ってます。%s", t);
        return true;
    case kwCull:
        t = NextToken();
        if (!ValueWord(t, {{kvNone, 1}, {kvCw, 2}, {kvCcw, 3}, {kvCwCcw, 12}, {kvCcwCw, 13}}, r.cull))
            return Error(u"カリングの指定が間違ってます。%s", t);
        return true;
    case kwPoket:
        r.flags = (r.flags & ~kMaterialPlain) | kMaterialPocket;
        return true;
    case kwClip:
        r.flags = (r.flags & ~kMaterialPlain) | kMaterialClip;
        return true;
    case kwTrans: {
        r.flags = (r.flags & ~kMaterialPlain) | kMaterialTrans;
        const WCHAR* message = u"トランスの指定が間違ってます。%s";
        Optional o = OptionalNumber(f, t);
        if (o == Optional::bad)
            return Error(message, t);
        if (o == Optional::absent)
            return true;
        r.transFirst = f;
        o = OptionalInteger(i, t);
        if (o == Optional::bad)
            return Error(message, t);
        if (o == Optional::absent)
            return true;
        r.transMinAlpha = (float)i / 255.0f;
        o = OptionalInteger(i, t);
        if (o == Optional::bad)
            return Error(message, t);
        if (o == Optional::value)
            r.transThird = i;
        return true;
    }
    case kwWater: {
        r.flags |= kMaterialWater | kMaterialUnder;
        r.waterValues[0] = 0.06f;
        r.waterValues[1] = 0.02f;
        const WCHAR* message = u"水面の指定が間違ってます。%s";
        int read = 0;
        if (OptionalNumbers(r.waterValues, 2, t, &read) == Optional::bad)
            return Error(message, t);
        if (read == 2)
            SetFlag(r.flags, kMaterialUnder, r.waterValues[1] != 0.0f);
        return true;
    }
    case kwReflect:
        r.flags |= kMaterialReflect;
        return true;
    case kwReflectCaster:
        if (!RequireInteger(i, t))
            return Error(u"特殊な映り込み対象物の指定が間違ってます。%s", t);
        r.flags |= i != 0 ? kMaterialReflectCaster : kMaterialReflectNoCaster;
        return true;
    case kwBump:
    case kwBumpmap: {
        r.flags |= kMaterialBump;
        const WCHAR* message = u"バンプの指定が間違ってます。%s";
        if (!RequireName(t))
            return Error(message, t);
        r.bumpName = WideName(t);
        const Optional o = OptionalInteger(i, t);
        if (o == Optional::bad)
            return Error(message, t);
        if (o == Optional::value)
            r.bumpValue = i;
        return true;
    }
    case kwCubemap:
        r.flags |= kMaterialCubeMap;
        if (!RequireName(t))
            return Error(u"キューブマップの指定が間違ってます。%s", t);
        r.cubeMapName = WideName(t);
        return true;
    case kwNormalmap: {
        r.flags |= kMaterialNormalMap;
        const WCHAR* message = u"法線マップの指定が間違ってます。%s";
        if (!RequireName(t))
            return Error(message, t);
        r.normalMapName = WideName(t);
        const Optional o = OptionalNumber(f, t);
        if (o == Optional::bad)
            return Error(message, t);
        if (o == Optional::value)
            r.normalMapValue = f;
        return true;
    }
    case kwMulti: {
        r.flags |= kMaterialMulti;
        const WCHAR* message = u"マルチレイヤ－の指定が間違ってます。%s";
        if (!RequireName(t))
            return Error(message, t);
        r.multiName = WideName(t);
        if (OptionalNumbers(r.multiValues, 2, t) == Optional::bad)
            return Error(message, t);
        return true;
    }
    case kwScroll: {
        const WCHAR* message = u"スクロールの指定が間違ってます。%s";
        if (!RequireInteger(i, t) || i < 0 || i > 2)
            return Error(message, t);
        r.scrollKind = i;
        if (OptionalNumbers(r.scrollValues, 3, t) == Optional::bad)
            return Error(message, t);
        return true;
    }
    case kwAnime: {
        // A count outside 0..256 would ask for a frame list the renderer cannot use.
        const WCHAR* message = u"アニメーションの指定が間違ってます。%s";
        if (!RequireInteger(i, t) || i < 0 || i > kMaxAnimeFrames)
            return Error(message, t);
        const int32_t count = i;
        if (!RequireNumber(f, t))
            return Error(message, t);
        r.animeFrames.clear();
        r.animeFrames.resize((size_t)count);
        r.animeInterval = f;
        return true;
    }
    case kwCaster:
        if (!RequireInteger(i, t))
            return Error(u"キャスターの指定が間違ってます。%s", t);
        SetFlag(r.flags, kMaterialCaster, i != 0);
        return true;
    case kwReceiver:
        if (!RequireInteger(i, t))
            return Error(u"レシーバーの指定が間違ってます。%s", t);
        SetFlag(r.flags, kMaterialReceiver, i != 0);
        return true;
    case kwZbias:
        if (!RequireNumber(f, t))
            return Error(u"Ｚバイアスの指定が間違ってます。%s", t);
        r.zBias = f > 16.0f ? 16.0f : (f > 0.0f ? f : 0.0f);
        return true;
    case kwTrace: {
        int32_t v[3];
        for (int32_t& value : v)
            if (!RequireInteger(value, t))
                return Error(u"トレースの指定が間違ってます。%s", t);
        SetFlag(r.flags, kMaterialTrace0, v[0] != 0);
        SetFlag(r.flags, kMaterialTrace1, v[1] != 0);
        SetFlag(r.flags, kMaterialTrace2, v[2] != 0);
        return true;
    }
    case kwEffectOnly:
        r.flags |= kMaterialEffectOnly;
        return true;
    case kwNormalLight:
        r.flags |= kMaterialNormalLight;
        return true;
    case kwFogDisable:
        r.flags |= kMaterialFogDisable;
        return true;
    case kwLightDisable:
        r.flags |= kMaterialLightDisable;
        return true;
    default:
        return Error(kTopMessage, token);
    }
}

const SXFileMaterialExtend* CXFileExtend::Find(int32_t keyKind, const char* name) const {
    if (!name)
        return nullptr;
    for (const SXFileMaterialExtend& r : records)
        if (r.keyKind == keyKind && lstrcmpiA(r.name.c_str(), name) == 0)
            return &r;
    return nullptr;
}

const SXFileMaterialExtend& DefaultMaterialExtend() {
    static const SXFileMaterialExtend record(SXFileMaterialExtend::kDefault);
    return record;
}

const SXFileMaterialExtend& FindMaterialExtend(const CXFileExtend* extend, const char* materialName,
                                               LPCWSTR texturePath) {
    if (!extend)
        return DefaultMaterialExtend();
    if (materialName && *materialName)
        if (const SXFileMaterialExtend* r = extend->Find(SXFileMaterialExtend::kMaterial, materialName))
            return *r;
    if (texturePath && *texturePath) {
        std::vector<WCHAR> name(4096), ext(256);
        if (_wsplitpath_s(texturePath, nullptr, 0, nullptr, 0, name.data(), name.size(), ext.data(),
                          ext.size()) == 0) {
            const std::u16string file = std::u16string(name.data()) + ext.data();
            const std::string narrow = TRANS_CODE::to_std_multibyte(CP_THREAD_ACP, file.c_str());
            if (const SXFileMaterialExtend* r = extend->Find(SXFileMaterialExtend::kTexture, narrow.c_str()))
                return *r;
        }
    }
    return DefaultMaterialExtend();
}

std::unique_ptr<CXFileExtend> CreateXFileExtend(LPCWSTR meshPath) {
    if (!meshPath)
        return nullptr;
    std::vector<WCHAR> drive(4096), dir(4096), name(4096);
    if (_wsplitpath_s(meshPath, drive.data(), drive.size(), dir.data(), dir.size(), name.data(), name.size(),
                      nullptr, 0) != 0)
        return nullptr;
    const std::u16string path = std::u16string(drive.data()) + dir.data() + name.data() + u".txt";
    if (!FileExists(path.c_str()))
        return nullptr;
    auto extend = std::make_unique<CXFileExtend>();
    extend->Load(path.c_str());
    return extend;
}

WCHAR* MakeSiblingPath(WCHAR* out, size_t capacity, LPCWSTR base, LPCWSTR name) {
    if (!out || capacity == 0)
        return nullptr;
    out[0] = 0;
    if (!base || !name)
        return nullptr;
    std::vector<WCHAR> drive(256), dir(32768), file(4096), ext(256);
    if (_wsplitpath_s(base, drive.data(), drive.size(), dir.data(), dir.size(), nullptr, 0, nullptr, 0) !=
            0 ||
        _wsplitpath_s(name, nullptr, 0, nullptr, 0, file.data(), file.size(), ext.data(), ext.size()) != 0)
        return nullptr;
    // Only a file beside the base: the name's own folders are dropped and "." or ".." refused.
    const std::u16string leaf = std::u16string(file.data()) + ext.data();
    if (leaf.empty() || leaf == u"." || leaf == u"..")
        return nullptr;
    const std::u16string path = std::u16string(drive.data()) + dir.data() + leaf;
    if (path.size() + 1 > capacity)
        return nullptr;
    std::char_traits<char16_t>::copy(out, path.c_str(), path.size() + 1);
    return out;
}
