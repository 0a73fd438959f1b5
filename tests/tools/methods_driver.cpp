// A thin command-line face of the core's shift methods for the independent
// reference in methods_reference.py: one request per input line, numbers as
// hexadecimal floats both ways so that nothing is lost in the texts.
//
//   standard|abridged|geocentric [inverse] aRadius aInvF bRadius bInvF dX dY dZ phi lam h
//       -> phi lam h            (inverse: ReverseDirection first, then the same)
//   tocart radius invF phi lam h          -> X Y Z
//   fromcart radius invF X Y Z            -> phi lam h
//   distance radius invF phi1 lam1 h1 phi2 lam2 h2 -> meters
//
// A fault prints "fault " and the exception's message; a malformed request
// prints "bad request" and ends the program with status 2.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "exceptions.h"
#include "methods.h"

namespace {

void PrintHex(const std::vector<double> &values) {
    for (std::size_t i = 0; i < values.size(); ++i) std::printf(i ? " %a" : "%a", values[i]);
    std::printf("\n");
}

bool ReadNumbers(std::istringstream &in, std::vector<double> &out, std::size_t count) {
    std::string word;
    for (std::size_t i = 0; i < count; ++i) {
        if (!(in >> word)) return false;
        char *end = nullptr;
        out.push_back(std::strtod(word.c_str(), &end));
        if (*end != '\0') return false;
    }
    return !(in >> word);
}

std::vector<double> Answer(const std::string &line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::vector<double> v;
    if (verb == "tocart" || verb == "fromcart") {
        if (!ReadNumbers(in, v, 5)) throw std::invalid_argument("bad request");
        const TEllipsoid E{v[0], v[1]};
        if (verb == "tocart") {
            const TCartesian c = GeodeticToCartesian(E, {v[2], v[3], v[4]});
            return {c.X, c.Y, c.Z};
        }
        const TGeodeticPoint p = CartesianToGeodetic(E, {v[2], v[3], v[4]});
        return {p.Phi, p.Lam, p.Height};
    }
    if (verb == "distance") {
        if (!ReadNumbers(in, v, 8)) throw std::invalid_argument("bad request");
        return {CartesianDistance({v[0], v[1]}, {v[2], v[3], v[4]}, {v[5], v[6], v[7]})};
    }
    ShiftMethod method;
    if (verb == "standard")
        method = ShiftMethod::Standard;
    else if (verb == "abridged")
        method = ShiftMethod::Abridged;
    else if (verb == "geocentric")
        method = ShiftMethod::Geocentric;
    else
        throw std::invalid_argument("bad request");
    const bool inverse = in.peek() != EOF && line.find(" inverse ") != std::string::npos;
    if (inverse) {
        std::string word;
        in >> word;
    }
    if (!ReadNumbers(in, v, 10)) throw std::invalid_argument("bad request");
    TEllipsoid A{v[0], v[1]};
    TEllipsoid B{v[2], v[3]};
    TGeocentricShift shift{v[4], v[5], v[6]};
    if (inverse) ReverseDirection(A, B, shift);
    const TGeodeticPoint p = ShiftPoint(method, A, B, shift, {v[7], v[8], v[9]});
    return {p.Phi, p.Lam, p.Height};
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        try {
            PrintHex(Answer(line));
        } catch (const Exception &e) {
            std::printf("fault %s\n", e.Message().c_str());
        } catch (const std::invalid_argument &) {
            std::printf("bad request\n");
            return 2;
        }
    }
    return 0;
}
