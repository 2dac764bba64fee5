// The sensor step: the sensor as the command line described it, with the
// files the description names, becomes the sensor a run reads: rows in kelvin
// and ohms (a table read, volts or counts turned into ohms, a log grouped),
// then the curve through them, fitted once, or the rows themselves to follow.
#pragma once

#include <cstdio>
#include <optional>

#include "request/request.h"
#include "sensor/fit.h"
#include "sensor/interpolation.h"
#include "sensor/thermistor.h"

namespace thermtab {

// Reads the files `r.described` names (a --points table; `input` for
// --points -) into the rows of `r`, in kelvin and ohms. Returns
// parse_accepted, or the exit status of a run that ends here (a table
// refused: 2) with what it says in `e`.
int read_sensor_files(request& r, ending& e, std::FILE* input = stdin);

// A sensor by name as rows: its points in kelvin, solved through when three,
// fitted when more.
sensor_rows preset_rows(const sensor_preset& p);

// The sensor as the run reads it: its curve's coefficients, or the rows it
// follows.
struct sensor_reading {
    std::optional<interpolation> rows;
    coefficients c{0.0, 0.0, 0.0};  // the curve's; unused while `rows` are followed
    std::optional<table_fit> fit;   // a fitted table's: fitted once, the checks and notes start from it
    const interpolation* followed() const { return rows ? &*rows : nullptr; }
    const table_fit* whole_fit() const { return fit ? &*fit : nullptr; }
};

sensor_reading read_sensor(const request& r);

}  // namespace thermtab
