// The GL functions the Direct3D layer and the effects call, bound once to the current context's entry points.
//
// The GL loader (libepoxy) looks a function up at its first call, and asks the context which GL it is while
// it does: that question makes Mesa's GL thread catch up with everything queued so far and carry out the rest
// on the calling thread. Functions first called in the middle of a frame would then run the frame's draws
// (and the software renderer's compiling for them) on the game's thread. Bound together while the device
// starts, when nothing is queued yet, they never ask.
#include "platform/d3d9/D3D9Internal.h"
#include "platform/d3d9/d3d9test.h"

#include <algorithm>
#include <iterator>
#include <string_view>

// Every GL function called under platform/ (a test holds the list to the sources).
#define D3D9_GL_ENTRY_POINTS(X)                                                                              \
    X(glActiveTexture)                                                                                       \
    X(glAttachShader)                                                                                        \
    X(glBindBuffer)                                                                                          \
    X(glBindBufferRange)                                                                                     \
    X(glBindFramebuffer)                                                                                     \
    X(glBindRenderbuffer)                                                                                    \
    X(glBindSampler)                                                                                         \
    X(glBindTexture)                                                                                         \
    X(glBindVertexArray)                                                                                     \
    X(glBlendColor)                                                                                          \
    X(glBlendEquation)                                                                                       \
    X(glBlendEquationSeparate)                                                                               \
    X(glBlendFunc)                                                                                           \
    X(glBlendFuncSeparate)                                                                                   \
    X(glBlitFramebuffer)                                                                                     \
    X(glBufferData)                                                                                          \
    X(glBufferStorage)                                                                                       \
    X(glBufferSubData)                                                                                       \
    X(glClear)                                                                                               \
    X(glClearColor)                                                                                          \
    X(glClearDepth)                                                                                          \
    X(glClearStencil)                                                                                        \
    X(glClientWaitSync)                                                                                      \
    X(glColorMask)                                                                                           \
    X(glCompileShader)                                                                                       \
    X(glCompressedTexImage2D)                                                                                \
    X(glCompressedTexSubImage2D)                                                                             \
    X(glCreateProgram)                                                                                       \
    X(glCreateShader)                                                                                        \
    X(glCullFace)                                                                                            \
    X(glDeleteBuffers)                                                                                       \
    X(glDeleteFramebuffers)                                                                                  \
    X(glDeleteProgram)                                                                                       \
    X(glDeleteRenderbuffers)                                                                                 \
    X(glDeleteSamplers)                                                                                      \
    X(glDeleteShader)                                                                                        \
    X(glDeleteSync)                                                                                          \
    X(glDeleteTextures)                                                                                      \
    X(glDeleteVertexArrays)                                                                                  \
    X(glDepthFunc)                                                                                           \
    X(glDepthMask)                                                                                           \
    X(glDepthRange)                                                                                          \
    X(glDisable)                                                                                             \
    X(glDisableVertexAttribArray)                                                                            \
    X(glDrawArrays)                                                                                          \
    X(glDrawElements)                                                                                        \
    X(glDrawElementsBaseVertex)                                                                              \
    X(glEnable)                                                                                              \
    X(glEnableVertexAttribArray)                                                                             \
    X(glFenceSync)                                                                                           \
    X(glFinish)                                                                                              \
    X(glFlush)                                                                                               \
    X(glFramebufferRenderbuffer)                                                                             \
    X(glFramebufferTexture2D)                                                                                \
    X(glFrontFace)                                                                                           \
    X(glGenBuffers)                                                                                          \
    X(glGenFramebuffers)                                                                                     \
    X(glGenRenderbuffers)                                                                                    \
    X(glGenSamplers)                                                                                         \
    X(glGenTextures)                                                                                         \
    X(glGenVertexArrays)                                                                                     \
    X(glGenerateMipmap)                                                                                      \
    X(glGetActiveUniformBlockiv)                                                                             \
    X(glGetError)                                                                                            \
    X(glGetIntegerv)                                                                                         \
    X(glGetProgramInfoLog)                                                                                   \
    X(glGetProgramiv)                                                                                        \
    X(glGetShaderInfoLog)                                                                                    \
    X(glGetShaderiv)                                                                                         \
    X(glGetString)                                                                                           \
    X(glGetUniformBlockIndex)                                                                                \
    X(glGetUniformLocation)                                                                                  \
    X(glLinkProgram)                                                                                         \
    X(glMapBufferRange)                                                                                      \
    X(glPixelStorei)                                                                                         \
    X(glPolygonOffset)                                                                                       \
    X(glProvokingVertex)                                                                                     \
    X(glReadPixels)                                                                                          \
    X(glRenderbufferStorage)                                                                                 \
    X(glSamplerParameterf)                                                                                   \
    X(glSamplerParameterfv)                                                                                  \
    X(glSamplerParameteri)                                                                                   \
    X(glScissor)                                                                                             \
    X(glShaderSource)                                                                                        \
    X(glStencilFunc)                                                                                         \
    X(glStencilMask)                                                                                         \
    X(glStencilOp)                                                                                           \
    X(glTexImage2D)                                                                                          \
    X(glTexParameteri)                                                                                       \
    X(glTexParameteriv)                                                                                      \
    X(glTexStorage2D)                                                                                        \
    X(glTexSubImage2D)                                                                                       \
    X(glUniform1f)                                                                                           \
    X(glUniform1fv)                                                                                          \
    X(glUniform1i)                                                                                           \
    X(glUniform1iv)                                                                                          \
    X(glUniform2f)                                                                                           \
    X(glUniform3fv)                                                                                          \
    X(glUniform4f)                                                                                           \
    X(glUniform4fv)                                                                                          \
    X(glUniformBlockBinding)                                                                                 \
    X(glUniformMatrix3fv)                                                                                    \
    X(glUniformMatrix4fv)                                                                                    \
    X(glUnmapBuffer)                                                                                         \
    X(glUseProgram)                                                                                          \
    X(glVertexAttribIPointer)                                                                                \
    X(glVertexAttribPointer)                                                                                 \
    X(glViewport)

namespace d3d9gl {

namespace {

#define D3D9_GL_NAME(name) #name,
constexpr std::string_view kEntryPoints[] = {D3D9_GL_ENTRY_POINTS(D3D9_GL_NAME)};
#undef D3D9_GL_NAME

} // namespace

void BindGLEntryPoints(void* (*lookup)(const char* name)) {
    // A name the context does not answer keeps the loader's own look-up.
#define D3D9_GL_BIND(name)                                                                                   \
    if (void* address = lookup(#name))                                                                       \
        name = reinterpret_cast<decltype(name)>(address);
    D3D9_GL_ENTRY_POINTS(D3D9_GL_BIND)
#undef D3D9_GL_BIND
}

} // namespace d3d9gl

bool d3d9test::BindsGLEntryPoint(std::string_view name) {
    return std::find(std::begin(d3d9gl::kEntryPoints), std::end(d3d9gl::kEntryPoints), name) !=
           std::end(d3d9gl::kEntryPoints);
}
