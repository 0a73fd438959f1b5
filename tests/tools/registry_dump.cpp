// Prints what the registry reads for each code given, one line per code, for
// registry_vs_projinfo.py to hold against PROJ's own projinfo:
//   op CODE dX dY dZ aA invfA aB invfB accuracy west south east north deprecated
//   ellipsoid CODE a invf
//   error CODE message
// Numbers are the shortest texts that read back to the same doubles.

#include <charconv>
#include <cstdio>
#include <string>

#include "registry.h"

namespace {

std::string Num(double x) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, result.ptr);
}

}  // namespace

int main(int argc, char **argv) {
    Registry registry;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string line;
        try {
            if (arg.rfind("ellipsoid=", 0) == 0) {
                const RegistryEllipsoid e = registry.Ellipsoid(arg.substr(10));
                line = "ellipsoid " + arg.substr(10) + ' ' + Num(e.Ellipsoid.EquatorRadius) + ' ' +
                       Num(e.Ellipsoid.InverseFlattening);
            } else {
                const RegistryOperation op = registry.Operation(arg);
                line = "op " + arg;
                for (double x :
                     {op.Shift.dX, op.Shift.dY, op.Shift.dZ, op.A.Ellipsoid.EquatorRadius,
                      op.A.Ellipsoid.InverseFlattening, op.B.Ellipsoid.EquatorRadius,
                      op.B.Ellipsoid.InverseFlattening, op.Accuracy, op.Area.West, op.Area.South,
                      op.Area.East, op.Area.North})
                    line += ' ' + Num(x);
                line += op.Deprecated ? " 1" : " 0";
            }
        } catch (const RegistryError &e) {
            line = "error " + arg + ' ' + e.Message();
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return 0;
}
