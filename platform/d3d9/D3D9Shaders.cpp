// GLSL for the fixed-function pipeline, generated per program key; vertex layouts from FVF codes and
// declarations.
#include "platform/d3d9/D3D9Internal.h"

#include <cstring>
#include <sstream>

namespace d3d9gl {

const char* const kClipSpaceHelperGLSL = R"(
// Direct3D clip space to GL: depth 0..w becomes -w..w, and y is mirrored so that row 0 of every target
// holds the top row, as Direct3D stores it.
vec4 d3d_to_gl_clip(vec4 c) { return vec4(c.x, -c.y, 2.0 * c.z - c.w, c.w); }
)";

// ---- Vertex layouts
// -------------------------------------------------------------------------------------------

namespace {

UINT DeclTypeSize(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
        return 4;
    case D3DDECLTYPE_FLOAT2:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    case D3DDECLTYPE_FLOAT4:
        return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
        return 4;
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
        return 4;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
        return 8;
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
        return 4;
    case D3DDECLTYPE_FLOAT16_2:
        return 4;
    case D3DDECLTYPE_FLOAT16_4:
        return 8;
    default:
        return 0;
    }
}

void D3D9ShadersPut(VertexLayout* layout, int slot, BYTE type, UINT* offset) {
    layout->present |= 1u << slot;
    layout->type[slot] = type;
    layout->offset[slot] = (uint16_t)*offset;
    *offset += DeclTypeSize(type);
}

} // namespace

bool LayoutFromFVF(DWORD fvf, VertexLayout* layout) {
    *layout = VertexLayout{};
    UINT offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        D3D9ShadersPut(layout, AS_POSITION, D3DDECLTYPE_FLOAT3, &offset);
        break;
    case D3DFVF_XYZRHW:
        D3D9ShadersPut(layout, AS_POSITION, D3DDECLTYPE_FLOAT4, &offset);
        layout->rhw = true;
        break;
    case D3DFVF_XYZW:
        D3D9ShadersPut(layout, AS_POSITION, D3DDECLTYPE_FLOAT4, &offset);
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
        D3D9ShadersPut(layout, AS_POSITION, D3DDECLTYPE_FLOAT3, &offset);
        int weights = ((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1;
        if (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR))
            --weights;
        if (weights > 0)
            D3D9ShadersPut(layout, AS_BLENDWEIGHT, (BYTE)(D3DDECLTYPE_FLOAT1 + weights - 1), &offset);
        if (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR))
            offset += 4;
        break;
    }
    default:
        return false;
    }
    if (fvf & D3DFVF_NORMAL)
        D3D9ShadersPut(layout, AS_NORMAL, D3DDECLTYPE_FLOAT3, &offset);
    if (fvf & D3DFVF_PSIZE)
        D3D9ShadersPut(layout, AS_PSIZE, D3DDECLTYPE_FLOAT1, &offset);
    if (fvf & D3DFVF_DIFFUSE)
        D3D9ShadersPut(layout, AS_COLOR0, D3DDECLTYPE_D3DCOLOR, &offset);
    if (fvf & D3DFVF_SPECULAR)
        D3D9ShadersPut(layout, AS_COLOR1, D3DDECLTYPE_D3DCOLOR, &offset);
    UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 8)
        return false;
    for (UINT i = 0; i < texCount; ++i) {
        static const BYTE kSizes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                       D3DDECLTYPE_FLOAT1};
        D3D9ShadersPut(layout, AS_TEXCOORD0 + (int)i, kSizes[(fvf >> (16 + i * 2)) & 3], &offset);
    }
    layout->size = offset;
    return true;
}

bool LayoutFromDeclaration(const D3DVERTEXELEMENT9* elements, VertexLayout* layout) {
    *layout = VertexLayout{};
    UINT end = 0;
    for (int i = 0; i < MAXD3DDECLLENGTH && elements[i].Stream != 0xFF; ++i) {
        const D3DVERTEXELEMENT9& e = elements[i];
        if (e.Stream != 0 || DeclTypeSize(e.Type) == 0)
            return false;
        int slot = -1;
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITION:
            slot = e.UsageIndex == 0 ? AS_POSITION : -1;
            break;
        case D3DDECLUSAGE_POSITIONT:
            slot = AS_POSITION;
            layout->rhw = true;
            break;
        case D3DDECLUSAGE_NORMAL:
            slot = e.UsageIndex == 0 ? AS_NORMAL : -1;
            break;
        case D3DDECLUSAGE_COLOR:
            slot = e.UsageIndex < 2 ? AS_COLOR0 + e.UsageIndex : -1;
            break;
        case D3DDECLUSAGE_TEXCOORD:
            slot = e.UsageIndex < 8 ? AS_TEXCOORD0 + e.UsageIndex : -1;
            break;
        case D3DDECLUSAGE_BLENDWEIGHT:
            slot = AS_BLENDWEIGHT;
            break;
        case D3DDECLUSAGE_TANGENT:
            slot = AS_TANGENT;
            break;
        case D3DDECLUSAGE_BINORMAL:
            slot = AS_BINORMAL;
            break;
        case D3DDECLUSAGE_PSIZE:
            slot = AS_PSIZE;
            break;
        default:
            break;
        }
        if (slot < 0) {
            LogUnsupportedOnce("declaration usage " + std::to_string(e.Usage) + "/" +
                               std::to_string(e.UsageIndex));
            continue;
        }
        layout->present |= 1u << slot;
        layout->type[slot] = e.Type;
        layout->offset[slot] = e.Offset;
        end = std::max<UINT>(end, e.Offset + DeclTypeSize(e.Type));
    }
    layout->size = end;
    return (layout->present & (1u << AS_POSITION)) != 0;
}

// ---- Programs
// -------------------------------------------------------------------------------------------------

namespace {

bool UsesTextureArg(const StageKey& s, bool alpha) {
    uint8_t op = alpha ? s.alphaOp : s.colorOp;
    uint8_t a0 = alpha ? s.alphaArg0 : s.colorArg0, a1 = alpha ? s.alphaArg1 : s.colorArg1,
            a2 = alpha ? s.alphaArg2 : s.colorArg2;
    if (op == D3DTOP_DISABLE)
        return false;
    if ((a1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && op != D3DTOP_SELECTARG2)
        return true;
    if ((a2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && op != D3DTOP_SELECTARG1)
        return true;
    if ((a0 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && (op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP))
        return true;
    return op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM;
}

std::string Arg(int stage, uint8_t arg) {
    std::string base;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        base = "diffuse";
        break;
    case D3DTA_CURRENT:
        base = stage == 0 ? "diffuse" : "current";
        break;
    case D3DTA_TEXTURE:
        base = "tex" + std::to_string(stage);
        break;
    case D3DTA_TFACTOR:
        base = "u_tfactor";
        break;
    case D3DTA_SPECULAR:
        base = "specular";
        break;
    case D3DTA_TEMP:
        base = "temp";
        break;
    case D3DTA_CONSTANT:
        base = "u_constant[" + std::to_string(stage) + "]";
        break;
    default:
        base = "vec4(0.0)";
        break;
    }
    if (arg & D3DTA_COMPLEMENT)
        base = "(vec4(1.0) - " + base + ")";
    if (arg & D3DTA_ALPHAREPLICATE)
        base = base + ".aaaa";
    return base;
}

// Expression of one texture operation; `c` is ".rgb" or ".a".
std::string Op(int stage, uint8_t op, uint8_t a0, uint8_t a1, uint8_t a2, const char* c) {
    std::string x1 = "(" + Arg(stage, a1) + ")" + c, x2 = "(" + Arg(stage, a2) + ")" + c,
                x0 = "(" + Arg(stage, a0) + ")" + c;
    std::string f1 = "(" + Arg(stage, a1) + ")";
    std::string t = "tex" + std::to_string(stage);
    auto blend = [&](const std::string& alpha) {
        return x1 + " * " + alpha + " + " + x2 + " * (1.0 - " + alpha + ")";
    };
    switch (op) {
    case D3DTOP_SELECTARG1:
        return x1;
    case D3DTOP_SELECTARG2:
        return x2;
    case D3DTOP_MODULATE:
        return x1 + " * " + x2;
    case D3DTOP_MODULATE2X:
        return x1 + " * " + x2 + " * 2.0";
    case D3DTOP_MODULATE4X:
        return x1 + " * " + x2 + " * 4.0";
    case D3DTOP_ADD:
        return x1 + " + " + x2;
    case D3DTOP_ADDSIGNED:
        return x1 + " + " + x2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X:
        return "(" + x1 + " + " + x2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT:
        return x1 + " - " + x2;
    case D3DTOP_ADDSMOOTH:
        return x1 + " + " + x2 + " - " + x1 + " * " + x2;
    case D3DTOP_BLENDDIFFUSEALPHA:
        return blend("diffuse.a");
    case D3DTOP_BLENDTEXTUREALPHA:
        return blend(t + ".a");
    case D3DTOP_BLENDFACTORALPHA:
        return blend("u_tfactor.a");
    case D3DTOP_BLENDCURRENTALPHA:
        return blend(stage == 0 ? "diffuse.a" : "current.a");
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return x1 + " + " + x2 + " * (1.0 - " + t + ".a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        return x1 + " + " + f1 + ".a * " + x2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return x1 + " * " + x2 + " + " + f1 + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return "(1.0 - " + f1 + ".a) * " + x2 + " + " + x1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return "(1.0 - " + x1 + ") * " + x2 + " + " + f1 + ".a";
    case D3DTOP_MULTIPLYADD:
        return x0 + " + " + x1 + " * " + x2;
    case D3DTOP_LERP:
        return x0 + " * " + x1 + " + (1.0 - " + x0 + ") * " + x2;
    case D3DTOP_DOTPRODUCT3: {
        std::string d = "dot((" + Arg(stage, a1) + ").rgb - 0.5, (" + Arg(stage, a2) + ").rgb - 0.5) * 4.0";
        return std::string(c) == ".a" ? d : "vec3(" + d + ")";
    }
    default:
        LogUnsupportedOnce("D3DTEXTUREOP " + std::to_string(op));
        return x1;
    }
}

const char* Source(uint8_t source, bool hasColor0, bool hasColor1, bool colorVertex, const char* material) {
    static thread_local std::string out;
    if (colorVertex && source == D3DMCS_COLOR1 && hasColor0)
        return "a_color0";
    if (colorVertex && source == D3DMCS_COLOR2 && hasColor1)
        return "a_color1";
    out = material;
    return out.c_str();
}

// Components a stage's coordinates need at the fragment stage: two for a flat texture, three for a cube one;
// a projected transform keeps all four, since its result is divided by the last transformed component.
int StageCoordWidth(const StageKey& st) {
    if (st.transformFlags & 8)
        return 4;
    return st.textureKind == 2 ? 3 : 2;
}

// Width of each texture coordinate set that stages read untransformed (0: not read); only those sets travel
// from the vertex to the fragment stage, and only as many components as they are read with.
std::array<int, 8> TexCoordWidths(const ProgramKey& k) {
    std::array<int, 8> widths{};
    for (int i = 0; i < kFixedStages; ++i) {
        const StageKey& st = k.stages[i];
        if (st.colorOp == D3DTOP_DISABLE)
            break;
        if (st.textureKind != 0 && !st.transformFlags) {
            int& w = widths[st.texCoordIndex & 7];
            w = std::max(w, StageCoordWidth(st));
        }
    }
    return widths;
}

const char* VecType(int width) {
    static const char* const kTypes[5] = {"float", "float", "vec2", "vec3", "vec4"};
    return kTypes[width];
}

const char* Swizzle(int width) {
    static const char* const kSwizzles[5] = {"", ".x", ".xy", ".xyz", ""};
    return kSwizzles[width];
}

// Whether a stage the program runs transforms its texture coordinates.
bool AnyTextureTransform(const ProgramKey& k) {
    for (int i = 0; i < kFixedStages; ++i) {
        if (k.stages[i].colorOp == D3DTOP_DISABLE)
            break;
        if (k.stages[i].transformFlags)
            return true;
    }
    return false;
}

} // namespace

DrawSlotLayout DrawSlotLayoutOf(const ProgramKey& k) {
    // std140: matrices are columns of four floats, 16-byte aligned; integers are 4-byte aligned; the struct's
    // size is a multiple of 16. Only values the vertex stage reads have a place.
    DrawSlotLayout layout;
    int at = 0;
    auto place = [&at](int* offset, int bytes) {
        *offset = at;
        at += bytes;
    };
    if (k.rhw != 1) {
        place(&layout.worldView, 64);
        if (k.lighting && k.hasNormal)
            place(&layout.normalMatrix, 48);
        if (k.clipPlanes)
            place(&layout.world, 64);
    }
    if (AnyTextureTransform(k))
        place(&layout.texMatrix, 64 * kFixedStages);
    if (k.textureSets > 1)
        place(&layout.textureSet, 4);
    if (k.rhw == 2)
        place(&layout.pretransformed, 4);
    layout.stride = (at + 15) / 16 * 16;
    return layout;
}

std::string GenerateVertexShader(const ProgramKey& k) {
    std::ostringstream s;
    s << "#version 330 core\n";
    s << kClipSpaceHelperGLSL;
    s << "layout(location = 0) in vec4 a_position;\n"
         "layout(location = 1) in vec3 a_normal;\n"
         "layout(location = 2) in vec4 a_color0;\n"
         "layout(location = 3) in vec4 a_color1;\n";
    for (int i = 0; i < 8; ++i)
        s << "layout(location = " << AS_TEXCOORD0 + i << ") in vec4 a_tex" << i << ";\n";
    const char* flat = k.flatShade ? "flat " : "";
    s << flat << "out vec4 v_diffuse;\n" << flat << "out vec4 v_specular;\nout float v_fog;\n";
    const std::array<int, 8> widths = TexCoordWidths(k);
    for (int i = 0; i < 8; ++i)
        if (widths[i])
            s << "out " << VecType(widths[i]) << " v_tex" << i << ";\n";
    if (k.drawSlots) {
        // Each vertex takes the matrices of its own draw's slot.
        const DrawSlotLayout slot = DrawSlotLayoutOf(k);
        s << "layout(location = " << kDrawSlotLocation << ") in int a_slot;\n";
        if (slot.stride) {
            s << "struct DrawSlot {\n";
            if (slot.worldView >= 0)
                s << "    mat4 worldView;\n";
            if (slot.normalMatrix >= 0)
                s << "    mat3 normalMatrix;\n";
            if (slot.world >= 0)
                s << "    mat4 world;\n";
            if (slot.texMatrix >= 0)
                s << "    mat4 texMatrix[" << kFixedStages << "];\n";
            if (slot.textureSet >= 0)
                s << "    int textureSet;\n";
            if (slot.pretransformed >= 0)
                s << "    int pretransformed;\n";
            s << "};\nlayout(std140) uniform DrawSlots {\n    DrawSlot u_slots[" << (int)k.drawSlots
              << "];\n};\n";
        }
        s << "#define u_worldView u_slots[a_slot].worldView\n"
             "#define u_normalMatrix u_slots[a_slot].normalMatrix\n";
        if (k.textureSets > 1)
            s << "flat out int v_textureSet;\n";
    } else {
        s << "uniform mat4 u_worldView;\nuniform mat3 u_normalMatrix;\n";
    }
    s << "uniform mat4 u_proj;\nuniform vec4 u_viewportRect;\nuniform vec2 u_rhwDepth;\nuniform vec4 "
         "u_fogParams;\n";
    if (k.lighting) {
        s << "uniform vec4 u_ambient;\nuniform vec4 u_matDiffuse;\nuniform vec4 u_matAmbient;\n"
             "uniform vec4 u_matSpecular;\nuniform vec4 u_matEmissive;\nuniform float u_matPower;\n";
        s << "uniform vec4 u_lightDiffuse[8];\nuniform vec4 u_lightSpecular[8];\nuniform vec4 "
             "u_lightAmbient[8];\n"
             "uniform vec4 u_lightPosition[8];\nuniform vec4 u_lightDirection[8];\nuniform vec4 "
             "u_lightAtten[8];\n"
             "uniform vec4 u_lightSpot[8];\n";
    }
    const bool anyTransform = AnyTextureTransform(k);
    for (int i = 0; i < kFixedStages; ++i) {
        if (k.stages[i].colorOp == D3DTOP_DISABLE)
            break;
        if (k.stages[i].transformFlags)
            s << "out " << VecType(StageCoordWidth(k.stages[i])) << " v_stageTex" << i << ";\n";
    }
    if (anyTransform && !k.drawSlots)
        s << "uniform mat4 u_texMatrix[" << kFixedStages << "];\n";
    if (k.clipPlanes && k.drawSlots)
        s << "#define u_world u_slots[a_slot].world\n";
    else if (k.clipPlanes)
        s << "uniform mat4 u_world;\n";
    if (k.clipPlanes)
        s << "uniform vec4 u_clipPlane0;\n";
    s << "void main() {\n";
    if (k.drawSlots && k.textureSets > 1)
        s << "    v_textureSet = u_slots[a_slot].textureSet;\n";
    for (int i = 0; i < 8; ++i)
        if (widths[i])
            s << "    v_tex" << i << " = a_tex" << i << Swizzle(widths[i]) << ";\n";
    for (int i = 0; i < kFixedStages && anyTransform; ++i) {
        const StageKey& st = k.stages[i];
        if (st.colorOp == D3DTOP_DISABLE)
            break;
        if (!st.transformFlags)
            continue;
        // The coordinate set extended as Direct3D extends it: a 1 after the last given component, then 0, so
        // that two-component coordinates take their translation from the third row.
        const std::string a = "a_tex" + std::to_string(st.texCoordIndex);
        std::string in;
        switch (st.transformInputSize) {
        case 1:
            in = "vec4(" + a + ".x, 1.0, 0.0, 0.0)";
            break;
        case 3:
            in = "vec4(" + a + ".xyz, 1.0)";
            break;
        case 4:
            in = a;
            break;
        default:
            in = "vec4(" + a + ".xy, 1.0, 0.0)";
            break;
        }
        const char* kept = Swizzle(StageCoordWidth(st));
        if (k.drawSlots)
            s << "    v_stageTex" << i << " = (u_slots[a_slot].texMatrix[" << i << "] * " << in << ")" << kept
              << ";\n";
        else
            s << "    v_stageTex" << i << " = (u_texMatrix[" << i << "] * " << in << ")" << kept << ";\n";
    }
    // With pre-transformed and transformed draws in one batch, each vertex takes its own draw's arithmetic.
    const bool perSlot = k.rhw == 2 && k.drawSlots;
    if (perSlot)
        s << "    if (u_slots[a_slot].pretransformed != 0) {\n";
    if (k.rhw) {
        // Pre-transformed: Direct3D puts pixel centres on integer coordinates.
        s << "    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;\n"
             "    vec2 ndc = vec2((a_position.x + 0.5 - u_viewportRect.x) / u_viewportRect.z * 2.0 - 1.0,\n"
             "                    1.0 - (a_position.y + 0.5 - u_viewportRect.y) / u_viewportRect.w * 2.0);\n"
             "    float z = (a_position.z - u_rhwDepth.x) * u_rhwDepth.y;\n"
             "    gl_Position = d3d_to_gl_clip(vec4(ndc, z, 1.0) * w);\n";
        s << "    v_diffuse = " << (k.hasColor0 ? "a_color0" : "vec4(1.0)") << ";\n";
        s << "    v_specular = " << (k.hasColor1 ? "a_color1" : "vec4(0.0, 0.0, 0.0, 1.0)") << ";\n";
        s << "    v_fog = v_specular.a;\n";
        s << "    gl_ClipDistance[0] = 1.0;\n";
        if (perSlot)
            s << "    } else {\n";
    }
    if (k.rhw != 1) {
        s << "    vec4 eye = u_worldView * vec4(a_position.xyz, 1.0);\n"
             "    gl_Position = d3d_to_gl_clip(u_proj * eye);\n";
        if (k.lighting) {
            s << "    vec3 N = " << (k.hasNormal ? "u_normalMatrix * a_normal" : "vec3(0.0)") << ";\n";
            if (k.normalize && k.hasNormal)
                s << "    N = normalize(N);\n";
            s << "    vec4 mDiffuse = "
              << Source(k.diffuseSource, k.hasColor0, k.hasColor1, k.colorVertex, "u_matDiffuse") << ";\n";
            s << "    vec4 mAmbient = "
              << Source(k.ambientSource, k.hasColor0, k.hasColor1, k.colorVertex, "u_matAmbient") << ";\n";
            s << "    vec4 mSpecular = "
              << Source(k.specularSource, k.hasColor0, k.hasColor1, k.colorVertex, "u_matSpecular") << ";\n";
            s << "    vec4 mEmissive = "
              << Source(k.emissiveSource, k.hasColor0, k.hasColor1, k.colorVertex, "u_matEmissive") << ";\n";
            s << "    vec3 ambientSum = vec3(0.0), diffuseSum = vec3(0.0), specularSum = vec3(0.0);\n";
            s << "    vec3 toViewer = " << (k.localViewer ? "normalize(-eye.xyz)" : "vec3(0.0, 0.0, -1.0)")
              << ";\n";
            for (int i = 0; i < k.lightCount; ++i) {
                s << "    {\n";
                std::string n = std::to_string(i);
                if (k.lightTypes[i] == D3DLIGHT_DIRECTIONAL) {
                    s << "        vec3 L = -normalize(u_lightDirection[" << n
                      << "].xyz);\n        float att = 1.0;\n";
                } else {
                    s << "        vec3 D = u_lightPosition[" << n
                      << "].xyz - eye.xyz;\n"
                         "        float d = length(D);\n        vec3 L = d > 0.0 ? D / d : vec3(0.0);\n"
                         "        vec4 A = u_lightAtten["
                      << n
                      << "];\n"
                         "        float att = d > A.w ? 0.0 : 1.0 / max(A.x + A.y * d + A.z * d * d, "
                         "1e-20);\n";
                    if (k.lightTypes[i] == D3DLIGHT_SPOT) {
                        s << "        vec4 S = u_lightSpot[" << n
                          << "];\n"
                             "        float rho = dot(-L, normalize(u_lightDirection["
                          << n
                          << "].xyz));\n"
                             "        float spot = rho > S.x ? 1.0 : (rho <= S.y ? 0.0 : pow(max((rho - S.y) "
                             "/ max(S.x - S.y, 1e-20), 0.0), S.z));\n"
                             "        att *= spot;\n";
                    }
                }
                s << "        float NdotL = max(dot(N, L), 0.0);\n"
                     "        ambientSum += u_lightAmbient["
                  << n
                  << "].rgb * att;\n"
                     "        diffuseSum += u_lightDiffuse["
                  << n << "].rgb * NdotL * att;\n";
                if (k.specular)
                    s << "        if (NdotL > 0.0 && u_matPower > 0.0) specularSum += u_lightSpecular[" << n
                      << "].rgb * pow(max(dot(N, normalize(toViewer + L)), 0.0), u_matPower) * att;\n";
                s << "    }\n";
            }
            s << "    v_diffuse = clamp(vec4(mEmissive.rgb + mAmbient.rgb * (u_ambient.rgb + ambientSum) + "
                 "mDiffuse.rgb * diffuseSum, mDiffuse.a), 0.0, 1.0);\n";
            s << "    v_specular = clamp(vec4(mSpecular.rgb * specularSum, mSpecular.a), 0.0, 1.0);\n";
        } else {
            s << "    v_diffuse = " << (k.hasColor0 ? "a_color0" : "vec4(1.0)") << ";\n";
            s << "    v_specular = " << (k.hasColor1 ? "a_color1" : "vec4(0.0)") << ";\n";
        }
        if (k.fogEnable && (k.fogVertex || k.fogTable)) {
            s << "    float fd = " << (k.rangeFog && !k.fogTable ? "length(eye.xyz)" : "abs(eye.z)") << ";\n";
            uint8_t mode = k.fogTable ? k.fogTable : k.fogVertex;
            if (mode == D3DFOG_LINEAR)
                s << "    v_fog = (u_fogParams.y - fd) / (u_fogParams.y - u_fogParams.x);\n";
            else if (mode == D3DFOG_EXP)
                s << "    v_fog = exp(-u_fogParams.z * fd);\n";
            else
                s << "    v_fog = exp(-(u_fogParams.z * fd) * (u_fogParams.z * fd));\n";
            s << "    v_fog = clamp(v_fog, 0.0, 1.0);\n";
        } else {
            s << "    v_fog = 1.0;\n";
        }
        if (k.clipPlanes)
            s << "    gl_ClipDistance[0] = dot(u_clipPlane0, u_world * vec4(a_position.xyz, 1.0));\n";
        else
            s << "    gl_ClipDistance[0] = 1.0;\n";
        if (perSlot)
            s << "    }\n";
    }
    s << "}\n";
    return s.str();
}

std::string GenerateFragmentShader(const ProgramKey& k) {
    const bool indexed = k.indexedTextureSets && k.stages[0].textureKind == 1 && k.textureSets > 1;
    std::ostringstream s;
    s << (indexed ? "#version 400 core\n" : "#version 330 core\n");
    const char* flat = k.flatShade ? "flat " : "";
    s << flat << "in vec4 v_diffuse;\n" << flat << "in vec4 v_specular;\nin float v_fog;\n";
    const std::array<int, 8> widths = TexCoordWidths(k);
    for (int i = 0; i < 8; ++i)
        if (widths[i])
            s << "in " << VecType(widths[i]) << " v_tex" << i << ";\n";
    for (int i = 0; i < kFixedStages; ++i) {
        if (k.stages[i].colorOp == D3DTOP_DISABLE)
            break;
        if (k.stages[i].transformFlags)
            s << "in " << VecType(StageCoordWidth(k.stages[i])) << " v_stageTex" << i << ";\n";
    }
    s << "out vec4 o_color;\n";
    s << "uniform vec4 u_tfactor;\nuniform vec4 u_constant[" << kFixedStages
      << "];\nuniform int u_alphaRef;\n"
         "uniform vec4 u_fogColor;\n";
    for (int i = 0; i < kFixedStages; ++i) {
        if (i == 0 && indexed) {
            s << "flat in int v_textureSet;\nuniform sampler2D u_textureSets[" << (int)k.textureSets
              << "];\n";
            continue;
        }
        if (k.stages[i].textureKind == 1)
            s << "uniform sampler2D u_tex" << i << ";\n";
        if (i == 0 && k.stages[i].textureKind == 1 && k.textureSets > 1) {
            s << "flat in int v_textureSet;\n";
            for (int set = 1; set < k.textureSets; ++set)
                s << "uniform sampler2D u_textureSet" << set << ";\n";
        } else if (k.stages[i].textureKind == 2)
            s << "uniform samplerCube u_tex" << i << ";\n";
    }
    const bool fogged = k.fogEnable && (k.rhw || k.fogVertex || k.fogTable);
    const bool finalClampByTarget = !k.floatTarget && !k.specular && !fogged;
    s << "void main() {\n    vec4 diffuse = v_diffuse;\n    vec4 specular = v_specular;\n"
         "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n";
    for (int i = 0; i < kFixedStages; ++i) {
        const StageKey& st = k.stages[i];
        if (st.colorOp == D3DTOP_DISABLE)
            break;
        std::string n = std::to_string(i);
        std::string coord = "v_tex" + std::to_string((int)(st.texCoordIndex & 7));
        if (st.transformFlags) {
            coord = "v_stageTex" + n;
            const int count = st.transformFlags & 7;
            static const char* const kKept[4] = {".x, 0.0, 0.0, 0.0)", ".xy, 0.0, 0.0)", ".xyz, 0.0)", ")"};
            static const char* const kLast[4] = {".x", ".y", ".z", ".w"};
            if (st.transformFlags & 8) // projected: divided by the last transformed component
                coord = "(" + coord + " / " + coord + kLast[count - 1] + ")";
            else // components beyond the count read as 0; those beyond what the texture reads never travel
                coord = "vec4(" + coord + kKept[std::min(count, StageCoordWidth(st)) - 1];
        }
        if (i == 0 && indexed) {
            // One sample of the draw's own texture. Branches would cost every set's sample where the pixel
            // stage runs all paths under masks, as a software renderer does.
            s << "    vec4 tex0 = v_textureSet >= 0 && v_textureSet < " << (int)k.textureSets
              << " ? texture(u_textureSets[v_textureSet], " << coord << ".xy) : vec4(1.0);\n";
        } else if (st.textureKind == 1 && i == 0 && k.textureSets > 1) {
            // The texture of the draw's slot: a triangle's pixels all take the same branch.
            s << "    vec4 tex0;\n    if (v_textureSet == 0) tex0 = texture(u_tex0, " << coord << ".xy);\n";
            for (int set = 1; set < k.textureSets; ++set)
                s << "    else if (v_textureSet == " << set << ") tex0 = texture(u_textureSet" << set << ", "
                  << coord << ".xy);\n";
            s << "    else tex0 = vec4(1.0);\n";
        } else if (st.textureKind == 1)
            s << "    vec4 tex" << n << " = texture(u_tex" << n << ", " << coord << ".xy);\n";
        else if (st.textureKind == 2)
            s << "    vec4 tex" << n << " = texture(u_tex" << n << ", " << coord << ".xyz);\n";
        else
            s << "    vec4 tex" << n << " = vec4(1.0);\n";
        std::string color = Op(i, st.colorOp, st.colorArg0, st.colorArg1, st.colorArg2, ".rgb");
        std::string alpha = st.alphaOp == D3DTOP_DISABLE
                                ? (i == 0 ? std::string("diffuse.a") : std::string("current.a"))
                                : Op(i, st.alphaOp, st.alphaArg0, st.alphaArg1, st.alphaArg2, ".a");
        const char* target = (st.resultArg & D3DTA_SELECTMASK) == D3DTA_TEMP ? "temp" : "current";
        // Each stage's result is saturated. The last one's goes straight out when nothing reads it on the
        // way: a fixed-point target saturates what it is given, before blending too.
        const bool last = i + 1 == kFixedStages || k.stages[i + 1].colorOp == D3DTOP_DISABLE;
        if (last && finalClampByTarget)
            s << "    " << target << " = vec4(" << color << ", " << alpha << ");\n";
        else
            s << "    {\n        vec3 rc = clamp(" << color << ", 0.0, 1.0);\n        float ra = clamp("
              << alpha << ", 0.0, 1.0);\n        " << target << " = vec4(rc, ra);\n    }\n";
    }
    if (k.specular)
        s << "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    if (fogged)
        s << "    current.rgb = mix(u_fogColor.rgb, current.rgb, clamp(v_fog, 0.0, 1.0));\n";
    if (k.alphaFunc != 0 && k.alphaFunc != D3DCMP_ALWAYS) {
        // Direct3D compares the 8-bit alpha with the 8-bit reference.
        s << "    int a8 = int(floor(clamp(current.a, 0.0, 1.0) * 255.0 + 0.5));\n";
        const char* test = "true";
        switch (k.alphaFunc) {
        case D3DCMP_NEVER:
            test = "false";
            break;
        case D3DCMP_LESS:
            test = "a8 < u_alphaRef";
            break;
        case D3DCMP_EQUAL:
            test = "a8 == u_alphaRef";
            break;
        case D3DCMP_LESSEQUAL:
            test = "a8 <= u_alphaRef";
            break;
        case D3DCMP_GREATER:
            test = "a8 > u_alphaRef";
            break;
        case D3DCMP_NOTEQUAL:
            test = "a8 != u_alphaRef";
            break;
        case D3DCMP_GREATEREQUAL:
            test = "a8 >= u_alphaRef";
            break;
        default:
            break;
        }
        s << "    if (!(" << test << ")) discard;\n";
    }
    s << "    o_color = current;\n}\n";
    return s.str();
}

bool IndexesSamplersPerTriangle() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return epoxy_gl_version() >= 40 && renderer != nullptr && std::strstr(renderer, "llvmpipe") != nullptr;
}

bool StageUsesTexture(const StageKey& stage) {
    return UsesTextureArg(stage, false) || UsesTextureArg(stage, true);
}

GLuint CompileProgram(const std::string& vs, const std::string& fs, std::string* log) {
    auto compile = [&](GLenum type, const std::string& source) -> GLuint {
        GLuint shader = glCreateShader(type);
        const char* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char info[2048] = {};
            glGetShaderInfoLog(shader, sizeof info, nullptr, info);
            if (log)
                *log += info;
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    GLuint v = compile(GL_VERTEX_SHADER, vs);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) {
        if (v)
            glDeleteShader(v);
        if (f)
            glDeleteShader(f);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetProgramInfoLog(program, sizeof info, nullptr, info);
        if (log)
            *log += info;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace d3d9gl
