#pragma once
// The Calculate command without a window: ten input texts in, three result
// texts out. The main window's Calculate button runs this; it is the point
// pipeline of pipeline.h with the parameters read on every press, the same
// pipeline that kestrano-batch runs for each record.

#include <string>
#include <string_view>

#include "numtext.h"

// The input texts, named after the main window's fields that hold them
// (UTF-8). They are read in the order declared here.
struct CalculateInput {
    std::string_view Edit7;   // equator radius of ellipsoid B (meters)
    std::string_view Edit8;   // inverse flattening of ellipsoid B
    std::string_view Edit19;  // equator radius of ellipsoid A (meters)
    std::string_view Edit20;  // inverse flattening of ellipsoid A
    std::string_view Edit1;   // latitude on A (arc-seconds)
    std::string_view Edit2;   // longitude on A (arc-seconds)
    std::string_view Edit3;   // height on A (meters)
    std::string_view Edit4;   // shift dX (meters)
    std::string_view Edit5;   // shift dY (meters)
    std::string_view Edit6;   // shift dZ (meters)
};

// The result texts, written with the pattern "0.##".
struct CalculateOutput {
    std::string Edit21;  // latitude on B (arc-seconds)
    std::string Edit22;  // longitude on B (arc-seconds)
    std::string Edit23;  // height on B (meters)
};

// Reads the ten texts in order, shifts the point and formats the results.
// @exception EConvertError for the first text that is not a number (the
//            texts after it are not looked at)
// @exception EOverflow if a text's value is beyond the double range
// @exception EZeroDivide, EOverflow, EInvalidOp for a fault in the shift
CalculateOutput Calculate(const CalculateInput &in, DecimalSeparator sep);
