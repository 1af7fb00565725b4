// The flush of the dirty state groups to GL before a draw goes out: targets, fixed-function state, samplers
// and textures, the generated program (cached by key) and its uniforms, and the vertex layout.
#include "platform/d3d9/D3D9Internal.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace d3d9gl {

namespace {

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
    // Every UP draw asks for it; the layout of the last FVF is kept.
    if (fvf_ != fvfLayoutOf_) {
        fvfLayoutOf_ = fvf_;
        fvfLayoutValid_ = fvf_ != 0 && LayoutFromFVF(fvf_, &fvfLayout_);
    }
    *layout = fvfLayout_;
    return fvfLayoutValid_;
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
    key->floatTarget = renderTarget_ && IsFloatTarget(AsSurface(renderTarget_)->desc().Format);
    key->indexedTextureSets = indexedTextureSets_ && !textureSetsByBranches_;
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
        const DWORD transform = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
        const DWORD count = transform & 0xFF;
        if (s.textureKind != 0 && count >= D3DTTFF_COUNT1 && count <= D3DTTFF_COUNT4) {
            s.transformFlags = (uint8_t)(count | ((transform & D3DTTFF_PROJECTED) ? 8 : 0));
            s.transformInputSize = 2;
            const int slot = AS_TEXCOORD0 + s.texCoordIndex;
            if ((layout.present >> slot) & 1) {
                switch (layout.type[slot]) {
                case D3DDECLTYPE_FLOAT1:
                    s.transformInputSize = 1;
                    break;
                case D3DDECLTYPE_FLOAT3:
                    s.transformInputSize = 3;
                    break;
                case D3DDECLTYPE_FLOAT4:
                    s.transformInputSize = 4;
                    break;
                default:
                    break;
                }
            }
        }
    }
    const DWORD clip = rs[D3DRS_CLIPPLANEENABLE];
    if (clip & ~DWORD(D3DCLIPPLANE0))
        LogUnsupportedOnce("D3DRS_CLIPPLANEENABLE planes 1 to 5");
    // User clip planes are world-space planes of the transformed pipeline.
    if (!layout.rhw)
        key->clipPlanes = (uint8_t)(clip & D3DCLIPPLANE0);
}

void Device::setTextureSetsByBranches(bool on) {
    Guard guard(this);
    submitBatch();
    textureSetsByBranches_ = on;
    dirty_ |= DG_PROGRAM;
    touchState(SG_BINDINGS);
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
    p.uWorld = loc("u_world");
    p.uClipPlane0 = loc("u_clipPlane0");
    p.uTexMatrix = loc("u_texMatrix");
    if (key.drawSlots) {
        p.slotLayout = DrawSlotLayoutOf(key);
        const GLuint block = glGetUniformBlockIndex(id, "DrawSlots");
        if (block != GL_INVALID_INDEX) {
            glUniformBlockBinding(id, block, kDrawSlotBlockBinding);
            glGetActiveUniformBlockiv(id, block, GL_UNIFORM_BLOCK_DATA_SIZE, &p.slotBlockSize);
        }
    }
    glUseProgram(id);
    for (int i = 0; i < kFixedStages; ++i) {
        std::string name = "u_tex" + std::to_string(i);
        p.uSampler[i] = loc(name.c_str());
        if (p.uSampler[i] >= 0)
            glUniform1i(p.uSampler[i], i);
    }
    if (key.indexedTextureSets && key.textureSets > 1) {
        GLint units[kTextureSets] = {0};
        for (int set = 1; set < key.textureSets; ++set)
            units[set] = kTextureSetUnit + set - 1;
        glUniform1iv(loc("u_textureSets"), key.textureSets, units);
    } else {
        for (int set = 1; set < key.textureSets; ++set) {
            std::string name = "u_textureSet" + std::to_string(set);
            glUniform1i(loc(name.c_str()), kTextureSetUnit + set - 1);
        }
    }
    boundProgram_ = id;
    Program* raw = program.get();
    programs_.emplace(key, std::move(program));
    return raw;
}

void Device::uploadUniforms(Program& p) {
    if (p.uniformSerial == uniformSerial_)
        return;
    // Only the first world matrix changed since the program's last upload (a model drawn after another):
    // the rest it holds is still what the device's state gives.
    const bool worldOnly =
        p.uniformSerial != ~0ull && uniformSerial_ - p.uniformSerial == worldSerial_ - p.worldSerial;
    p.uniformSerial = uniformSerial_;
    p.worldSerial = worldSerial_;
    const D3DMATRIX& worldView = currentWorldView();
    glUniformMatrix4fv(p.uWorldView, 1, GL_FALSE, &worldView._11);
    if (p.uNormalMatrix >= 0) {
        float normal[9];
        NormalMatrix(worldView, normal);
        glUniformMatrix3fv(p.uNormalMatrix, 1, GL_FALSE, normal);
    }
    if (p.uWorld >= 0)
        glUniformMatrix4fv(p.uWorld, 1, GL_FALSE, &state_.world[0]._11);
    if (worldOnly)
        return;
    glUniformMatrix4fv(p.uProj, 1, GL_FALSE, &state_.projection._11);
    if (p.uClipPlane0 >= 0)
        glUniform4fv(p.uClipPlane0, 1, state_.clipPlanes[0]);
    if (p.uTexMatrix >= 0)
        glUniformMatrix4fv(p.uTexMatrix, kFixedStages, GL_FALSE, &state_.texture[0]._11);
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

void Device::uploadSlotMatrices(Program& p) {
    // The slots go to GL as one piece of the slot ring, written in place where the ring stays mapped: one
    // copy and one binding a batch, however many slots and matrices it has.
    const DrawSlotLayout& layout = p.slotLayout;
    if (p.slotBlockSize <= 0)
        return;
    const size_t n = batch_.slots.size(), stride = (size_t)layout.stride;
    // Only the slots the batch fills take room in the ring; the range bound is the block's whole size (as GL
    // asks), which must lie inside the buffer, while the slots past the batch's are never read.
    const size_t alignment = (size_t)uniformAlignment_, whole = (size_t)p.slotBlockSize;
    size_t offset = streamReserve(slotRing_, n * stride, alignment);
    if (offset + whole > slotRing_.size)
        offset = streamReserve(slotRing_, whole, alignment);
    uint8_t* block = slotRing_.mapped ? slotRing_.mapped + offset : nullptr;
    if (block == nullptr) {
        slotUniforms_.block.resize(n * stride);
        block = slotUniforms_.block.data();
    }
    for (size_t i = 0; i < n; ++i) {
        const DrawMatrices& slot = batch_.slots[i];
        uint8_t* out = block + i * stride;
        if (layout.worldView >= 0)
            std::memcpy(out + layout.worldView, &slot.worldView, sizeof slot.worldView);
        if (layout.normalMatrix >= 0) {
            // std140 keeps each of a mat3's columns in four floats.
            float normal[9];
            NormalMatrix(slot.worldView, normal);
            for (int column = 0; column < 3; ++column)
                std::memcpy(out + layout.normalMatrix + column * 16, normal + column * 3, 3 * sizeof(float));
        }
        if (layout.world >= 0)
            std::memcpy(out + layout.world, &slot.world, sizeof slot.world);
        if (layout.texMatrix >= 0)
            std::memcpy(out + layout.texMatrix, slot.texture, sizeof slot.texture);
        if (layout.textureSet >= 0) {
            const GLint set = slot.textureSet;
            std::memcpy(out + layout.textureSet, &set, sizeof set);
        }
        if (layout.pretransformed >= 0) {
            const GLint pretransformed = slot.pretransformed ? 1 : 0;
            std::memcpy(out + layout.pretransformed, &pretransformed, sizeof pretransformed);
        }
    }
    if (block == slotUniforms_.block.data())
        glBufferSubData(slotRing_.target, (GLintptr)offset, (GLsizeiptr)(n * stride), block);
    glBindBufferRange(GL_UNIFORM_BUFFER, kDrawSlotBlockBinding, slotRing_.buffer, (GLintptr)offset,
                      (GLsizeiptr)whole);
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
    const GLuint name = surface->glObject(); // may bind a framebuffer of its own to clear new storage
    glBindFramebuffer(GL_FRAMEBUFFER, blitFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, surface->glTarget(), name,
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

void Device::noteDepthStencilWrites() {
    // GL writes depth only with the depth test on, and stencil only with the stencil test on.
    const DWORD* rs = state_.render;
    if (rs[D3DRS_ZENABLE] != D3DZB_FALSE && rs[D3DRS_ZWRITEENABLE])
        knownDepthStencil_.depth = false;
    if (rs[D3DRS_STENCILENABLE])
        knownDepthStencil_.stencil = false;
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
        if (rs[D3DRS_DITHERENABLE])
            glEnable(GL_DITHER);
        else
            glDisable(GL_DITHER);
        if (rs[D3DRS_MULTISAMPLEANTIALIAS])
            glEnable(GL_MULTISAMPLE);
        else
            glDisable(GL_MULTISAMPLE);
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
        if (rs[D3DRS_SCISSORTESTENABLE] || damageActive_) {
            RECT r = rs[D3DRS_SCISSORTESTENABLE] ? state_.scissor : damage_;
            // A frame drawn again only where it changed keeps the rest of the picture.
            if (damageActive_)
                r = {std::max(r.left, damage_.left), std::max(r.top, damage_.top),
                     std::min(r.right, damage_.right), std::min(r.bottom, damage_.bottom)};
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

void Device::flushSamplerStates() {
    if (samplerDirty_ == 0)
        return;
    for (int i = 0; i < kSamplers; ++i)
        if ((samplerDirty_ >> i) & 1)
            applySamplerStates(samplers_[i], state_.sampler[i]);
    samplerDirty_ = 0;
}

void Device::applySamplerStates(GLuint s, const DWORD* ss) {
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
    if (anisotropy_) {
        bool aniso = ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC;
        glSamplerParameterf(s, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY */,
                            aniso ? (float)std::clamp<DWORD>(ss[D3DSAMP_MAXANISOTROPY], 1, 16) : 1.0f);
    }
}

void Device::bindSamplingTexture(int unit, TextureBase* texture) {
    if (recording())
        goLive();
    GLuint name = texture ? texture->glTexture() : 0;
    if (name == boundTextures_[unit] && !(texture && texture->contentDirty()))
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    if (texture)
        texture->bindForSampling();
    else
        glBindTexture(GL_TEXTURE_2D, 0);
    boundTextures_[unit] = name;
    glActiveTexture(GL_TEXTURE0 + kUtilityUnit);
}

void Device::forgetGLBindings() {
    std::fill(std::begin(boundTextures_), std::end(boundTextures_), 0u);
    for (int i = 0; i < kSamplers; ++i)
        glBindSampler((GLuint)i, samplers_[i]);
    glActiveTexture(GL_TEXTURE0 + kUtilityUnit);
    glBindVertexArray(vao_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    boundProgram_ = 0;
    boundVertexBuffer_ = 0;
    currentProgram_ = nullptr;
    clipDistanceEnabled_ = -1;
    dirty_ = DG_ALL;
    samplerDirty_ = (1u << kSamplers) - 1;
    ++uniformSerial_;
}

void Device::enableClipDistance(bool on) {
    if (clipDistanceEnabled_ == (on ? 1 : 0))
        return;
    if (on)
        glEnable(GL_CLIP_DISTANCE0);
    else
        glDisable(GL_CLIP_DISTANCE0);
    clipDistanceEnabled_ = on ? 1 : 0;
}

bool Device::flush(const VertexLayout& layout) {
    if (texturesChanged_ || vertexFormatChanged_) {
        dirty_ |= (texturesChanged_ ? DG_TEXTURES : 0u) | DG_PROGRAM;
        texturesChanged_ = vertexFormatChanged_ = false;
    }
    flushTargets();
    flushFixedState();
    flushSamplerStates();
    noteDepthStencilWrites();
    if (override_) {
        // Effects bind their own textures (through bindSamplingTexture) and program; the samplers keep the
        // device's states.
        if (boundProgram_ != override_->program) {
            glUseProgram(override_->program);
            boundProgram_ = override_->program;
        }
        currentProgram_ = nullptr;
        enableClipDistance(false);
        if (override_->apply)
            override_->apply(override_->user, override_->program);
        dirty_ &= ~(DG_PROGRAM | DG_UNIFORMS | DG_SAMPLERS | DG_TEXTURES);
        if (dirty_ & (DG_SCISSOR | DG_COLORMASK)) // a render target sampled for the first time was cleared
            flushFixedState();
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
    enableClipDistance(key_.clipPlanes != 0);
    uploadUniforms(*program);
    for (int i = 0; i < kFixedStages; ++i)
        if (key_.stages[i].textureKind != 0)
            bindSamplingTexture(i, AsTextureBase(textures_[i]));
    dirty_ &= ~(DG_PROGRAM | DG_UNIFORMS | DG_SAMPLERS | DG_TEXTURES);
    if (dirty_ & (DG_SCISSOR | DG_COLORMASK)) // a render target sampled for the first time was cleared
        flushFixedState();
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
        const DeclTypeRow* type = DeclTypeRowOf(layout.type[slot]);
        if (!((layout.present >> slot) & 1) || type == nullptr || !type->supported) {
            if ((layout.present >> slot) & 1)
                LogUnsupportedOnce(std::string("D3DDECLTYPE_") + (type ? type->name : "?"));
            glDisableVertexAttribArray((GLuint)slot);
            continue;
        }
        glEnableVertexAttribArray((GLuint)slot);
        glVertexAttribPointer((GLuint)slot, type->components, type->glType, type->normalized, (GLsizei)stride,
                              reinterpret_cast<const void*>(baseOffset + layout.offset[slot]));
    }
}

} // namespace d3d9gl
