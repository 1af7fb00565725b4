// Test and benchmark hooks: forced device loss, counters, and the plain-OpenGL quads the draw benchmark
// measures the layer against.
#include "platform/d3d9/D3D9Internal.h"
#include "platform/d3d9/d3d9test.h"

namespace d3d9test {

void ForceDeviceLost(IDirect3DDevice9* device, bool lost) {
    if (auto* d = d3d9gl::AsDevice(device))
        d->setForcedLost(lost);
}

void FailNextReset(IDirect3DDevice9* device) {
    if (auto* d = d3d9gl::AsDevice(device))
        d->setFailNextReset(true);
}

unsigned UnsupportedCount() {
    return d3d9gl::UnsupportedCount();
}

uint64_t DrawCount(IDirect3DDevice9* device) {
    auto* d = d3d9gl::AsDevice(device);
    return d ? d->drawCount() : 0;
}

size_t ProgramCount(IDirect3DDevice9* device) {
    auto* d = d3d9gl::AsDevice(device);
    return d ? d->programCount() : 0;
}

uint64_t GLDrawCount(IDirect3DDevice9* device) {
    auto* d = d3d9gl::AsDevice(device);
    return d ? d->glDrawCount() : 0;
}

size_t TexelStagingSize(IDirect3DDevice9* device) {
    auto* d = d3d9gl::AsDevice(device);
    return d ? d->texelStagingSize() : 0;
}

void SetBatching(IDirect3DDevice9* device, bool on) {
    if (auto* d = d3d9gl::AsDevice(device))
        d->setBatching(on);
}

void SetTextureSetsByBranches(IDirect3DDevice9* device, bool on) {
    if (auto* d = d3d9gl::AsDevice(device))
        d->setTextureSetsByBranches(on);
}

void SetFastDeviceLock(IDirect3DDevice9* device, bool on) {
    if (auto* d = d3d9gl::AsDevice(device))
        d->setFastLock(on);
}

void SetFrameSkipping(IDirect3DDevice9* device, bool on) {
    if (auto* d = d3d9gl::AsDevice(device))
        d->setFrameSkipping(on);
}

void SetCopiesDrawn(IDirect3DDevice9* device, bool on) {
    if (auto* d = d3d9gl::AsDevice(device))
        d->setCopiesDrawn(on);
}

uint64_t SkippedFrames(IDirect3DDevice9* device) {
    auto* d = d3d9gl::AsDevice(device);
    return d ? d->skippedFrames() : 0;
}

uint64_t DamagedFrames(IDirect3DDevice9* device) {
    auto* d = d3d9gl::AsDevice(device);
    return d ? d->damagedFrames() : 0;
}

uint64_t GLCopyCount(IDirect3DDevice9* device) {
    auto* d = d3d9gl::AsDevice(device);
    return d ? d->glCopyCount() : 0;
}

RECT LastDamage(IDirect3DDevice9* device) {
    auto* d = d3d9gl::AsDevice(device);
    return d ? d->lastDamage() : RECT{};
}

std::vector<RECT> LastDamageRects(IDirect3DDevice9* device) {
    auto* d = d3d9gl::AsDevice(device);
    return d ? d->lastDamageRects() : std::vector<RECT>{};
}

void SetDamagePassCost(IDirect3DDevice9* device, int64_t pixels) {
    if (auto* d = d3d9gl::AsDevice(device))
        d->setDamagePassCost(pixels);
}

void Finish(IDirect3DDevice9* device) {
    auto* d = d3d9gl::AsDevice(device);
    UINT width = 0, height = 0;
    if (d && d->beginExternalGL(&width, &height)) {
        glFinish();
        d->endExternalGL(false);
    }
}

void WaitForGL(IDirect3DDevice9* device) {
    if (auto* d = d3d9gl::AsDevice(device))
        d->waitForGL();
}

namespace {

const char* const kVertexShader = R"(
layout(location = 0) in vec4 a_position;
layout(location = 2) in vec4 a_color;
layout(location = 4) in vec2 a_tex;
uniform vec2 u_size;
out vec4 v_color;
out vec2 v_tex;
void main() {
    vec2 ndc = vec2((a_position.x + 0.5) / u_size.x * 2.0 - 1.0, 1.0 - (a_position.y + 0.5) / u_size.y * 2.0);
    gl_Position = d3d_to_gl_clip(vec4(ndc, a_position.z, 1.0));
    v_color = a_color;
    v_tex = a_tex;
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec4 v_color;
in vec2 v_tex;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
    vec4 t = texture(u_texture, v_tex);
    o_color = vec4(t.rgb * v_color.rgb, t.a);
}
)";

class RawQuadsGL final : public RawQuads {
  public:
    RawQuadsGL(d3d9gl::Device* device, IDirect3DTexture9* texture) : device_(device), texture_(texture) {
        device_->AddRef();
        texture_->AddRef();
    }
    ~RawQuadsGL() override {
        UINT width = 0, height = 0;
        if (device_->beginExternalGL(&width, &height)) {
            glDeleteProgram(program_);
            glDeleteBuffers(1, &vbo_);
            glDeleteBuffers(1, &ibo_);
            glDeleteVertexArrays(1, &vao_);
            glDeleteSamplers(1, &sampler_);
            device_->endExternalGL(true);
        }
        texture_->Release();
        device_->Release();
    }

    bool init() {
        UINT width = 0, height = 0;
        if (!device_->beginExternalGL(&width, &height))
            return false;
        std::string log;
        program_ = d3d9gl::CompileProgram(std::string("#version 330 core\n") + d3d9gl::kClipSpaceHelperGLSL +
                                              kVertexShader,
                                          kFragmentShader, &log);
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        glGenSamplers(1, &sampler_);
        glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        device_->endExternalGL(true);
        return program_ != 0;
    }

    void Draw(const void* vertices, uint32_t quads) override {
        UINT width = 0, height = 0;
        if (quads == 0 || !device_->beginExternalGL(&width, &height))
            return;
        glBindVertexArray(vao_);
        if (quads > indexedQuads_) {
            std::vector<uint32_t> indices((size_t)quads * 6);
            for (uint32_t q = 0; q < quads; ++q) {
                uint32_t b = q * 4;
                uint32_t* i = &indices[(size_t)q * 6];
                i[0] = b, i[1] = b + 1, i[2] = b + 2, i[3] = b + 2, i[4] = b + 1, i[5] = b + 3;
            }
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * 4), indices.data(),
                         GL_STATIC_DRAW);
            indexedQuads_ = quads;
        }
        const GLsizei stride = 28;
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)quads * 4 * stride, vertices, GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(16));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(20));
        glUseProgram(program_);
        glUniform2f(glGetUniformLocation(program_, "u_size"), (float)width, (float)height);
        glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);
        glActiveTexture(GL_TEXTURE0);
        d3d9gl::AsTextureBase(texture_)->bindForSampling();
        glBindSampler(0, sampler_);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glBlendEquation(GL_FUNC_ADD);
        glDrawElements(GL_TRIANGLES, (GLsizei)quads * 6, GL_UNSIGNED_INT, nullptr);
        device_->endExternalGL(true);
    }

  private:
    d3d9gl::Device* device_;
    IDirect3DTexture9* texture_;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, sampler_ = 0;
    uint32_t indexedQuads_ = 0;
};

} // namespace

std::unique_ptr<RawQuads> RawQuads::Create(IDirect3DDevice9* device, IDirect3DTexture9* texture) {
    auto* d = d3d9gl::AsDevice(device);
    if (d == nullptr || texture == nullptr)
        return nullptr;
    auto raw = std::make_unique<RawQuadsGL>(d, texture);
    if (!raw->init())
        return nullptr;
    return raw;
}

} // namespace d3d9test
