// Linked into every test program. Mesa's EGL vendor library and its software
// driver allocate when a GL display opens and are unloaded again when it closes,
// before LeakSanitizer looks at the end of the run: their memory then shows as leaks
// of an unknown module that no suppression can name. Loading them once more, never
// to be unloaded, keeps that memory reachable. Where a library is absent nothing
// happens.
#include <dlfcn.h>

namespace {

const bool g_driversKept = [] {
    const char* libraries[] = {
        "libEGL_mesa.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/dri/swrast_dri.so",
    };
    for (const char* name : libraries) dlopen(name, RTLD_NOW | RTLD_NODELETE);
    return true;
}();

}  // namespace
