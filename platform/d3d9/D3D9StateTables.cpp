// One row per render state, texture-stage state and sampler state (default, the GL work a change causes and
// how the translator handles it), per vertex declaration type and per primitive type, found by index; and the
// tables that turn Direct3D enumerations into GL ones.
#include "platform/d3d9/D3D9Internal.h"

#include <array>
#include <bit>
#include <iterator>
#include <cstdarg>
#include <cstdio>
#include <set>

namespace d3d9gl {

namespace {

constexpr DWORD F(float value) {
    return std::bit_cast<DWORD>(value);
}

constexpr uint32_t P = DG_PROGRAM | DG_UNIFORMS; // changes the generated program
constexpr uint32_t U = DG_UNIFORMS;
constexpr Handling T = Handling::Translated;
constexpr Handling X = Handling::Unsupported;
constexpr Handling N = Handling::NoEffect;

#define RS(name, def, dirty, handling)                                                                       \
    { D3DRS_##name, #name, (DWORD)(def), dirty, handling }
constexpr StateRow kRenderStateRows[] = {
    RS(ZENABLE, D3DZB_TRUE, DG_DEPTH, T),
    RS(FILLMODE, D3DFILL_SOLID, DG_NONE, X),
    RS(SHADEMODE, D3DSHADE_GOURAUD, P, T),
    RS(ZWRITEENABLE, TRUE, DG_DEPTH, T),
    RS(ALPHATESTENABLE, FALSE, P, T),
    RS(LASTPIXEL, TRUE, DG_NONE, X), // only lines would show it; no line primitives are drawn
    RS(SRCBLEND, D3DBLEND_ONE, DG_BLEND, T),
    RS(DESTBLEND, D3DBLEND_ZERO, DG_BLEND, T),
    RS(CULLMODE, D3DCULL_CCW, DG_RASTER, T),
    RS(ZFUNC, D3DCMP_LESSEQUAL, DG_DEPTH, T),
    RS(ALPHAREF, 0, U, T),
    RS(ALPHAFUNC, D3DCMP_ALWAYS, P, T),
    RS(DITHERENABLE, FALSE, DG_RASTER, T),
    RS(ALPHABLENDENABLE, FALSE, DG_BLEND, T),
    RS(FOGENABLE, FALSE, P, T),
    RS(SPECULARENABLE, FALSE, P, T),
    RS(FOGCOLOR, 0, U, T),
    RS(FOGTABLEMODE, D3DFOG_NONE, P, T),
    RS(FOGSTART, F(0.0f), U, T),
    RS(FOGEND, F(1.0f), U, T),
    RS(FOGDENSITY, F(1.0f), U, T),
    RS(RANGEFOGENABLE, FALSE, P, T),
    RS(STENCILENABLE, FALSE, DG_STENCIL, T),
    RS(STENCILFAIL, D3DSTENCILOP_KEEP, DG_STENCIL, T),
    RS(STENCILZFAIL, D3DSTENCILOP_KEEP, DG_STENCIL, T),
    RS(STENCILPASS, D3DSTENCILOP_KEEP, DG_STENCIL, T),
    RS(STENCILFUNC, D3DCMP_ALWAYS, DG_STENCIL, T),
    RS(STENCILREF, 0, DG_STENCIL, T),
    RS(STENCILMASK, 0xFFFFFFFF, DG_STENCIL, T),
    RS(STENCILWRITEMASK, 0xFFFFFFFF, DG_STENCIL, T),
    RS(TEXTUREFACTOR, 0xFFFFFFFF, U, T),
    RS(WRAP0, 0, DG_NONE, X),
    RS(WRAP1, 0, DG_NONE, X),
    RS(WRAP2, 0, DG_NONE, X),
    RS(WRAP3, 0, DG_NONE, X),
    RS(WRAP4, 0, DG_NONE, X),
    RS(WRAP5, 0, DG_NONE, X),
    RS(WRAP6, 0, DG_NONE, X),
    RS(WRAP7, 0, DG_NONE, X),
    RS(CLIPPING, TRUE, DG_NONE, N), // FALSE promises nothing needs clipping; GL clips anyway
    RS(LIGHTING, TRUE, P, T),
    RS(AMBIENT, 0, U, T),
    RS(FOGVERTEXMODE, D3DFOG_NONE, P, T),
    RS(COLORVERTEX, TRUE, P, T),
    RS(LOCALVIEWER, TRUE, P, T),
    RS(NORMALIZENORMALS, FALSE, P, T),
    RS(DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1, P, T),
    RS(SPECULARMATERIALSOURCE, D3DMCS_COLOR2, P, T),
    RS(AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL, P, T),
    RS(EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL, P, T),
    RS(VERTEXBLEND, D3DVBF_DISABLE, DG_NONE, X),
    RS(CLIPPLANEENABLE, 0, P, T), // plane 0 only; others are logged when a draw asks for them
    RS(POINTSIZE, F(1.0f), DG_NONE, X),
    RS(POINTSIZE_MIN, F(1.0f), DG_NONE, X),
    RS(POINTSPRITEENABLE, FALSE, DG_NONE, X),
    RS(POINTSCALEENABLE, FALSE, DG_NONE, X),
    RS(POINTSCALE_A, F(1.0f), DG_NONE, X),
    RS(POINTSCALE_B, F(0.0f), DG_NONE, X),
    RS(POINTSCALE_C, F(0.0f), DG_NONE, X),
    RS(MULTISAMPLEANTIALIAS, TRUE, DG_RASTER, T),
    RS(MULTISAMPLEMASK, 0xFFFFFFFF, DG_NONE, X),
    RS(PATCHEDGESTYLE, 0, DG_NONE, X),
    RS(DEBUGMONITORTOKEN, 0, DG_NONE, N), // a debugger aid, nothing drawn
    RS(POINTSIZE_MAX, F(64.0f), DG_NONE, X),
    RS(INDEXEDVERTEXBLENDENABLE, FALSE, DG_NONE, X),
    RS(COLORWRITEENABLE, 0x0000000F, DG_COLORMASK, T),
    RS(TWEENFACTOR, F(0.0f), DG_NONE, X),
    RS(BLENDOP, D3DBLENDOP_ADD, DG_BLEND, T),
    RS(POSITIONDEGREE, 3, DG_NONE, X),
    RS(NORMALDEGREE, 1, DG_NONE, X),
    RS(SCISSORTESTENABLE, FALSE, DG_SCISSOR, T),
    RS(SLOPESCALEDEPTHBIAS, F(0.0f), DG_RASTER, T),
    RS(ANTIALIASEDLINEENABLE, FALSE, DG_NONE, X),
    RS(MINTESSELLATIONLEVEL, F(1.0f), DG_NONE, X),
    RS(MAXTESSELLATIONLEVEL, F(1.0f), DG_NONE, X),
    RS(ADAPTIVETESS_X, F(0.0f), DG_NONE, X),
    RS(ADAPTIVETESS_Y, F(0.0f), DG_NONE, X),
    RS(ADAPTIVETESS_Z, F(1.0f), DG_NONE, X),
    RS(ADAPTIVETESS_W, F(0.0f), DG_NONE, X),
    RS(ENABLEADAPTIVETESSELLATION, FALSE, DG_NONE, X),
    RS(TWOSIDEDSTENCILMODE, FALSE, DG_NONE, X),
    RS(CCW_STENCILFAIL, D3DSTENCILOP_KEEP, DG_NONE, X),
    RS(CCW_STENCILZFAIL, D3DSTENCILOP_KEEP, DG_NONE, X),
    RS(CCW_STENCILPASS, D3DSTENCILOP_KEEP, DG_NONE, X),
    RS(CCW_STENCILFUNC, D3DCMP_ALWAYS, DG_NONE, X),
    RS(COLORWRITEENABLE1, 0x0000000F, DG_NONE, X),
    RS(COLORWRITEENABLE2, 0x0000000F, DG_NONE, X),
    RS(COLORWRITEENABLE3, 0x0000000F, DG_NONE, X),
    RS(BLENDFACTOR, 0xFFFFFFFF, DG_BLEND, T),
    RS(SRGBWRITEENABLE, 0, DG_NONE, X),
    RS(DEPTHBIAS, F(0.0f), DG_RASTER, T),
    RS(WRAP8, 0, DG_NONE, X),
    RS(WRAP9, 0, DG_NONE, X),
    RS(WRAP10, 0, DG_NONE, X),
    RS(WRAP11, 0, DG_NONE, X),
    RS(WRAP12, 0, DG_NONE, X),
    RS(WRAP13, 0, DG_NONE, X),
    RS(WRAP14, 0, DG_NONE, X),
    RS(WRAP15, 0, DG_NONE, X),
    RS(SEPARATEALPHABLENDENABLE, FALSE, DG_BLEND, T),
    RS(SRCBLENDALPHA, D3DBLEND_ONE, DG_BLEND, T),
    RS(DESTBLENDALPHA, D3DBLEND_ZERO, DG_BLEND, T),
    RS(BLENDOPALPHA, D3DBLENDOP_ADD, DG_BLEND, T),
};
#undef RS

// Stage defaults that differ per stage (colour and alpha operation, coordinate index) are patched in
// StageStateDefault.
#define TS(name, def, dirty, handling)                                                                       \
    { D3DTSS_##name, #name, (DWORD)(def), dirty, handling }
constexpr StateRow kStageStateRows[] = {
    TS(COLOROP, D3DTOP_DISABLE, P, T),
    TS(COLORARG1, D3DTA_TEXTURE, P, T),
    TS(COLORARG2, D3DTA_CURRENT, P, T),
    TS(ALPHAOP, D3DTOP_DISABLE, P, T),
    TS(ALPHAARG1, D3DTA_TEXTURE, P, T),
    TS(ALPHAARG2, D3DTA_CURRENT, P, T),
    TS(BUMPENVMAT00, F(0.0f), DG_NONE, X),
    TS(BUMPENVMAT01, F(0.0f), DG_NONE, X),
    TS(BUMPENVMAT10, F(0.0f), DG_NONE, X),
    TS(BUMPENVMAT11, F(0.0f), DG_NONE, X),
    TS(TEXCOORDINDEX, 0, P, T),
    TS(BUMPENVLSCALE, F(0.0f), DG_NONE, X),
    TS(BUMPENVLOFFSET, F(0.0f), DG_NONE, X),
    TS(TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE, P, T),
    TS(COLORARG0, D3DTA_CURRENT, P, T),
    TS(ALPHAARG0, D3DTA_CURRENT, P, T),
    TS(RESULTARG, D3DTA_CURRENT, P, T),
    TS(CONSTANT, 0, U, T),
};
#undef TS

#define SS(name, def, handling)                                                                              \
    { D3DSAMP_##name, #name, (DWORD)(def), DG_SAMPLERS, handling }
constexpr StateRow kSamplerStateRows[] = {
    SS(ADDRESSU, D3DTADDRESS_WRAP, T),
    SS(ADDRESSV, D3DTADDRESS_WRAP, T),
    SS(ADDRESSW, D3DTADDRESS_WRAP, T),
    SS(BORDERCOLOR, 0, T),
    SS(MAGFILTER, D3DTEXF_POINT, T),
    SS(MINFILTER, D3DTEXF_POINT, T),
    SS(MIPFILTER, D3DTEXF_NONE, T),
    SS(MIPMAPLODBIAS, F(0.0f), T),
    SS(MAXMIPLEVEL, 0, T),
    SS(MAXANISOTROPY, 1, T),
    SS(SRGBTEXTURE, 0, X),
    SS(ELEMENTINDEX, 0, X),
    SS(DMAPOFFSET, 0, X),
};
#undef SS

// Row positions by state value (-1: no row), built at compile time so a lookup is one index.
template <size_t Size, size_t N> constexpr std::array<int16_t, Size> IndexRows(const StateRow (&rows)[N]) {
    std::array<int16_t, Size> index{};
    for (auto& i : index)
        i = -1;
    for (size_t r = 0; r < N; ++r)
        index[rows[r].state] = (int16_t)r;
    return index;
}
constexpr auto kRenderIndex = IndexRows<kRenderStates>(kRenderStateRows);
constexpr auto kStageIndex = IndexRows<kStageStates>(kStageStateRows);
constexpr auto kSamplerIndex = IndexRows<kSamplerStates>(kSamplerStateRows);

template <size_t Size, size_t N>
const StateRow* RowAt(const std::array<int16_t, Size>& index, const StateRow (&rows)[N], DWORD state) {
    return state < Size && index[state] >= 0 ? &rows[index[state]] : nullptr;
}

// Vertex declaration types, by D3DDECLTYPE. The 10-bit packed types give w = 1 in Direct3D, which GL's packed
// formats cannot say: they are shadowed in layouts but not drawn.
constexpr DeclTypeRow kDeclTypes[] = {
    {"FLOAT1", 4, 1, GL_FLOAT, GL_FALSE, true},
    {"FLOAT2", 8, 2, GL_FLOAT, GL_FALSE, true},
    {"FLOAT3", 12, 3, GL_FLOAT, GL_FALSE, true},
    {"FLOAT4", 16, 4, GL_FLOAT, GL_FALSE, true},
    {"D3DCOLOR", 4, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, true},
    {"UBYTE4", 4, 4, GL_UNSIGNED_BYTE, GL_FALSE, true},
    {"SHORT2", 4, 2, GL_SHORT, GL_FALSE, true},
    {"SHORT4", 8, 4, GL_SHORT, GL_FALSE, true},
    {"UBYTE4N", 4, 4, GL_UNSIGNED_BYTE, GL_TRUE, true},
    {"SHORT2N", 4, 2, GL_SHORT, GL_TRUE, true},
    {"SHORT4N", 8, 4, GL_SHORT, GL_TRUE, true},
    {"USHORT2N", 4, 2, GL_UNSIGNED_SHORT, GL_TRUE, true},
    {"USHORT4N", 8, 4, GL_UNSIGNED_SHORT, GL_TRUE, true},
    {"UDEC3", 4, 3, GL_NONE, GL_FALSE, false},
    {"DEC3N", 4, 3, GL_NONE, GL_TRUE, false},
    {"FLOAT16_2", 4, 2, GL_HALF_FLOAT, GL_FALSE, true},
    {"FLOAT16_4", 8, 4, GL_HALF_FLOAT, GL_FALSE, true},
};
static_assert(std::size(kDeclTypes) == D3DDECLTYPE_UNUSED);

// Primitive types, by D3DPRIMITIVETYPE (0 is none).
constexpr PrimitiveRow kPrimitives[] = {
    {nullptr, GL_NONE, 0, 0, Assembly::None},
    {"POINTLIST", GL_POINTS, 1, 0, Assembly::None},
    {"LINELIST", GL_LINES, 2, 0, Assembly::None},
    {"LINESTRIP", GL_LINE_STRIP, 1, 1, Assembly::None},
    {"TRIANGLELIST", GL_TRIANGLES, 3, 0, Assembly::List},
    {"TRIANGLESTRIP", GL_TRIANGLE_STRIP, 1, 2, Assembly::Strip},
    {"TRIANGLEFAN", GL_TRIANGLE_FAN, 1, 2, Assembly::Fan},
};

std::mutex g_logMutex;
std::set<std::string> g_loggedOnce;
unsigned g_unsupported = 0;

struct EnumRow {
    DWORD value;
    GLenum gl;
};

template <size_t N>
GLenum Translate(const EnumRow (&rows)[N], DWORD value, GLenum fallback, const char* what, bool* supported) {
    for (const EnumRow& row : rows)
        if (row.value == value) {
            if (supported)
                *supported = true;
            return row.gl;
        }
    if (supported)
        *supported = false;
    LogUnsupportedOnce(std::string(what) + " " + std::to_string(value));
    return fallback;
}

const EnumRow kBlendFactors[] = {
    {D3DBLEND_ZERO, GL_ZERO},
    {D3DBLEND_ONE, GL_ONE},
    {D3DBLEND_SRCCOLOR, GL_SRC_COLOR},
    {D3DBLEND_INVSRCCOLOR, GL_ONE_MINUS_SRC_COLOR},
    {D3DBLEND_SRCALPHA, GL_SRC_ALPHA},
    {D3DBLEND_INVSRCALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {D3DBLEND_DESTALPHA, GL_DST_ALPHA},
    {D3DBLEND_INVDESTALPHA, GL_ONE_MINUS_DST_ALPHA},
    {D3DBLEND_DESTCOLOR, GL_DST_COLOR},
    {D3DBLEND_INVDESTCOLOR, GL_ONE_MINUS_DST_COLOR},
    {D3DBLEND_SRCALPHASAT, GL_SRC_ALPHA_SATURATE},
    {D3DBLEND_BLENDFACTOR, GL_CONSTANT_COLOR},
    {D3DBLEND_INVBLENDFACTOR, GL_ONE_MINUS_CONSTANT_COLOR},
};

const EnumRow kBlendOps[] = {
    {D3DBLENDOP_ADD, GL_FUNC_ADD},
    {D3DBLENDOP_SUBTRACT, GL_FUNC_SUBTRACT},
    {D3DBLENDOP_REVSUBTRACT, GL_FUNC_REVERSE_SUBTRACT},
    {D3DBLENDOP_MIN, GL_MIN},
    {D3DBLENDOP_MAX, GL_MAX},
};

const EnumRow kCompare[] = {
    {D3DCMP_NEVER, GL_NEVER},         {D3DCMP_LESS, GL_LESS},       {D3DCMP_EQUAL, GL_EQUAL},
    {D3DCMP_LESSEQUAL, GL_LEQUAL},    {D3DCMP_GREATER, GL_GREATER}, {D3DCMP_NOTEQUAL, GL_NOTEQUAL},
    {D3DCMP_GREATEREQUAL, GL_GEQUAL}, {D3DCMP_ALWAYS, GL_ALWAYS},
};

const EnumRow kStencilOps[] = {
    {D3DSTENCILOP_KEEP, GL_KEEP},      {D3DSTENCILOP_ZERO, GL_ZERO},      {D3DSTENCILOP_REPLACE, GL_REPLACE},
    {D3DSTENCILOP_INCRSAT, GL_INCR},   {D3DSTENCILOP_DECRSAT, GL_DECR},   {D3DSTENCILOP_INVERT, GL_INVERT},
    {D3DSTENCILOP_INCR, GL_INCR_WRAP}, {D3DSTENCILOP_DECR, GL_DECR_WRAP},
};

const EnumRow kAddress[] = {
    {D3DTADDRESS_WRAP, GL_REPEAT},
    {D3DTADDRESS_MIRROR, GL_MIRRORED_REPEAT},
    {D3DTADDRESS_CLAMP, GL_CLAMP_TO_EDGE},
    {D3DTADDRESS_BORDER, GL_CLAMP_TO_BORDER},
    {D3DTADDRESS_MIRRORONCE, GL_MIRRORED_REPEAT},
};

} // namespace

const StateRow* RenderStateRow(DWORD state) {
    return RowAt(kRenderIndex, kRenderStateRows, state);
}
const StateRow* StageStateRow(DWORD type) {
    return RowAt(kStageIndex, kStageStateRows, type);
}
const StateRow* SamplerStateRow(DWORD type) {
    return RowAt(kSamplerIndex, kSamplerStateRows, type);
}

const DeclTypeRow* DeclTypeRowOf(DWORD type) {
    return type < std::size(kDeclTypes) ? &kDeclTypes[type] : nullptr;
}

const PrimitiveRow* PrimitiveRowOf(DWORD type) {
    return type != 0 && type < std::size(kPrimitives) ? &kPrimitives[type] : nullptr;
}

DWORD StageStateDefault(DWORD stage, DWORD type) {
    if (type == D3DTSS_COLOROP)
        return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    if (type == D3DTSS_ALPHAOP)
        return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    if (type == D3DTSS_TEXCOORDINDEX)
        return stage;
    const StateRow* row = StageStateRow(type);
    return row ? row->defaultValue : 0;
}

GLenum BlendFactorToGL(DWORD blend, bool* supported) {
    return Translate(kBlendFactors, blend, GL_ONE, "D3DBLEND", supported);
}
GLenum BlendOpToGL(DWORD op, bool* supported) {
    return Translate(kBlendOps, op, GL_FUNC_ADD, "D3DBLENDOP", supported);
}
GLenum CompareToGL(DWORD func, bool* supported) {
    return Translate(kCompare, func, GL_ALWAYS, "D3DCMPFUNC", supported);
}
GLenum StencilOpToGL(DWORD op, bool* supported) {
    return Translate(kStencilOps, op, GL_KEEP, "D3DSTENCILOP", supported);
}
GLenum AddressToGL(DWORD address, bool* supported) {
    return Translate(kAddress, address, GL_REPEAT, "D3DTEXTUREADDRESS", supported);
}

void Log(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(g_logMutex);
    fprintf(stderr, "d3d9: %s\n", line);
}

void LogUnsupportedOnce(const std::string& key) {
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        ++g_unsupported;
        if (!g_loggedOnce.insert(key).second)
            return;
    }
    Log("unsupported: %s", key.c_str());
}

unsigned UnsupportedCount() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_unsupported;
}

} // namespace d3d9gl
