// The report: the header, the confirmation block and the 256-row table in
// its three views (coolant file, air file, console), as text. It takes the
// request, the sensor's coefficients and the table, and returns the texts;
// it knows no stream and no file.
#pragma once

#include "number_text/number_text.h"
#include "request/request.h"
#include "sensor/interpolation.h"
#include "sensor/thermistor.h"
#include "table/table_numbers.h"

namespace thermtab {

// Channel bits for emit.
enum : unsigned {
    OUT_CTS = 1,      // thermfactor.inc, the coolant table
    OUT_IAT = 2,      // airdenfactor.inc, the manifold-air table
    OUT_CONSOLE = 4,  // standard output, while console_enabled is on
    OUT_ALL = 7,
};

// The report's three texts; a view that is off collects nothing.
struct report_texts {
    text_buffer cts, iat, console;
    bool cts_on = false, iat_on = false, console_enabled = false;
};

// The views a request asks for: its tables, and the console unless a table
// takes its place.
report_texts views_of(const request& r);

// Copies the text emitted into the first selected view from `start` on to
// the others.
void copy_emitted(text_buffer* const* views, int count, std::size_t start);

// Formats one piece of text (number text as in number_text.h) into the air
// file, the coolant file and the console, in that order, each only when
// selected by `mask` and on:
//     emit<"%3d - %10.2f\n">(t, OUT_CONSOLE, adc, r);
template <format_string Format, typename... Args>
void emit(report_texts& t, unsigned mask, const Args&... args) {
    text_buffer* views[3];
    int count = 0;
    if ((mask & OUT_IAT) && t.iat_on) views[count++] = &t.iat;
    if ((mask & OUT_CTS) && t.cts_on) views[count++] = &t.cts;
    if ((mask & OUT_CONSOLE) && t.console_enabled) views[count++] = &t.console;
    if (count == 0) return;  // nobody would read it
    // Formatted once, into the first view, and copied to the others.
    std::size_t start = views[0]->size();
    format_into<Format>(*views[0], args...);
    if (count > 1) copy_emitted(views, count, start);
}

// Writes the header, the confirmation block (when `measured` is on) and the
// 256 rows into the views of `t`.
// With `rows`, the table follows them (--interpolate), and `c` is not used.
void write_tables(report_texts& t, const request& r, const coefficients& c, const table_curve& curve,
                  const interpolation* rows = nullptr);



}  // namespace thermtab
