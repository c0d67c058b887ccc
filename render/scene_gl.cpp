// The GL side of the scene renderer: one vertex buffer per look, one instance buffer refilled per batch,
// a lit and fogged shader with an optional shadow map, and a depth-only pass for that map.
#include "render/scene_renderer.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <cstddef>

namespace render {

namespace {

// The attribute locations are a contract with Gl::upload: 0 to 2 come from Vertex, 3 to 6 are the
// four columns of the instance's matrix and 7 is its tint. The normal goes through the inverse
// transpose because fitted boxes are often stretched unevenly, and the plain model matrix would
// tilt normals off their faces.
constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec3 color;
layout(location = 3) in mat4 model;
layout(location = 7) in vec4 tint;
uniform mat4 viewProjection;
uniform mat4 lightViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLight;
void main() {
    vec4 world = model * vec4(position, 1.0);
    vWorld = world.xyz;
    vNormal = normalize(mat3(transpose(inverse(model))) * normal);
    vColor = vec4(color, 1.0) * tint;
    vLight = lightViewProjection * world;
    gl_Position = viewProjection * world;
}
)";

// Lights with 0.5 ambient, up to 0.55 diffuse and a small term for faces that look up, then fades
// to the background by distance: with fog from 45 to 170, a point 107.5 away is half fog. Shadow
// takes four taps around the point; two of four blocked give mix(0.45, 1.0, 0.5) = 0.725, which
// dims the diffuse part alone. The depth bias grows from 0.0008 face-on to 0.0025 at a grazing
// angle, to keep surfaces from shadowing themselves. Points outside the map count as lit.
constexpr const char* kFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vLight;
uniform vec3 lightDirection;
uniform vec3 eye;
uniform vec3 fogColor;
uniform vec2 fogRange;     // start, end; end <= start: no fog
uniform int shadowMode;    // 0 none, 1 blobs (drawn as geometry), 2 map
uniform sampler2D shadowMap;
uniform float lit;         // 0 for unlit parts (shadows, effects glow)
out vec4 fragColor;
float shadowAt(vec3 n) {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    float bias = max(0.0025 * (1.0 - dot(n, -lightDirection)), 0.0008);
    vec2 texel = 1.0 / vec2(textureSize(shadowMap, 0));
    float sum = 0.0;
    for (int x = -1; x <= 1; x += 2)
        for (int y = -1; y <= 1; y += 2)
            sum += p.z - bias > texture(shadowMap, p.xy + vec2(x, y) * texel * 0.75).r ? 0.0 : 1.0;
    return mix(0.45, 1.0, sum / 4.0);
}
void main() {
    vec3 n = normalize(vNormal);
    // Looks are closed shapes with either winding: light the side that faces the eye.
    if (dot(n, eye - vWorld) < 0.0) n = -n;
    float diffuse = max(dot(n, -lightDirection), 0.0);
    float shade = shadowMode == 2 ? shadowAt(n) : 1.0;
    vec3 c = vColor.rgb * mix(1.0, 0.5 + 0.55 * diffuse * shade + 0.06 * n.y, lit);
    if (fogRange.y > fogRange.x) {
        float f = clamp((length(eye - vWorld) - fogRange.x) / (fogRange.y - fogRange.x), 0.0, 1.0);
        c = mix(c, fogColor, f);
    }
    fragColor = vec4(c, vColor.a);
}
)";

// Reads the same locations 0 and 3 as the main shader, so one vertex array per look serves both
// passes.
constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 3) in mat4 model;
uniform mat4 lightViewProjection;
void main() { gl_Position = lightViewProjection * model * vec4(position, 1.0); }
)";

// Writes no colour; the fixed depth write is all the shadow map needs.
constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Returns 0 on failure, with nothing left to delete. The driver's log, cut to fit the buffer, goes
// to `error`, which may be null and is left alone on success.
GLuint compile(GLenum type, const char* source, std::string* error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns a program the caller must delete, or 0 after freeing whatever was made so far.
GLuint link(const char* vertex, const char* fragment, std::string* error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // An attached shader is only marked for deletion here and goes when the program does, so the
    // program is the one handle to keep.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("shader program: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

} // namespace

// Holds plain GL names and has no destructor, so dropping it frees nothing on the GPU; releaseGl
// does that and needs the context current.
struct SceneRenderer::Gl {
    GLuint program = 0, depthProgram = 0;
    GLuint instanceBuffer = 0;
    struct GpuMesh {
        GLuint vao = 0, vbo = 0;
        GLsizei count = 0;
    };
    // Indexed like SceneRenderer::meshes_; a slot whose vao is 0 has not been uploaded yet.
    std::vector<GpuMesh> meshes;
    GLuint shadowFbo = 0, shadowTexture = 0;
    int shadowSize = 0;

    // Makes the map on first use and gives the same texture new storage when the quality level
    // changes its size, such as 1024 to 2048. When it does work it leaves its own framebuffer
    // bound, so the caller must bind the target it wants afterwards.
    void ensureShadowMap(int size) {
        if (shadowFbo && shadowSize == size) return;
        if (!shadowFbo) {
            glGenFramebuffers(1, &shadowFbo);
            glGenTextures(1, &shadowTexture);
        }
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        // The shader compares depths itself and averages the results; filtering would blend raw
        // depths before the comparison.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        // There is no colour attachment, so colour drawing and reading are turned off to keep the
        // framebuffer complete. This setting belongs to the framebuffer object and leaves the
        // window's alone.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        shadowSize = size;
    }

    // A look's vertices on the GPU, with the shared instance buffer bound as its per-instance attributes.
    const GpuMesh& upload(const MeshData& data, std::size_t index) {
        // May move the whole vector, so a reference returned earlier is good only until the next
        // upload.
        if (meshes.size() <= index) meshes.resize(index + 1);
        GpuMesh& g = meshes[index];
        // Uploaded once per index: later changes to the same MeshData would not reach the GPU.
        if (g.vao) return g;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
        // Each attribute pointer records the buffer bound at that moment, so this bind must come
        // after the vertex attributes and before the instance ones. It also means instanceBuffer
        // must exist before the first upload and keep its name.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        for (int i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(3 + i);
            // A mat4 attribute takes four locations, one column each: column 2 is location 5, at
            // 32 bytes into the matrix.
            glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(offsetof(Instance, model) + sizeof(float) * 4 * i));
            // Advances once per instance instead of once per vertex.
            glVertexAttribDivisor(3 + i, 1);
        }
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offsetof(Instance, tint)));
        glVertexAttribDivisor(7, 1);
        glBindVertexArray(0);
        g.count = static_cast<GLsizei>(data.vertices.size());
        return g;
    }
};

SceneRenderer::SceneRenderer(engine::Engine& engine) : engine_(engine) {}
SceneRenderer::~SceneRenderer() = default;

// Safe to repeat: a second call returns at once. gl_ is set only when both programs have linked,
// so a non-null gl_ means everything submit needs is there.
bool SceneRenderer::initGl(std::string* error) {
    if (gl_) return true;
    auto gl = std::make_unique<Gl>();
    gl->program = link(kVertex, kFragment, error);
    if (!gl->program) return false;
    gl->depthProgram = link(kDepthVertex, kDepthFragment, error);
    if (!gl->depthProgram) {
        glDeleteProgram(gl->program);
        return false;
    }
    glGenBuffers(1, &gl->instanceBuffer);
    gl_ = std::move(gl);
    return true;
}

// Needs the GL context current. Afterwards initGl may run again, and looks are uploaded afresh as
// they are drawn.
void SceneRenderer::releaseGl() {
    if (!gl_) return;
    for (auto& m : gl_->meshes) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
    }
    glDeleteBuffers(1, &gl_->instanceBuffer);
    if (gl_->shadowFbo) {
        glDeleteFramebuffers(1, &gl_->shadowFbo);
        glDeleteTextures(1, &gl_->shadowTexture);
    }
    glDeleteProgram(gl_->program);
    glDeleteProgram(gl_->depthProgram);
    gl_.reset();
}

// Draws the list left by the last build, so build must run first in a frame. drawCalls_ counts the
// shadow pass too: an opaque batch that casts a shadow adds two.
void SceneRenderer::submit(int width, int height) {
    drawCalls_ = 0;
    const DrawList& list = list_;
    const engine::Color bg = list.view.background;
    // The caller may have its own framebuffer bound; it is remembered because the shadow pass
    // binds another.
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glViewport(0, 0, width, height);
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear comes first, so a frame without a camera or GL objects still shows the background.
    if (!gl_ || !list.view.hasCamera) return;

    auto drawBatch = [&](const Batch& b) {
        const auto& g = gl_->upload(meshes_[b.mesh], b.mesh);
        glBindBuffer(GL_ARRAY_BUFFER, gl_->instanceBuffer);
        // Respecifying the whole store lets the driver hand out fresh memory while earlier draws
        // still read the old contents; the vertex arrays keep pointing at the same buffer name.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.instances.size() * sizeof(Instance)),
                     b.instances.data(), GL_STREAM_DRAW);
        glBindVertexArray(g.vao);
        glDrawArraysInstanced(GL_TRIANGLES, 0, g.count, static_cast<GLsizei>(b.instances.size()));
        ++drawCalls_;
    };

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Looks come in either winding, so culling would punch holes in them.
    glDisable(GL_CULL_FACE);
    const bool map = list.shadows == DrawList::Shadows::Map;
    if (map) {
        gl_->ensureShadowMap(list.shadowMapSize);
        glBindFramebuffer(GL_FRAMEBUFFER, gl_->shadowFbo);
        glViewport(0, 0, gl_->shadowSize, gl_->shadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUseProgram(gl_->depthProgram);
        glUniformMatrix4fv(glGetUniformLocation(gl_->depthProgram, "lightViewProjection"), 1, GL_FALSE,
                           glm::value_ptr(list.lightViewProjection));
        for (const Batch* b : list.batches)
            if (!b->transparent && b->castsShadow) drawBatch(*b);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        glViewport(0, 0, width, height);
    }

    const GLuint p = gl_->program;
    glUseProgram(p);
    // The same product build takes its culling planes from, so what is culled matches what is
    // drawn.
    const engine::Mat4 vp = list.view.projection * list.view.view;
    glUniformMatrix4fv(glGetUniformLocation(p, "viewProjection"), 1, GL_FALSE, glm::value_ptr(vp));
    glUniformMatrix4fv(glGetUniformLocation(p, "lightViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(list.lightViewProjection));
    glUniform3fv(glGetUniformLocation(p, "lightDirection"), 1, glm::value_ptr(list.lightDirection));
    glUniform3fv(glGetUniformLocation(p, "eye"), 1, glm::value_ptr(list.view.eye));
    glUniform3f(glGetUniformLocation(p, "fogColor"), bg.r, bg.g, bg.b);
    // Equal start and end switch fog off in the shader and avoid its division by zero.
    glUniform2f(glGetUniformLocation(p, "fogRange"), list.view.fog ? list.view.fogStart : 0.0f,
                list.view.fog ? list.view.fogEnd : 0.0f);
    glUniform1i(glGetUniformLocation(p, "shadowMode"), map ? 2 : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, map ? gl_->shadowTexture : 0);
    glUniform1i(glGetUniformLocation(p, "shadowMap"), 0);
    const GLint lit = glGetUniformLocation(p, "lit");
    glUniform1f(lit, 1.0f);
    // Opaque batches go first to fill the depth buffer, which then hides the transparent parts
    // behind them.
    for (const Batch* b : list.batches)
        if (!b->transparent) drawBatch(*b);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent parts are still tested against depth but do not write it, so one cannot cut away
    // another drawn after it.
    glDepthMask(GL_FALSE);
    // With lit at 0 the shader keeps the plain tinted colour, though fog still applies.
    glUniform1f(lit, 0.0f);
    for (const Batch* b : list.batches)
        if (b->transparent) drawBatch(*b);
    // glClear obeys the depth mask, so leaving it off would carry this frame's depth into the
    // next.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
}

} // namespace render
