// One row per render state, texture-stage state and sampler state: default, the GL work a change causes and
// whether the translator handles it; and the tables that turn Direct3D enumerations into GL ones.
#include "platform/d3d9/D3D9Internal.h"

#include <bit>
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

#define RS(name, def, dirty, translated)                                                                     \
    { D3DRS_##name, #name, (DWORD)(def), dirty, translated }
const StateRow kRenderStateRows[] = {
    RS(ZENABLE, D3DZB_TRUE, DG_DEPTH, true),
    RS(FILLMODE, D3DFILL_SOLID, DG_RASTER, false),
    RS(SHADEMODE, D3DSHADE_GOURAUD, P, true),
    RS(ZWRITEENABLE, TRUE, DG_DEPTH, true),
    RS(ALPHATESTENABLE, FALSE, P, true),
    RS(LASTPIXEL, TRUE, DG_NONE, true),
    RS(SRCBLEND, D3DBLEND_ONE, DG_BLEND, true),
    RS(DESTBLEND, D3DBLEND_ZERO, DG_BLEND, true),
    RS(CULLMODE, D3DCULL_CCW, DG_RASTER, true),
    RS(ZFUNC, D3DCMP_LESSEQUAL, DG_DEPTH, true),
    RS(ALPHAREF, 0, U, true),
    RS(ALPHAFUNC, D3DCMP_ALWAYS, P, true),
    RS(DITHERENABLE, FALSE, DG_NONE, true),
    RS(ALPHABLENDENABLE, FALSE, DG_BLEND, true),
    RS(FOGENABLE, FALSE, P, true),
    RS(SPECULARENABLE, FALSE, P, true),
    RS(FOGCOLOR, 0, U, true),
    RS(FOGTABLEMODE, D3DFOG_NONE, P, true),
    RS(FOGSTART, F(0.0f), U, true),
    RS(FOGEND, F(1.0f), U, true),
    RS(FOGDENSITY, F(1.0f), U, true),
    RS(RANGEFOGENABLE, FALSE, P, true),
    RS(STENCILENABLE, FALSE, DG_STENCIL, true),
    RS(STENCILFAIL, D3DSTENCILOP_KEEP, DG_STENCIL, true),
    RS(STENCILZFAIL, D3DSTENCILOP_KEEP, DG_STENCIL, true),
    RS(STENCILPASS, D3DSTENCILOP_KEEP, DG_STENCIL, true),
    RS(STENCILFUNC, D3DCMP_ALWAYS, DG_STENCIL, true),
    RS(STENCILREF, 0, DG_STENCIL, true),
    RS(STENCILMASK, 0xFFFFFFFF, DG_STENCIL, true),
    RS(STENCILWRITEMASK, 0xFFFFFFFF, DG_STENCIL, true),
    RS(TEXTUREFACTOR, 0xFFFFFFFF, U, true),
    RS(WRAP0, 0, DG_NONE, false),
    RS(WRAP1, 0, DG_NONE, false),
    RS(WRAP2, 0, DG_NONE, false),
    RS(WRAP3, 0, DG_NONE, false),
    RS(WRAP4, 0, DG_NONE, false),
    RS(WRAP5, 0, DG_NONE, false),
    RS(WRAP6, 0, DG_NONE, false),
    RS(WRAP7, 0, DG_NONE, false),
    RS(CLIPPING, TRUE, DG_NONE, true),
    RS(LIGHTING, TRUE, P, true),
    RS(AMBIENT, 0, U, true),
    RS(FOGVERTEXMODE, D3DFOG_NONE, P, true),
    RS(COLORVERTEX, TRUE, P, true),
    RS(LOCALVIEWER, TRUE, P, true),
    RS(NORMALIZENORMALS, FALSE, P, true),
    RS(DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1, P, true),
    RS(SPECULARMATERIALSOURCE, D3DMCS_COLOR2, P, true),
    RS(AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL, P, true),
    RS(EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL, P, true),
    RS(VERTEXBLEND, D3DVBF_DISABLE, DG_NONE, false),
    RS(CLIPPLANEENABLE, 0, DG_NONE, false),
    RS(POINTSIZE, F(1.0f), DG_NONE, false),
    RS(POINTSIZE_MIN, F(1.0f), DG_NONE, false),
    RS(POINTSPRITEENABLE, FALSE, DG_NONE, false),
    RS(POINTSCALEENABLE, FALSE, DG_NONE, false),
    RS(POINTSCALE_A, F(1.0f), DG_NONE, false),
    RS(POINTSCALE_B, F(0.0f), DG_NONE, false),
    RS(POINTSCALE_C, F(0.0f), DG_NONE, false),
    RS(MULTISAMPLEANTIALIAS, TRUE, DG_NONE, true),
    RS(MULTISAMPLEMASK, 0xFFFFFFFF, DG_NONE, false),
    RS(PATCHEDGESTYLE, 0, DG_NONE, false),
    RS(DEBUGMONITORTOKEN, 0, DG_NONE, true),
    RS(POINTSIZE_MAX, F(64.0f), DG_NONE, false),
    RS(INDEXEDVERTEXBLENDENABLE, FALSE, DG_NONE, false),
    RS(COLORWRITEENABLE, 0x0000000F, DG_COLORMASK, true),
    RS(TWEENFACTOR, F(0.0f), DG_NONE, false),
    RS(BLENDOP, D3DBLENDOP_ADD, DG_BLEND, true),
    RS(POSITIONDEGREE, 3, DG_NONE, false),
    RS(NORMALDEGREE, 1, DG_NONE, false),
    RS(SCISSORTESTENABLE, FALSE, DG_SCISSOR, true),
    RS(SLOPESCALEDEPTHBIAS, F(0.0f), DG_RASTER, true),
    RS(ANTIALIASEDLINEENABLE, FALSE, DG_NONE, false),
    RS(MINTESSELLATIONLEVEL, F(1.0f), DG_NONE, false),
    RS(MAXTESSELLATIONLEVEL, F(1.0f), DG_NONE, false),
    RS(ADAPTIVETESS_X, F(0.0f), DG_NONE, false),
    RS(ADAPTIVETESS_Y, F(0.0f), DG_NONE, false),
    RS(ADAPTIVETESS_Z, F(1.0f), DG_NONE, false),
    RS(ADAPTIVETESS_W, F(0.0f), DG_NONE, false),
    RS(ENABLEADAPTIVETESSELLATION, FALSE, DG_NONE, false),
    RS(TWOSIDEDSTENCILMODE, FALSE, DG_STENCIL, false),
    RS(CCW_STENCILFAIL, D3DSTENCILOP_KEEP, DG_STENCIL, false),
    RS(CCW_STENCILZFAIL, D3DSTENCILOP_KEEP, DG_STENCIL, false),
    RS(CCW_STENCILPASS, D3DSTENCILOP_KEEP, DG_STENCIL, false),
    RS(CCW_STENCILFUNC, D3DCMP_ALWAYS, DG_STENCIL, false),
    RS(COLORWRITEENABLE1, 0x0000000F, DG_NONE, false),
    RS(COLORWRITEENABLE2, 0x0000000F, DG_NONE, false),
    RS(COLORWRITEENABLE3, 0x0000000F, DG_NONE, false),
    RS(BLENDFACTOR, 0xFFFFFFFF, DG_BLEND, true),
    RS(SRGBWRITEENABLE, 0, DG_NONE, false),
    RS(DEPTHBIAS, F(0.0f), DG_RASTER, true),
    RS(WRAP8, 0, DG_NONE, false),
    RS(WRAP9, 0, DG_NONE, false),
    RS(WRAP10, 0, DG_NONE, false),
    RS(WRAP11, 0, DG_NONE, false),
    RS(WRAP12, 0, DG_NONE, false),
    RS(WRAP13, 0, DG_NONE, false),
    RS(WRAP14, 0, DG_NONE, false),
    RS(WRAP15, 0, DG_NONE, false),
    RS(SEPARATEALPHABLENDENABLE, FALSE, DG_BLEND, true),
    RS(SRCBLENDALPHA, D3DBLEND_ONE, DG_BLEND, true),
    RS(DESTBLENDALPHA, D3DBLEND_ZERO, DG_BLEND, true),
    RS(BLENDOPALPHA, D3DBLENDOP_ADD, DG_BLEND, true),
};
#undef RS

// Stage defaults that differ per stage (colour and alpha operation, coordinate index) are patched in
// StageStateDefault.
#define TS(name, def, dirty, translated)                                                                     \
    { D3DTSS_##name, #name, (DWORD)(def), dirty, translated }
const StateRow kStageStateRows[] = {
    TS(COLOROP, D3DTOP_DISABLE, P, true),
    TS(COLORARG1, D3DTA_TEXTURE, P, true),
    TS(COLORARG2, D3DTA_CURRENT, P, true),
    TS(ALPHAOP, D3DTOP_DISABLE, P, true),
    TS(ALPHAARG1, D3DTA_TEXTURE, P, true),
    TS(ALPHAARG2, D3DTA_CURRENT, P, true),
    TS(BUMPENVMAT00, F(0.0f), DG_NONE, false),
    TS(BUMPENVMAT01, F(0.0f), DG_NONE, false),
    TS(BUMPENVMAT10, F(0.0f), DG_NONE, false),
    TS(BUMPENVMAT11, F(0.0f), DG_NONE, false),
    TS(TEXCOORDINDEX, 0, P, true),
    TS(BUMPENVLSCALE, F(0.0f), DG_NONE, false),
    TS(BUMPENVLOFFSET, F(0.0f), DG_NONE, false),
    TS(TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE, P, false),
    TS(COLORARG0, D3DTA_CURRENT, P, true),
    TS(ALPHAARG0, D3DTA_CURRENT, P, true),
    TS(RESULTARG, D3DTA_CURRENT, P, true),
    TS(CONSTANT, 0, U, true),
};
#undef TS

#define SS(name, def, translated)                                                                            \
    { D3DSAMP_##name, #name, (DWORD)(def), DG_SAMPLERS, translated }
const StateRow kSamplerStateRows[] = {
    SS(ADDRESSU, D3DTADDRESS_WRAP, true),
    SS(ADDRESSV, D3DTADDRESS_WRAP, true),
    SS(ADDRESSW, D3DTADDRESS_WRAP, true),
    SS(BORDERCOLOR, 0, true),
    SS(MAGFILTER, D3DTEXF_POINT, true),
    SS(MINFILTER, D3DTEXF_POINT, true),
    SS(MIPFILTER, D3DTEXF_NONE, true),
    SS(MIPMAPLODBIAS, F(0.0f), true),
    SS(MAXMIPLEVEL, 0, true),
    SS(MAXANISOTROPY, 1, true),
    SS(SRGBTEXTURE, 0, false),
    SS(ELEMENTINDEX, 0, false),
    SS(DMAPOFFSET, 0, false),
};
#undef SS

template <size_t N> const StateRow* FindRow(const StateRow (&rows)[N], DWORD state) {
    static_assert(N > 0);
    for (const StateRow& row : rows)
        if (row.state == state)
            return &row;
    return nullptr;
}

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
    return FindRow(kRenderStateRows, state);
}
const StateRow* StageStateRow(DWORD type) {
    return FindRow(kStageStateRows, type);
}
const StateRow* SamplerStateRow(DWORD type) {
    return FindRow(kSamplerStateRows, type);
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
