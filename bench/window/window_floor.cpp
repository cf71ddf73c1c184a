// The floor under the game's memory in a window: a program on the game's own stack that draws
// nothing of the game. It links and starts every library the game does (SDL2 with its mixer and
// font libraries, SQLite, Bullet, epoxy, libpng, stb), opens a window of the game's size with the
// game's GL profile and no depth, builds one GLSL program and draws a triangle at 30 frames a
// second until it is closed, with the sound device and the font open. What the game holds above
// this is what its own assets, targets and objects cost; what this holds above a bare GL program
// is the stack's.
//
// It prints the seconds from its first static initialiser to its first frame shown: the least a
// first frame on this stack takes, since the libraries start only after it.
//
//   window_floor [--version | font-file]
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <btBulletDynamicsCommon.h>
#include <epoxy/gl.h>
#include <png.h>
#include <sqlite3.h>
#include <stb_image.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// Before main, as the game's own clock starts.
const auto Started = std::chrono::steady_clock::now();

constexpr int WindowWidth = 540;
constexpr int WindowHeight = 960;

GLuint Compile(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// One small program, about the size of the game's smallest.
GLuint BuildProgram() {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, R"(#version 330 core
layout(location = 0) in vec2 aPosition;
uniform float uTurn;
out vec2 vUv;
void main() {
    vUv = aPosition * 0.5 + 0.5;
    gl_Position = vec4(cos(uTurn) * aPosition.x - sin(uTurn) * aPosition.y,
                       sin(uTurn) * aPosition.x + cos(uTurn) * aPosition.y, 0.0, 1.0);
}
)");
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, R"(#version 330 core
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = vec4(vUv, 0.5, 1.0); }
)");
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

// Each library does its start-up work, as the game's first frames have it do.
struct Libraries {
    sqlite3* database = nullptr;
    std::unique_ptr<btDefaultCollisionConfiguration> collision = std::make_unique<btDefaultCollisionConfiguration>();
    std::unique_ptr<btCollisionDispatcher> dispatcher = std::make_unique<btCollisionDispatcher>(collision.get());
    std::unique_ptr<btDbvtBroadphase> broadphase = std::make_unique<btDbvtBroadphase>();
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver =
        std::make_unique<btSequentialImpulseConstraintSolver>();
    std::unique_ptr<btDiscreteDynamicsWorld> world = std::make_unique<btDiscreteDynamicsWorld>(
        dispatcher.get(), broadphase.get(), solver.get(), collision.get());
    TTF_Font* font = nullptr;

    explicit Libraries(const char* fontFile) {
        sqlite3_open(":memory:", &database);
        sqlite3_exec(database, "CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT); INSERT INTO t VALUES ('a', 'b');",
                     nullptr, nullptr, nullptr);
        world->setGravity(btVector3(0, -9.8f, 0));
        SDL_InitSubSystem(SDL_INIT_AUDIO);
        TTF_Init();
        font = TTF_OpenFont(fontFile, 32);
        if (Mix_OpenAudio(48000, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
            Mix_AllocateChannels(17);
        }
        stbi_set_flip_vertically_on_load(0);
        std::printf("libpng %s, font %s\n", png_get_libpng_ver(nullptr), font ? "open" : "missing");
    }
    ~Libraries() {
        Mix_CloseAudio();
        if (font) {
            TTF_CloseFont(font);
        }
        TTF_Quit();
        sqlite3_close(database);
    }
};

} // namespace

int main(int argc, char** argv) {
    // Exec and linking alone, measured apart as the game's are.
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        return 0;
    }
    const char* fontFile = argc > 1 ? argv[1] : "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WindowWidth,
                                          WindowHeight, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "window: %s\n", SDL_GetError());
        return 1;
    }
    {
        std::optional<Libraries> libraries;
        const GLuint program = BuildProgram();
        const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.6f};
        GLuint vao = 0;
        GLuint buffer = 0;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glUseProgram(program);
        const GLint turn = glGetUniformLocation(program, "uTurn");
        for (bool open = true, first = true; open; first = false) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
                open = open && event.type != SDL_QUIT;
            }
            glClearColor(0.1f, 0.3f, 0.2f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glUniform1f(turn, static_cast<float>(SDL_GetTicks()) / 1000.0f);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            SDL_GL_SwapWindow(window);
            if (first) {
                glFinish();
                const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - Started;
                std::printf("first frame %.3f\n", seconds.count());
                std::fflush(stdout);
                libraries.emplace(fontFile);
            }
            libraries->world->stepSimulation(1.0f / 30.0f);
            SDL_Delay(33);
        }
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
