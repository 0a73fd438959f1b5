#pragma once
// The one error of every grid file reader, shift grids (ntv2.h) and geoid
// grids (geoidgrid.h) alike, and of the pieces they share (gridinput.h).

#include "exceptions.h"

// A grid file that cannot be read; the message names the file (escaped and
// cut by MessageQuote) and the fault, for the user as it is:
//   grid file 'a.gsb': sub-grid 'DHDN90': the node records need 83328 bytes, only 100 remain
//   (truncated file)
class EGridFile : public Exception {
public:
    using Exception::Exception;
};
