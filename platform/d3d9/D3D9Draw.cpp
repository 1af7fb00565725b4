// Drawing: one flush of the dirty state groups to GL before each Draw*/Clear, the program cache, vertex
// streaming for the UP draws, clears and colour fills, and surface read-back.
#include "platform/d3d9/D3D9Internal.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace d3d9gl {

namespace {

float AsFloat(DWORD value) {
    return std::bit_cast<float>(value);
}

void ColorToFloats(D3DCOLOR c, float out[4]) {
    out[0] = (float)((c >> 16) & 0xFF) / 255.0f;
    out[1] = (float)((c >> 8) & 0xFF) / 255.0f;
    out[2] = (float)(c & 0xFF) / 255.0f;
    out[3] = (float)((c >> 24) & 0xFF) / 255.0f;
}

D3DMATRIX Mul(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// Normals go through the inverse transpose of the upper 3x3 (row-vector convention), row-major out.
void NormalMatrix(const D3DMATRIX& m, float out[9]) {
    float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
    float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (det == 0.0f) {
        float copy[9] = {a, b, c, d, e, f, g, h, i};
        std::memcpy(out, copy, sizeof copy);
        return;
    }
    float inv = 1.0f / det;
    // inverse(M)^T = cofactor matrix / det
    out[0] = (e * i - f * h) * inv;
    out[1] = -(d * i - f * g) * inv;
    out[2] = (d * h - e * g) * inv;
    out[3] = -(b * i - c * h) * inv;
    out[4] = (a * i - c * g) * inv;
    out[5] = -(a * h - b * g) * inv;
    out[6] = (b * f - c * e) * inv;
    out[7] = -(a * f - c * d) * inv;
    out[8] = (a * e - b * d) * inv;
}

GLenum PrimitiveToGL(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST:
        return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_NONE;
    }
}

UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
    switch (type) {
    case D3DPT_POINTLIST:
        return primitives;
    case D3DPT_LINELIST:
        return primitives * 2;
    case D3DPT_LINESTRIP:
        return primitives + 1;
    case D3DPT_TRIANGLELIST:
        return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return primitives + 2;
    default:
        return 0;
    }
}

GLenum MinFilter(DWORD min, DWORD mip) {
    bool linear = min == D3DTEXF_LINEAR || min == D3DTEXF_ANISOTROPIC;
    switch (mip) {
    case D3DTEXF_POINT:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case D3DTEXF_LINEAR:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default:
        return linear ? GL_LINEAR : GL_NEAREST;
    }
}

} // namespace

size_t Device::HashKey::operator()(const ProgramKey& key) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    size_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof key; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

bool Device::currentLayout(VertexLayout* layout) {
    if (decl_) {
        *layout = decl_->layout();
        return true;
    }
    return fvf_ != 0 && LayoutFromFVF(fvf_, layout);
}

void Device::buildKey(const VertexLayout& layout, ProgramKey* key) {
    std::memset(key, 0, sizeof *key);
    const DWORD* rs = state_.render;
    key->rhw = layout.rhw;
    key->hasNormal = (layout.present >> AS_NORMAL) & 1;
    key->hasColor0 = (layout.present >> AS_COLOR0) & 1;
    key->hasColor1 = (layout.present >> AS_COLOR1) & 1;
    key->specular = rs[D3DRS_SPECULARENABLE] != 0;
    activeLights_.clear();
    if (!layout.rhw && rs[D3DRS_LIGHTING]) {
        key->lighting = 1;
        key->colorVertex = rs[D3DRS_COLORVERTEX] != 0;
        key->normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
        key->localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        key->diffuseSource = (uint8_t)rs[D3DRS_DIFFUSEMATERIALSOURCE];
        key->ambientSource = (uint8_t)rs[D3DRS_AMBIENTMATERIALSOURCE];
        key->specularSource = (uint8_t)rs[D3DRS_SPECULARMATERIALSOURCE];
        key->emissiveSource = (uint8_t)rs[D3DRS_EMISSIVEMATERIALSOURCE];
        std::vector<DWORD> enabled;
        for (const auto& entry : lights_)
            if (entry.second.enabled)
                enabled.push_back(entry.first);
        std::sort(enabled.begin(), enabled.end());
        if (enabled.size() > (size_t)kMaxLights)
            enabled.resize(kMaxLights);
        activeLights_ = enabled;
        key->lightCount = (uint8_t)enabled.size();
        for (size_t i = 0; i < enabled.size(); ++i)
            key->lightTypes[i] = (uint8_t)lights_[enabled[i]].light.Type;
    }
    if (rs[D3DRS_FOGENABLE]) {
        key->fogEnable = 1;
        key->fogTable = (uint8_t)rs[D3DRS_FOGTABLEMODE];
        key->fogVertex = (uint8_t)rs[D3DRS_FOGVERTEXMODE];
        key->rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
    }
    if (rs[D3DRS_ALPHATESTENABLE])
        key->alphaFunc = (uint8_t)rs[D3DRS_ALPHAFUNC];
    key->flatShade = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    for (int i = 0; i < kFixedStages; ++i) {
        const DWORD* ts = state_.stage[i];
        StageKey& s = key->stages[i];
        s.colorOp = (uint8_t)ts[D3DTSS_COLOROP];
        if (s.colorOp == D3DTOP_DISABLE)
            break;
        s.colorArg0 = (uint8_t)ts[D3DTSS_COLORARG0];
        s.colorArg1 = (uint8_t)ts[D3DTSS_COLORARG1];
        s.colorArg2 = (uint8_t)ts[D3DTSS_COLORARG2];
        s.alphaOp = (uint8_t)ts[D3DTSS_ALPHAOP];
        s.alphaArg0 = (uint8_t)ts[D3DTSS_ALPHAARG0];
        s.alphaArg1 = (uint8_t)ts[D3DTSS_ALPHAARG1];
        s.alphaArg2 = (uint8_t)ts[D3DTSS_ALPHAARG2];
        s.resultArg = (uint8_t)ts[D3DTSS_RESULTARG];
        s.texCoordIndex = (uint8_t)(ts[D3DTSS_TEXCOORDINDEX] & 7);
        if (ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u)
            LogUnsupportedOnce("D3DTSS_TEXCOORDINDEX generation mode");
        IDirect3DBaseTexture9* texture = textures_[i];
        s.textureKind = texture == nullptr ? 0 : texture->GetType() == D3DRTYPE_CUBETEXTURE ? 2 : 1;
        // An operation that reads a texture on a stage without one passes the current colour on.
        if (s.textureKind == 0) {
            StageKey probe = s;
            probe.alphaOp = D3DTOP_DISABLE;
            if (StageUsesTexture(probe)) {
                s.colorOp = D3DTOP_SELECTARG1;
                s.colorArg1 = D3DTA_CURRENT;
                s.colorArg0 = s.colorArg2 = 0;
            }
            probe = s;
            probe.colorOp = D3DTOP_DISABLE;
            probe.alphaOp = s.alphaOp;
            if (s.alphaOp != D3DTOP_DISABLE) {
                StageKey alphaOnly{};
                alphaOnly.colorOp = s.alphaOp;
                alphaOnly.colorArg0 = s.alphaArg0;
                alphaOnly.colorArg1 = s.alphaArg1;
                alphaOnly.colorArg2 = s.alphaArg2;
                if (StageUsesTexture(alphaOnly)) {
                    s.alphaOp = D3DTOP_SELECTARG1;
                    s.alphaArg1 = D3DTA_CURRENT;
                    s.alphaArg0 = s.alphaArg2 = 0;
                }
            }
        } else if (!StageUsesTexture(s)) {
            s.textureKind = 0;
        }
    }
}

Program* Device::programFor(const ProgramKey& key) {
    auto it = programs_.find(key);
    if (it != programs_.end())
        return it->second.get();
    std::string log;
    std::string vs = GenerateVertexShader(key), fs = GenerateFragmentShader(key);
    GLuint id = CompileProgram(vs, fs, &log);
    if (id == 0) {
        Log("generated program failed: %s", log.c_str());
        return nullptr;
    }
    auto program = std::make_unique<Program>();
    Program& p = *program;
    p.id = id;
    auto loc = [&](const char* name) { return glGetUniformLocation(id, name); };
    p.uWorldView = loc("u_worldView");
    p.uProj = loc("u_proj");
    p.uNormalMatrix = loc("u_normalMatrix");
    p.uViewportRect = loc("u_viewportRect");
    p.uRhwDepth = loc("u_rhwDepth");
    p.uTFactor = loc("u_tfactor");
    p.uConstant = loc("u_constant");
    p.uAlphaRef = loc("u_alphaRef");
    p.uFogColor = loc("u_fogColor");
    p.uFogParams = loc("u_fogParams");
    p.uAmbient = loc("u_ambient");
    p.uMatDiffuse = loc("u_matDiffuse");
    p.uMatAmbient = loc("u_matAmbient");
    p.uMatSpecular = loc("u_matSpecular");
    p.uMatEmissive = loc("u_matEmissive");
    p.uMatPower = loc("u_matPower");
    p.uLightDiffuse = loc("u_lightDiffuse");
    p.uLightSpecular = loc("u_lightSpecular");
    p.uLightAmbient = loc("u_lightAmbient");
    p.uLightPosition = loc("u_lightPosition");
    p.uLightDirection = loc("u_lightDirection");
    p.uLightAtten = loc("u_lightAtten");
    p.uLightSpot = loc("u_lightSpot");
    glUseProgram(id);
    for (int i = 0; i < kFixedStages; ++i) {
        std::string name = "u_tex" + std::to_string(i);
        p.uSampler[i] = loc(name.c_str());
        if (p.uSampler[i] >= 0)
            glUniform1i(p.uSampler[i], i);
    }
    boundProgram_ = id;
    Program* raw = program.get();
    programs_.emplace(key, std::move(program));
    return raw;
}

void Device::uploadUniforms(Program& p) {
    if (p.uniformSerial == uniformSerial_)
        return;
    p.uniformSerial = uniformSerial_;
    D3DMATRIX worldView = Mul(state_.world[0], state_.view);
    glUniformMatrix4fv(p.uWorldView, 1, GL_FALSE, &worldView._11);
    glUniformMatrix4fv(p.uProj, 1, GL_FALSE, &state_.projection._11);
    if (p.uNormalMatrix >= 0) {
        float normal[9];
        NormalMatrix(worldView, normal);
        glUniformMatrix3fv(p.uNormalMatrix, 1, GL_FALSE, normal);
    }
    const D3DVIEWPORT9& vp = state_.viewport;
    glUniform4f(p.uViewportRect, (float)vp.X, (float)vp.Y, (float)vp.Width, (float)vp.Height);
    float n = std::clamp(vp.MinZ, 0.0f, 1.0f), f = std::clamp(vp.MaxZ, 0.0f, 1.0f);
    glUniform2f(p.uRhwDepth, n, f > n ? 1.0f / (f - n) : 0.0f);
    const DWORD* rs = state_.render;
    float color[4];
    ColorToFloats(rs[D3DRS_TEXTUREFACTOR], color);
    glUniform4fv(p.uTFactor, 1, color);
    float constants[kFixedStages * 4];
    for (int i = 0; i < kFixedStages; ++i)
        ColorToFloats(state_.stage[i][D3DTSS_CONSTANT], constants + i * 4);
    glUniform4fv(p.uConstant, kFixedStages, constants);
    glUniform1i(p.uAlphaRef, (GLint)(rs[D3DRS_ALPHAREF] & 0xFF));
    ColorToFloats(rs[D3DRS_FOGCOLOR], color);
    glUniform4fv(p.uFogColor, 1, color);
    glUniform4f(p.uFogParams, AsFloat(rs[D3DRS_FOGSTART]), AsFloat(rs[D3DRS_FOGEND]),
                AsFloat(rs[D3DRS_FOGDENSITY]), 0.0f);
    if (p.uAmbient >= 0) {
        ColorToFloats(rs[D3DRS_AMBIENT], color);
        glUniform4fv(p.uAmbient, 1, color);
        const D3DMATERIAL9& m = state_.material;
        glUniform4fv(p.uMatDiffuse, 1, &m.Diffuse.r);
        glUniform4fv(p.uMatAmbient, 1, &m.Ambient.r);
        glUniform4fv(p.uMatSpecular, 1, &m.Specular.r);
        glUniform4fv(p.uMatEmissive, 1, &m.Emissive.r);
        glUniform1f(p.uMatPower, m.Power);
        float diffuse[32] = {}, specular[32] = {}, ambient[32] = {}, position[32] = {}, direction[32] = {},
              atten[32] = {}, spot[32] = {};
        const D3DMATRIX& v = state_.view;
        for (size_t i = 0; i < activeLights_.size(); ++i) {
            const D3DLIGHT9& l = lights_[activeLights_[i]].light;
            std::memcpy(diffuse + i * 4, &l.Diffuse, 16);
            std::memcpy(specular + i * 4, &l.Specular, 16);
            std::memcpy(ambient + i * 4, &l.Ambient, 16);
            const D3DVECTOR& P = l.Position;
            const D3DVECTOR& D = l.Direction;
            for (int c = 0; c < 3; ++c) {
                position[i * 4 + c] = P.x * v.m[0][c] + P.y * v.m[1][c] + P.z * v.m[2][c] + v.m[3][c];
                direction[i * 4 + c] = D.x * v.m[0][c] + D.y * v.m[1][c] + D.z * v.m[2][c];
            }
            atten[i * 4 + 0] = l.Attenuation0;
            atten[i * 4 + 1] = l.Attenuation1;
            atten[i * 4 + 2] = l.Attenuation2;
            atten[i * 4 + 3] = l.Range;
            spot[i * 4 + 0] = std::cos(l.Theta * 0.5f);
            spot[i * 4 + 1] = std::cos(l.Phi * 0.5f);
            spot[i * 4 + 2] = l.Falloff;
        }
        glUniform4fv(p.uLightDiffuse, kMaxLights, diffuse);
        glUniform4fv(p.uLightSpecular, kMaxLights, specular);
        glUniform4fv(p.uLightAmbient, kMaxLights, ambient);
        glUniform4fv(p.uLightPosition, kMaxLights, position);
        glUniform4fv(p.uLightDirection, kMaxLights, direction);
        glUniform4fv(p.uLightAtten, kMaxLights, atten);
        glUniform4fv(p.uLightSpot, kMaxLights, spot);
    }
}

void Device::setFramebuffer(Surface* color, Surface* depth) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (color != boundColor_) {
        if (color)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, color->glTarget(), color->glObject(),
                                   color->kind() == Surface::Kind::TextureLevel ? (GLint)color->level() : 0);
        else
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        boundColor_ = color;
    }
    if (depth != boundDepth_) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depth ? depth->glObject() : 0);
        boundDepth_ = depth;
    }
    targetWidth_ = color ? color->desc().Width : 0;
    targetHeight_ = color ? color->desc().Height : 0;
    targetNoAlpha_ = color && !color->format().hasAlpha;
}

void Device::bindUtilityTarget(Surface* surface) {
    glBindFramebuffer(GL_FRAMEBUFFER, blitFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, surface->glTarget(), surface->glObject(),
                           surface->kind() == Surface::Kind::TextureLevel ? (GLint)surface->level() : 0);
}

void Device::flushTargets() {
    if (!(dirty_ & DG_TARGETS))
        return;
    dirty_ &= ~DG_TARGETS;
    // Resources released since the last flush may have held the names now attached; re-attach from scratch.
    boundColor_ = boundDepth_ = reinterpret_cast<Surface*>(~uintptr_t(0));
    setFramebuffer(AsSurface(renderTarget_), AsSurface(depthStencil_));
    dirty_ |= DG_COLORMASK;
}

void Device::flushFixedState() {
    const DWORD* rs = state_.render;
    if (dirty_ & DG_BLEND) {
        if (rs[D3DRS_ALPHABLENDENABLE]) {
            glEnable(GL_BLEND);
            auto factors = [](DWORD src, DWORD dst, GLenum* s, GLenum* d) {
                if (src == D3DBLEND_BOTHSRCALPHA) {
                    *s = GL_SRC_ALPHA;
                    *d = GL_ONE_MINUS_SRC_ALPHA;
                } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
                    *s = GL_ONE_MINUS_SRC_ALPHA;
                    *d = GL_SRC_ALPHA;
                } else {
                    *s = BlendFactorToGL(src, nullptr);
                    *d = BlendFactorToGL(dst, nullptr);
                }
            };
            GLenum s, d, sa, da;
            factors(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], &s, &d);
            GLenum op = BlendOpToGL(rs[D3DRS_BLENDOP], nullptr), opAlpha = op;
            if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
                factors(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], &sa, &da);
                opAlpha = BlendOpToGL(rs[D3DRS_BLENDOPALPHA], nullptr);
            } else {
                sa = s;
                da = d;
            }
            glBlendFuncSeparate(s, d, sa, da);
            glBlendEquationSeparate(op, opAlpha);
            float factor[4];
            ColorToFloats(rs[D3DRS_BLENDFACTOR], factor);
            glBlendColor(factor[0], factor[1], factor[2], factor[3]);
        } else {
            glDisable(GL_BLEND);
        }
    }
    if (dirty_ & DG_DEPTH) {
        if (rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(CompareToGL(rs[D3DRS_ZFUNC], nullptr));
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    }
    if (dirty_ & DG_STENCIL) {
        if (rs[D3DRS_STENCILENABLE]) {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(CompareToGL(rs[D3DRS_STENCILFUNC], nullptr), (GLint)rs[D3DRS_STENCILREF],
                          rs[D3DRS_STENCILMASK]);
            glStencilOp(StencilOpToGL(rs[D3DRS_STENCILFAIL], nullptr),
                        StencilOpToGL(rs[D3DRS_STENCILZFAIL], nullptr),
                        StencilOpToGL(rs[D3DRS_STENCILPASS], nullptr));
            glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
        } else {
            glDisable(GL_STENCIL_TEST);
            glStencilMask(0xFFFFFFFFu);
        }
    }
    if (dirty_ & DG_RASTER) {
        // Rows are stored top first, so a triangle Direct3D sees clockwise is counter-clockwise to GL.
        glFrontFace(GL_CCW);
        switch (rs[D3DRS_CULLMODE]) {
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        case D3DCULL_CCW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        default:
            glDisable(GL_CULL_FACE);
            break;
        }
        float bias = AsFloat(rs[D3DRS_DEPTHBIAS]), slope = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
        if (bias != 0.0f || slope != 0.0f) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(slope, bias * 16777215.0f);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }
    if (dirty_ & DG_COLORMASK) {
        DWORD mask = rs[D3DRS_COLORWRITEENABLE];
        glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0 && !targetNoAlpha_);
    }
    if (dirty_ & DG_SCISSOR) {
        if (rs[D3DRS_SCISSORTESTENABLE]) {
            const RECT& r = state_.scissor;
            glEnable(GL_SCISSOR_TEST);
            glScissor(r.left, r.top, std::max(0, (int)(r.right - r.left)),
                      std::max(0, (int)(r.bottom - r.top)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    }
    if (dirty_ & DG_VIEWPORT) {
        const D3DVIEWPORT9& vp = state_.viewport;
        glViewport((GLint)vp.X, (GLint)vp.Y, (GLsizei)vp.Width, (GLsizei)vp.Height);
        glDepthRange(std::clamp(vp.MinZ, 0.0f, 1.0f), std::clamp(vp.MaxZ, 0.0f, 1.0f));
    }
    dirty_ &= ~(DG_BLEND | DG_DEPTH | DG_STENCIL | DG_RASTER | DG_COLORMASK | DG_SCISSOR | DG_VIEWPORT);
}

void Device::flushSamplersAndTextures(const ProgramKey& key) {
    if (dirty_ & DG_SAMPLERS) {
        for (int i = 0; i < kSamplers; ++i) {
            const DWORD* ss = state_.sampler[i];
            GLuint s = samplers_[i];
            glSamplerParameteri(s, GL_TEXTURE_WRAP_S, (GLint)AddressToGL(ss[D3DSAMP_ADDRESSU], nullptr));
            glSamplerParameteri(s, GL_TEXTURE_WRAP_T, (GLint)AddressToGL(ss[D3DSAMP_ADDRESSV], nullptr));
            glSamplerParameteri(s, GL_TEXTURE_WRAP_R, (GLint)AddressToGL(ss[D3DSAMP_ADDRESSW], nullptr));
            float border[4];
            ColorToFloats(ss[D3DSAMP_BORDERCOLOR], border);
            glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
            DWORD mag = ss[D3DSAMP_MAGFILTER];
            glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER,
                                mag == D3DTEXF_LINEAR || mag == D3DTEXF_ANISOTROPIC ? GL_LINEAR : GL_NEAREST);
            glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER,
                                (GLint)MinFilter(ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MIPFILTER]));
            glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, AsFloat(ss[D3DSAMP_MIPMAPLODBIAS]));
            glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, (float)ss[D3DSAMP_MAXMIPLEVEL]);
            if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
                bool aniso = ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC;
                glSamplerParameterf(s, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY */,
                                    aniso ? (float)std::clamp<DWORD>(ss[D3DSAMP_MAXANISOTROPY], 1, 16)
                                          : 1.0f);
            }
        }
        dirty_ &= ~DG_SAMPLERS;
    }
    for (int i = 0; i < kFixedStages; ++i) {
        if (key.stages[i].textureKind == 0)
            continue;
        TextureBase* texture = AsTextureBase(textures_[i]);
        glActiveTexture(GL_TEXTURE0 + i);
        texture->bindForSampling();
        glBindSampler(i, samplers_[i]);
    }
    glActiveTexture(GL_TEXTURE0);
    dirty_ &= ~DG_TEXTURES;
}

bool Device::flush(const VertexLayout& layout) {
    flushTargets();
    flushFixedState();
    if (override_) {
        if (boundProgram_ != override_->program) {
            glUseProgram(override_->program);
            boundProgram_ = override_->program;
        }
        currentProgram_ = nullptr;
        if (override_->apply)
            override_->apply(override_->user, override_->program);
        return true;
    }
    if ((dirty_ & DG_PROGRAM) || keyProgram_ == nullptr) {
        boundVertexBuffer_ = 0;
        buildKey(layout, &key_);
        keyProgram_ = programFor(key_);
    }
    Program* program = keyProgram_;
    if (program == nullptr)
        return false;
    if (boundProgram_ != program->id) {
        glUseProgram(program->id);
        boundProgram_ = program->id;
    }
    currentProgram_ = program;
    uploadUniforms(*program);
    flushSamplersAndTextures(key_);
    dirty_ &= ~DG_PROGRAM;
    return true;
}

void Device::bindVertexLayout(const VertexLayout& layout, GLuint buffer, size_t baseOffset, UINT stride) {
    if (buffer == boundVertexBuffer_ && baseOffset == boundVertexBase_ && stride == boundStride_ &&
        std::memcmp(&layout, &boundLayout_, sizeof layout) == 0)
        return;
    boundLayout_ = layout;
    boundVertexBuffer_ = buffer;
    boundVertexBase_ = baseOffset;
    boundStride_ = stride;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (int slot = 0; slot < AS_COUNT; ++slot) {
        if (!((layout.present >> slot) & 1)) {
            glDisableVertexAttribArray((GLuint)slot);
            continue;
        }
        const void* pointer = reinterpret_cast<const void*>(baseOffset + layout.offset[slot]);
        GLint size = 4;
        GLenum type = GL_FLOAT;
        GLboolean normalized = GL_FALSE;
        switch (layout.type[slot]) {
        case D3DDECLTYPE_FLOAT1:
            size = 1;
            break;
        case D3DDECLTYPE_FLOAT2:
            size = 2;
            break;
        case D3DDECLTYPE_FLOAT3:
            size = 3;
            break;
        case D3DDECLTYPE_FLOAT4:
            size = 4;
            break;
        case D3DDECLTYPE_D3DCOLOR:
            size = GL_BGRA;
            type = GL_UNSIGNED_BYTE;
            normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_UBYTE4:
            type = GL_UNSIGNED_BYTE;
            break;
        case D3DDECLTYPE_UBYTE4N:
            type = GL_UNSIGNED_BYTE;
            normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_SHORT2:
            size = 2;
            type = GL_SHORT;
            break;
        case D3DDECLTYPE_SHORT4:
            type = GL_SHORT;
            break;
        case D3DDECLTYPE_SHORT2N:
            size = 2;
            type = GL_SHORT;
            normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_SHORT4N:
            type = GL_SHORT;
            normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_USHORT2N:
            size = 2;
            type = GL_UNSIGNED_SHORT;
            normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_USHORT4N:
            type = GL_UNSIGNED_SHORT;
            normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_FLOAT16_2:
            size = 2;
            type = GL_HALF_FLOAT;
            break;
        case D3DDECLTYPE_FLOAT16_4:
            type = GL_HALF_FLOAT;
            break;
        default:
            LogUnsupportedOnce("D3DDECLTYPE " + std::to_string(layout.type[slot]));
            glDisableVertexAttribArray((GLuint)slot);
            continue;
        }
        glEnableVertexAttribArray((GLuint)slot);
        glVertexAttribPointer((GLuint)slot, size, type, normalized, (GLsizei)stride, pointer);
    }
}

size_t Device::streamUpload(GLuint buffer, size_t* head, size_t* capacity, GLenum target, const void* data,
                            size_t size, size_t alignment) {
    glBindBuffer(target, buffer);
    *head = (*head + alignment - 1) / alignment * alignment;
    if (size > *capacity) {
        *capacity = std::max(size * 2, *capacity * 2);
        glBufferData(target, (GLsizeiptr)*capacity, nullptr, GL_STREAM_DRAW);
        *head = 0;
    } else if (*head + size > *capacity) {
        glBufferData(target, (GLsizeiptr)*capacity, nullptr, GL_STREAM_DRAW); // orphan the old storage
        *head = 0;
    }
    size_t offset = *head;
    void* mapped =
        glMapBufferRange(target, (GLintptr)offset, (GLsizeiptr)size,
                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (mapped) {
        std::memcpy(mapped, data, size);
        glUnmapBuffer(target);
    } else {
        glBufferSubData(target, (GLintptr)offset, (GLsizeiptr)size, data);
    }
    *head = offset + size;
    return offset;
}

HRESULT Device::drawCommon(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride,
                           VertexBuffer* vb, UINT vbOffset, const void* indices, D3DFORMAT indexFormat,
                           IndexBuffer* ib, UINT indexOffsetBytes, INT baseVertex, UINT vertexCount) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    GLenum mode = PrimitiveToGL(type);
    if (mode == GL_NONE || stride == 0)
        return D3DERR_INVALIDCALL;
    if (count == 0)
        return D3D_OK;
    VertexLayout layout;
    if (!currentLayout(&layout) || stride < layout.size)
        return D3DERR_INVALIDCALL;
    if (!makeCurrent())
        return D3DERR_DEVICELOST;
    collectGarbage();
    if (!flush(layout))
        return D3DERR_INVALIDCALL;
    UINT elements = VertexCount(type, count);
    bool indexed = indices != nullptr || ib != nullptr;
    GLenum indexType = indexFormat == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    // UP vertices land in the ring on a multiple of their stride, so the attribute pointers stay put and the
    // draw starts at a first vertex instead.
    GLint first = 0;
    if (vertices) {
        size_t bytes = (size_t)vertexCount * stride;
        size_t offset = streamUpload(streamVbo_, &streamVboHead_, &streamVboSize_, GL_ARRAY_BUFFER, vertices,
                                     bytes, stride);
        // llvmpipe re-derives its vertex fetch after a program change; restarting the pointers there keeps
        // `first` small, which it handles much faster.
        if (boundVertexBuffer_ == streamVbo_ && boundStride_ == stride && offset >= boundVertexBase_ &&
            std::memcmp(&layout, &boundLayout_, sizeof layout) == 0) {
            first = (GLint)((offset - boundVertexBase_) / stride);
        } else {
            bindVertexLayout(layout, streamVbo_, offset, stride);
        }
    } else {
        GLuint buffer = vb->data().bind(GL_ARRAY_BUFFER);
        bindVertexLayout(layout, buffer, vbOffset, stride);
    }
    if (!indexed) {
        glDrawArrays(mode, first, (GLsizei)elements);
    } else if (indices) {
        size_t offset = streamUpload(streamIbo_, &streamIboHead_, &streamIboSize_, GL_ELEMENT_ARRAY_BUFFER,
                                     indices, (size_t)elements * indexSize, indexSize);
        glDrawElementsBaseVertex(mode, (GLsizei)elements, indexType, reinterpret_cast<const void*>(offset),
                                 first);
    } else {
        ib->data().bind(GL_ELEMENT_ARRAY_BUFFER);
        glDrawElementsBaseVertex(mode, (GLsizei)elements, indexType,
                                 reinterpret_cast<const void*>((size_t)indexOffsetBytes), baseVertex);
    }
    ++drawCount_;
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
    if (data == nullptr)
        return D3DERR_INVALIDCALL;
    // The UP draw unbinds stream 0, as Direct3D does.
    if (stream0_) {
        stream0_->Release();
        stream0_ = nullptr;
        stream0Offset_ = stream0Stride_ = 0;
    }
    return drawCommon(type, count, data, stride, nullptr, 0, nullptr, D3DFMT_INDEX16, nullptr, 0, 0,
                      VertexCount(type, count));
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                       const void* indices, D3DFORMAT indexFormat, const void* data,
                                       UINT stride) {
    if (data == nullptr || indices == nullptr ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    if (stream0_) {
        stream0_->Release();
        stream0_ = nullptr;
        stream0Offset_ = stream0Stride_ = 0;
    }
    if (indices_) {
        indices_->Release();
        indices_ = nullptr;
    }
    return drawCommon(type, count, data, stride, nullptr, 0, indices, indexFormat, nullptr, 0, 0,
                      minIndex + numVertices);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) {
    if (stream0_ == nullptr)
        return D3DERR_INVALIDCALL;
    UINT stride = stream0Stride_;
    size_t end = (size_t)stream0Offset_ + ((size_t)startVertex + VertexCount(type, count)) * stride;
    if (end > stream0_->data().bytes().size())
        return D3DERR_INVALIDCALL;
    return drawCommon(type, count, nullptr, stride, stream0_, stream0Offset_ + startVertex * stride, nullptr,
                      D3DFMT_INDEX16, nullptr, 0, 0, 0);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT, UINT startIndex,
                                     UINT count) {
    if (stream0_ == nullptr || indices_ == nullptr)
        return D3DERR_INVALIDCALL;
    UINT indexSize = indices_->format() == D3DFMT_INDEX32 ? 4 : 2;
    if (((size_t)startIndex + VertexCount(type, count)) * indexSize > indices_->data().bytes().size())
        return D3DERR_INVALIDCALL;
    return drawCommon(type, count, nullptr, stream0Stride_, stream0_, stream0Offset_, nullptr,
                      indices_->format(), indices_, startIndex * indexSize, baseVertex, 0);
}

// ---- Clear, fill and read-back
// --------------------------------------------------------------------------------

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if ((count != 0) != (rects != nullptr) && rects == nullptr)
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && depthStencil_ == nullptr)
        return D3DERR_INVALIDCALL;
    if (flags == 0)
        return D3D_OK;
    if (!makeCurrent())
        return D3DERR_DEVICELOST;
    collectGarbage();
    flushTargets();
    GLbitfield mask = 0;
    float c[4];
    ColorToFloats(color, c);
    if (flags & D3DCLEAR_TARGET) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(c[0], c[1], c[2], targetNoAlpha_ ? 1.0f : c[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glStencilMask(0xFFFFFFFFu);
        glClearStencil((GLint)stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Clears cover the viewport, cut by the rectangles and, when the test is on, the scissor rectangle.
    const D3DVIEWPORT9& vp = state_.viewport;
    RECT area{(LONG)vp.X, (LONG)vp.Y, (LONG)(vp.X + vp.Width), (LONG)(vp.Y + vp.Height)};
    if (state_.render[D3DRS_SCISSORTESTENABLE]) {
        const RECT& s = state_.scissor;
        area = {std::max(area.left, s.left), std::max(area.top, s.top), std::min(area.right, s.right),
                std::min(area.bottom, s.bottom)};
    }
    glEnable(GL_SCISSOR_TEST);
    auto clearRect = [&](RECT r) {
        r = {std::max(r.left, area.left), std::max(r.top, area.top), std::min(r.right, area.right),
             std::min(r.bottom, area.bottom)};
        if (r.right <= r.left || r.bottom <= r.top)
            return;
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        glClear(mask);
    };
    if (count == 0)
        clearRect(area);
    for (DWORD i = 0; i < count; ++i)
        clearRect(RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
    dirty_ |= DG_SCISSOR | DG_COLORMASK | DG_DEPTH | DG_STENCIL;
    return D3D_OK;
}

namespace {

bool PackColor(const FormatInfo& f, D3DCOLOR c, uint8_t out[16], UINT* bytes) {
    UINT a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    uint32_t v = 0;
    switch (f.format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        v = c;
        *bytes = 4;
        break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        v = a << 24 | b << 16 | g << 8 | r;
        *bytes = 4;
        break;
    case D3DFMT_R5G6B5:
        v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
        *bytes = 2;
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        v = (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        *bytes = 2;
        break;
    case D3DFMT_A4R4G4B4:
        v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
        *bytes = 2;
        break;
    case D3DFMT_A8:
        v = a;
        *bytes = 1;
        break;
    case D3DFMT_L8:
        v = r;
        *bytes = 1;
        break;
    case D3DFMT_A8L8:
        v = a << 8 | r;
        *bytes = 2;
        break;
    default:
        return false;
    }
    for (UINT i = 0; i < *bytes; ++i)
        out[i] = (uint8_t)(v >> (8 * i));
    return true;
}

} // namespace

void Device::fillRect(Surface* surface, const RECT& r, D3DCOLOR color) {
    bindUtilityTarget(surface);
    float c[4];
    ColorToFloats(color, c);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(c[0], c[1], c[2], surface->format().hasAlpha ? c[3] : 1.0f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    dirty_ |= DG_SCISSOR | DG_COLORMASK;
}

HRESULT Device::ColorFill(IDirect3DSurface9* target, const RECT* rect, D3DCOLOR color) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (target == nullptr)
        return D3DERR_INVALIDCALL;
    Surface* s = AsSurface(target);
    if (s->desc().Pool != D3DPOOL_DEFAULT || s->kind() == Surface::Kind::DepthStencil)
        return D3DERR_INVALIDCALL;
    RECT r = rect ? *rect : RECT{0, 0, (LONG)s->desc().Width, (LONG)s->desc().Height};
    if (r.left < 0 || r.top < 0 || r.right > (LONG)s->desc().Width || r.bottom > (LONG)s->desc().Height ||
        r.left >= r.right || r.top >= r.bottom)
        return D3DERR_INVALIDCALL;
    if (s->onGpu()) {
        if (!makeCurrent())
            return D3DERR_DEVICELOST;
        fillRect(s, r, color);
        return D3D_OK;
    }
    uint8_t packed[16];
    UINT bytes = 0;
    if (!PackColor(s->format(), color, packed, &bytes))
        return D3DERR_INVALIDCALL;
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint8_t* row = s->pixels().data() + (size_t)y * s->pitch() + (size_t)r.left * bytes;
        for (LONG x = r.left; x < r.right; ++x, row += bytes)
            std::memcpy(row, packed, bytes);
    }
    if (s->container())
        s->container()->markDirty(s->face(), s->level());
    return D3D_OK;
}

bool Device::readSurface(Surface* surface, const RECT& r, uint8_t* out, UINT outPitch) {
    if (!makeCurrent())
        return false;
    const FormatInfo& f = surface->format();
    if (f.compressed || surface->kind() == Surface::Kind::DepthStencil)
        return false;
    bindUtilityTarget(surface);
    UINT bpp = f.bitsPerPixel / 8;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, (GLint)(outPitch / bpp));
    // Rows are stored top first, so GL's row order is already Direct3D's.
    glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, f.glFormat, f.glType, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return glGetError() == GL_NO_ERROR;
}

bool Device::writeSurface(Surface* surface, const RECT& r, const uint8_t* in, UINT inPitch) {
    if (!makeCurrent())
        return false;
    const FormatInfo& f = surface->format();
    if (f.compressed || surface->kind() == Surface::Kind::DepthStencil)
        return false;
    UINT bpp = f.bitsPerPixel / 8;
    GLuint texture = surface->glObject();
    GLenum target = surface->glTarget();
    glBindTexture(target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, (GLint)(inPitch / bpp));
    glTexSubImage2D(target, surface->kind() == Surface::Kind::TextureLevel ? (GLint)surface->level() : 0,
                    r.left, r.top, r.right - r.left, r.bottom - r.top, f.glFormat, f.glType, in);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    dirty_ |= DG_TEXTURES;
    return true;
}

} // namespace d3d9gl
