// The limit of the display's graphics stack for the program's two windows: a 1268 x 844 and
// a 1920 x 1080 window, one full-window textured quad each per frame, drawn in the order the
// shell draws them (main window first) and timed the way the shell times them (glFinish for
// the picture made, XSync for the picture the window system took).
//   build/bench/window_limit [--frames N] [--one-context]
// By default each window has its own GL context, both in one share group (the shell's way);
// --one-context makes one context current on each window in turn. bench/page_turn.sh runs it
// on the display it gives the program, and prints both figures side by side.
#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform_window/glx_present.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    GLuint vertex_array = 0;  // vertex arrays belong to a context
};

constexpr const char* VERTEX = R"(#version 130
in vec2 at;
out vec2 uv;
void main() { uv = vec2(at.x * 0.5 + 0.5, 0.5 - at.y * 0.5); gl_Position = vec4(at, 0.0, 1.0); })";
constexpr const char* FRAGMENT = R"(#version 130
in vec2 uv;
out vec4 colour;
uniform sampler2D picture;
void main() { colour = texture(picture, uv); })";

GLuint compile(GLenum kind, const char* text) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int fail(const std::string& what) {
    std::fprintf(stderr, "window_limit: %s: %s\n", what.c_str(), SDL_GetError());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 60;
    bool one_context = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--one-context") == 0) {
            one_context = true;
        } else {
            std::fprintf(stderr, "usage: window_limit [--frames N] [--one-context]\n");
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("SDL_Init");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // Where page_turn.sh puts the program's windows: the main one on the left monitor, the
    // audience one on the right.
    Window main_w, audience;
    main_w.window = SDL_CreateWindow("limit main", 0, 0, 1268, 844, SDL_WINDOW_OPENGL);
    audience.window = SDL_CreateWindow("limit audience", 1920, 0, 1920, 1080, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    if (!main_w.window || !audience.window) return fail("SDL_CreateWindow");
    main_w.gl = SDL_GL_CreateContext(main_w.window);
    if (!main_w.gl) return fail("SDL_GL_CreateContext");
    // As the shell does while the audience window is shown: its swap alone waits for the
    // vertical blank.
    SDL_GL_SetSwapInterval(0);
    if (one_context) {
        audience.gl = main_w.gl;
        SDL_GL_MakeCurrent(audience.window, audience.gl);
    } else {
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        audience.gl = SDL_GL_CreateContext(audience.window);
        if (!audience.gl) return fail("SDL_GL_CreateContext (shared)");
    }
    SDL_GL_SetSwapInterval(1);

    // One program, buffer and texture, made in the main context and shared.
    SDL_GL_MakeCurrent(main_w.window, main_w.gl);
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, VERTEX));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, FRAGMENT));
    glBindAttribLocation(program, 0, "at");
    glLinkProgram(program);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    std::vector<std::uint8_t> pixels(std::size_t(1920) * 1080 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 % 251);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1920, 1080, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glFinish();

    const auto draw = [&](Window& w) {
        SDL_GL_MakeCurrent(w.window, w.gl);
        if (!w.vertex_array) {
            glGenVertexArrays(1, &w.vertex_array);
            glBindVertexArray(w.vertex_array);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(w.window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.1f, 0.1f, 0.1f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        glBindVertexArray(w.vertex_array);
        glBindTexture(GL_TEXTURE_2D, texture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
    };
    // As the shell waits: on the main window's X connection, which every window shares.
    const auto x11 = pralune::platform::X11State::of(main_w.window);
    const auto x_server = x11 ? pralune::platform::GlxPresent::for_window(*x11, pralune::platform::x11_window_of(main_w.window))
                              : pralune::platform::GlxPresent();
    const auto swap = [&x_server](Window& w) {
        SDL_GL_SwapWindow(w.window);
        x_server.wait_for_server();
    };

    std::vector<double> main_frame, audience_draw, audience_swap, both;
    // The first frames map the windows and warm the caches.
    for (int f = -5; f < frames; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        const auto began = Clock::now();
        draw(main_w);
        swap(main_w);
        const auto main_done = Clock::now();
        draw(audience);
        const auto drawn = Clock::now();
        swap(audience);
        const auto done = Clock::now();
        if (f < 0) continue;
        main_frame.push_back(ms(main_done - began));
        audience_draw.push_back(ms(drawn - main_done));
        audience_swap.push_back(ms(done - drawn));
        both.push_back(ms(done - began));
    }
    std::printf("window limit (%s, %d frames), medians in ms:\n", one_context ? "one context for both windows" : "a context per window",
                frames);
    std::printf("  main window draw and swap    %6.1f\n", median(main_frame));
    std::printf("  audience window draw         %6.1f\n", median(audience_draw));
    std::printf("  audience window swap         %6.1f\n", median(audience_swap));
    std::printf("  frame of both windows        %6.1f\n", median(both));

    SDL_GL_MakeCurrent(main_w.window, main_w.gl);
    if (!one_context) SDL_GL_DeleteContext(audience.gl);
    SDL_GL_DeleteContext(main_w.gl);
    SDL_DestroyWindow(audience.window);
    SDL_DestroyWindow(main_w.window);
    SDL_Quit();
    return 0;
}
