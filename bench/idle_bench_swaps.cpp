// Counts the frames a program presents, for idle_bench: loaded into the program with
// LD_PRELOAD, it stands in front of SDL_GL_SwapWindow, and of glXCopySubBufferMESA as
// SDL_GL_GetProcAddress hands it out (a software rasteriser's window is presented by
// copying the rectangle that changed, once a frame), and adds one to a 64-bit counter
// in the file named by IDLE_BENCH_SWAP_FILE (which idle_bench reads) at every present.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include <cstring>

struct SDL_Window;

namespace {

uint64_t* g_counter = nullptr;

void Count() {
    if (g_counter) __atomic_add_fetch(g_counter, 1, __ATOMIC_RELAXED);
}

using CopySubBuffer = void (*)(void*, unsigned long, int, int, int, int);
CopySubBuffer g_copySubBuffer = nullptr;

void CountedCopySubBuffer(void* display, unsigned long drawable, int x, int y, int w, int h) {
    g_copySubBuffer(display, drawable, x, y, w, h);
    Count();
}

__attribute__((constructor)) void MapCounter() {
    const char* path = std::getenv("IDLE_BENCH_SWAP_FILE");
    if (!path) return;
    const int fd = open(path, O_RDWR);
    if (fd < 0) return;
    void* p = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p != MAP_FAILED) g_counter = static_cast<uint64_t*>(p);
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (real) real(window);
    Count();
}

extern "C" void* SDL_GL_GetProcAddress(const char* name) {
    using Lookup = void* (*)(const char*);
    static const Lookup real = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress"));
    void* found = real ? real(name) : nullptr;
    if (found && name && std::strcmp(name, "glXCopySubBufferMESA") == 0) {
        g_copySubBuffer = reinterpret_cast<CopySubBuffer>(found);
        return reinterpret_cast<void*>(&CountedCopySubBuffer);
    }
    return found;
}
