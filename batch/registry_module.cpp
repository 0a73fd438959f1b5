// The loadable module that holds the registry lookups and, through them,
// the dependency on PROJ.

#include "registry_access.h"

namespace {

class ProjRegistry final : public RegistryAccess {
public:
    RegistryOperation Operation(std::string_view authCode) override {
        return registry_.Operation(authCode);
    }
    RegistryEllipsoid Ellipsoid(std::string_view authCode) override {
        return registry_.Ellipsoid(authCode);
    }
    std::vector<RegistryOperation> OperationsBetween(std::string_view srcCrs,
                                                     std::string_view tgtCrs) override {
        return registry_.OperationsBetween(srcCrs, tgtCrs);
    }

private:
    Registry registry_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) RegistryAccess *kestrano_open_registry() {
    return new ProjRegistry();
}
