// The texts of --tolerance (how far each count can be trusted) and
// --suggest-bias (which bias resistor reads a range best): comment lines
// that start with '#', and rows of plain numbers a script can read.
#pragma once

#include <string>

#include "request/request.h"
#include "sensor/thermistor.h"
#include "table/table_numbers.h"

namespace thermtab {

// The band of every count, for the console in place of its table.
std::string tolerance_report(const request& r, const coefficients& c, const table_curve& curve);

// The best standard bias resistors for the request's range, and the current
// one; `refusal` says why there is none when no standard value holds the range.
struct bias_report {
    std::string text;
    std::string refusal;
};
bias_report suggest_bias_report(const request& r, const coefficients& c);

}  // namespace thermtab
