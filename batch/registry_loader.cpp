#include <climits>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

#include "registry_access.h"

namespace {

constexpr const char *kModuleName = "kestrano-registry.so";

// The folder of the running program, from the kernel rather than argv[0] or
// the environment, so nobody else decides which module is loaded.
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string exe(path, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace

std::unique_ptr<RegistryAccess> OpenRegistry() {
    const std::string folder = ProgramFolder();
    // Beside the program in the build tree; where it is installed otherwise.
    const std::string candidates[] = {
        folder + "/" + kModuleName,
        folder + "/" KESTRANO_REGISTRY_MODULE_DIR "/" + kModuleName,
    };
    for (const std::string &path : candidates) {
        if (::access(path.c_str(), F_OK) != 0) continue;
        // Never closed: the objects it makes live until the program ends.
        void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char *why = ::dlerror();
            throw RegistryError("cannot load the registry module " + path + ": " +
                                (why ? why : "unknown error"));
        }
        auto *open = reinterpret_cast<decltype(&kestrano_open_registry)>(
            ::dlsym(module, kOpenRegistrySymbol));
        if (!open) throw RegistryError("the registry module " + path + " has no entry point");
        return std::unique_ptr<RegistryAccess>(open());
    }
    throw RegistryError("cannot find the registry module " + std::string(kModuleName) + " in " +
                        candidates[0].substr(0, candidates[0].rfind('/')) + " or " +
                        candidates[1].substr(0, candidates[1].rfind('/')) +
                        "; is kestrano installed completely?");
}
