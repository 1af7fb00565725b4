// Private to platform/: the GL device's logging, its format and state tables, vertex layouts and the
// programs it generates from fixed-function states.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <epoxy/gl.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace d3d9gl {

// ---- Logging
// --------------------------------------------------------------------------------------------------

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs an unsupported state or value once per key; counted for the tests.
void LogUnsupportedOnce(const std::string& key);
unsigned UnsupportedCount();

inline float AsFloat(DWORD value) {
    return std::bit_cast<float>(value);
}

// A D3DCOLOR (A8R8G8B8) as red, green, blue, alpha in 0..1.
inline void ColorToFloats(D3DCOLOR c, float out[4]) {
    out[0] = (float)((c >> 16) & 0xFF) / 255.0f;
    out[1] = (float)((c >> 8) & 0xFF) / 255.0f;
    out[2] = (float)(c & 0xFF) / 255.0f;
    out[3] = (float)((c >> 24) & 0xFF) / 255.0f;
}

// Row-vector matrix product a * b, as Direct3D composes transforms.
inline D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// ---- Formats
// --------------------------------------------------------------------------------------------------

enum FormatCaps : uint32_t {
    FC_TEXTURE = 1,      // sampled 2D and cube textures
    FC_RENDERTARGET = 2, // colour render target
    FC_DEPTHSTENCIL = 4, // depth-stencil surface
    FC_SURFACE = 8,      // off-screen plain surface (CPU only)
    FC_DISPLAY = 16,     // display and back-buffer format
    FC_BUFFER = 32,      // vertex or index data
    FC_FILTER = 64,      // linear filtering
};

struct FormatInfo {
    D3DFORMAT format;
    const char* name;
    uint8_t bitsPerPixel; // per pixel, or per texel for block formats
    bool compressed;      // 4x4 blocks
    uint8_t blockBytes;   // bytes per 4x4 block
    uint32_t caps;
    GLenum internalFormat, glFormat, glType;
    GLint swizzle[4];
    bool hasAlpha;
};

const FormatInfo* FindFormat(D3DFORMAT format);
// A render target of this format keeps floating-point values (GL clamps nothing written to it).
bool IsFloatTarget(D3DFORMAT format);
UINT RowPitch(const FormatInfo& info, UINT width);
UINT RowCount(const FormatInfo& info, UINT height);

// ---- State tables
// ---------------------------------------------------------------------------------------------

enum DirtyGroup : uint32_t {
    DG_BLEND = 1u << 0,
    DG_DEPTH = 1u << 1,
    DG_STENCIL = 1u << 2,
    DG_RASTER = 1u << 3,
    DG_PROGRAM = 1u << 4,
    DG_UNIFORMS = 1u << 5,
    DG_SAMPLERS = 1u << 6,
    DG_TEXTURES = 1u << 7,
    DG_VIEWPORT = 1u << 8,
    DG_SCISSOR = 1u << 9,
    DG_TARGETS = 1u << 10,
    DG_COLORMASK = 1u << 11,
    DG_NONE = 0,
    DG_ALL = (1u << 12) - 1,
};

enum class Handling : uint8_t {
    Translated,  // carried to GL state or into the generated programs
    NoEffect,    // kept for Get*; no value changes the picture here (the row says why)
    Unsupported, // kept for Get*; a value other than the default is logged once as not drawn
};

struct StateRow {
    DWORD state;
    const char* name;
    DWORD defaultValue;
    uint32_t dirty; // groups a change marks
    Handling handling;
};

constexpr int kRenderStates = 256;
constexpr int kStages = 8;
constexpr int kStageStates = 33;
constexpr int kSamplers = 16;
constexpr int kSamplerStates = 14;
constexpr int kFixedStages = 4;         // stages the generated programs combine
constexpr int kUtilityUnit = kSamplers; // texture unit for binds that are not for sampling
constexpr int kMaxLights = 8;

// The row of a state value, or null when there is none.
const StateRow* RenderStateRow(DWORD state);
const StateRow* StageStateRow(DWORD type);
const StateRow* SamplerStateRow(DWORD type);
DWORD StageStateDefault(DWORD stage, DWORD type);

// How one D3DDECLTYPE is fetched by GL.
struct DeclTypeRow {
    const char* name;
    uint8_t bytes;
    GLint components; // or GL_BGRA for colours stored B, G, R, A
    GLenum glType;
    GLboolean normalized;
    bool supported;
};
const DeclTypeRow* DeclTypeRowOf(DWORD type); // null outside the table

// How one D3DPRIMITIVETYPE is drawn: vertices = primitives * perPrimitive + extra; how its triangles are
// assembled when it joins a batch of indexed triangles.
enum class Assembly : uint8_t { None, List, Strip, Fan };
struct PrimitiveRow {
    const char* name;
    GLenum mode;
    UINT perPrimitive, extra;
    Assembly assembly;
    UINT vertices(UINT primitives) const { return primitives * perPrimitive + extra; }
};
const PrimitiveRow* PrimitiveRowOf(DWORD type); // null outside the table

// ---- Translation rows
// -----------------------------------------------------------------------------------------

GLenum BlendFactorToGL(DWORD blend, bool* supported);
GLenum BlendOpToGL(DWORD op, bool* supported);
GLenum CompareToGL(DWORD func, bool* supported);
GLenum StencilOpToGL(DWORD op, bool* supported);
GLenum AddressToGL(DWORD address, bool* supported);

// ---- Vertex layouts
// -------------------------------------------------------------------------------------------

enum AttributeSlot : int {
    AS_POSITION = 0,
    AS_NORMAL = 1,
    AS_COLOR0 = 2,
    AS_COLOR1 = 3,
    AS_TEXCOORD0 = 4, // .. AS_TEXCOORD0 + 7
    AS_BLENDWEIGHT = 12,
    AS_TANGENT = 13,
    AS_BINORMAL = 14,
    AS_PSIZE = 15,
    AS_COUNT = 16,
};

struct VertexLayout {
    bool rhw = false;         // pre-transformed position
    uint32_t present = 0;     // bit per AttributeSlot
    uint8_t type[AS_COUNT]{}; // D3DDECLTYPE
    uint16_t offset[AS_COUNT]{};
    UINT size = 0; // bytes per vertex implied by the layout
};

bool LayoutFromFVF(DWORD fvf, VertexLayout* layout);
bool LayoutFromDeclaration(const D3DVERTEXELEMENT9* elements, VertexLayout* layout);

// ---- Generated programs
// ---------------------------------------------------------------------------------------

struct StageKey {
    uint8_t colorOp, colorArg0, colorArg1, colorArg2;
    uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
    uint8_t resultArg, texCoordIndex, textureKind; // textureKind: 0 none, 1 2D, 2 cube
    // Texture transform: the count of transformed components (1..4, 0 none) | 8 when projected, and the size
    // of the coordinate set it transforms (missing components are filled as Direct3D fills them).
    uint8_t transformFlags, transformInputSize;
};

// Everything the generated program depends on; compared bytewise, so always zero-filled first.
struct ProgramKey {
    uint8_t rhw, hasNormal, hasColor0, hasColor1; // rhw 2: pre-transformed or not, as each draw slot says
    uint8_t lighting, specular, colorVertex, normalize;
    uint8_t localViewer, diffuseSource, ambientSource, specularSource;
    uint8_t emissiveSource, lightCount, fogVertex, fogTable;
    uint8_t rangeFog, fogEnable, alphaFunc, flatShade; // alphaFunc 0: alpha test off
    uint8_t lightTypes[kMaxLights];
    uint8_t clipPlanes; // bit 0 = user clip plane 0 (world space)
    // Above 0: the program draws a batch of draws made under different world and texture matrices; each
    // vertex names its draw's slot (an integer attribute at kDrawSlotLocation) in arrays of that many slots.
    uint8_t drawSlots;
    // Above 1 (with draw slots): stage 0 samples one of that many 2D textures, the one its draw's slot names.
    uint8_t textureSets;
    // The render target holds floating-point values: GL writes what the pixel stage gives, unclamped.
    uint8_t floatTarget;
    // With texture sets: stage 0 picks its texture from a sampler array by the slot's set, in one sample
    // (IndexesSamplersPerTriangle), instead of by branches.
    uint8_t indexedTextureSets;
    uint8_t spare[3];
    StageKey stages[kFixedStages];
};

// The attribute location of a vertex's draw slot in programs with draw slots: the point size's, which no
// generated program reads (a layout giving point sizes does not batch under several slots).
constexpr int kDrawSlotLocation = AS_PSIZE;
constexpr int kMaxDrawSlots = 64; // the most draws one slotted batch holds
// Stage-0 textures one batch may sample: the first on unit 0, the others on the units after the fixed
// stages'.
constexpr int kTextureSets = 8;
constexpr int kTextureSetUnit = kFixedStages; // the unit of the second texture

// What a program with draw slots reads of each slot, as one std140 struct per slot in its uniform block
// DrawSlots (bound at kDrawSlotBlockBinding): the byte offset of each value in the struct (-1: not read) and
// the struct's size. A slotted batch hands GL all its slots in one piece of a buffer.
struct DrawSlotLayout {
    int worldView = -1, normalMatrix = -1, world = -1, texMatrix = -1, textureSet = -1, pretransformed = -1;
    int stride = 0;
};
DrawSlotLayout DrawSlotLayoutOf(const ProgramKey& key);
constexpr int kMaxDrawSlotBytes = 448; // the largest slot struct: every matrix, the texture set and the kind
constexpr GLuint kDrawSlotBlockBinding = 0;

bool StageUsesTexture(const StageKey& stage);
std::string GenerateVertexShader(const ProgramKey& key);
std::string GenerateFragmentShader(const ProgramKey& key);
// Whether the current GL's pixel stage may pick a sampler from an array by a flat input: GLSL 4.00 allows
// indices that are the same across what the GL runs together, and a renderer that shades one triangle's
// pixels at a time (Mesa's llvmpipe) makes a flat input such an index. Elsewhere the pixels of several
// triangles may run together, so the texture is chosen by branches.
bool IndexesSamplersPerTriangle();
// The vertex-stage helper every program (generated, effects) uses to leave Direct3D clip space: depth 0..1
// becomes GL's -1..1 and rows are stored top row first.
extern const char* const kClipSpaceHelperGLSL;

struct Program {
    GLuint id = 0;
    uint64_t uniformSerial = ~0ull;
    uint64_t worldSerial = 0; // the device's world serial at the last upload
    GLint uWorldView = -1, uProj = -1, uNormalMatrix = -1, uViewportRect = -1, uRhwDepth = -1;
    GLint uTFactor = -1, uConstant = -1, uAlphaRef = -1, uFogColor = -1, uFogParams = -1;
    GLint uAmbient = -1, uMatDiffuse = -1, uMatAmbient = -1, uMatSpecular = -1, uMatEmissive = -1,
          uMatPower = -1;
    GLint uLightDiffuse = -1, uLightSpecular = -1, uLightAmbient = -1, uLightPosition = -1,
          uLightDirection = -1, uLightAtten = -1, uLightSpot = -1;
    GLint uSampler[kFixedStages] = {-1, -1, -1, -1};
    GLint uWorld = -1, uClipPlane0 = -1, uTexMatrix = -1;
    // A program with draw slots: where its slot struct keeps each value, and the size of its block of slots
    // (0: the program reads nothing per slot).
    DrawSlotLayout slotLayout;
    GLint slotBlockSize = 0;
};

GLuint CompileProgram(const std::string& vs, const std::string& fs, std::string* log);

} // namespace d3d9gl
