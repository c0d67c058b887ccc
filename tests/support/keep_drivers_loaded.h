#pragma once
// SDL unloads libGL and D-Bus when its last window closes, and Mesa its driver: whatever they still hold then
// loses its last pointer with their data, and LeakSanitizer reports it with frames of no module, which no
// suppression can name. Held open, their memory stays reachable and their frames resolve (tests/sanitizers/lsan.supp names
// what they keep to the end anyway). The window tests call this in their own process; a program they start
// gets it through the preload library of tests/sanitizers/keep_drivers_loaded.cpp.
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace testing_support {

inline void keepDriversLoaded() {
    constexpr int kFlags = RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE;
    for (const char* lib : {"libGL.so.1", "libGLX.so.0", "libGLdispatch.so.0", "libdbus-1.so.3"}) dlopen(lib, kFlags);
    void* mesa = dlopen("libGLX_mesa.so.0", kFlags);
    char origin[PATH_MAX] = {};
    if (!mesa || dlinfo(mesa, RTLD_DI_ORIGIN, origin) != 0) return;
    // Mesa looks for its drivers there unless told otherwise.
    const char* drivers = std::getenv("LIBGL_DRIVERS_PATH");
    const std::string dir = drivers && *drivers ? drivers : std::string(origin) + "/dri";
    dlopen((dir + "/swrast_dri.so").c_str(), kFlags);
}

} // namespace testing_support
