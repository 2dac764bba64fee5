// The counts an open or a shorted sensor reads on a circuit, decided in
// exact arithmetic on the values as given (each a double, taken as the
// rational it is): a count the division lands on only to rounding is still
// that count, and one it misses by a hair is not.
#pragma once

#include "circuit/circuit.h"

namespace thermtab {

// The count from 1 to 254 that an open (infinite) or a shorted (zero ohm)
// sensor drives the pin to exactly, on an 8-bit converter; 0 where it is
// no such count (the stock divider's are 255 and 0, the failure counts).
struct sensor_end_counts {
    int open = 0, shorted = 0;
};
sensor_end_counts sensor_end_counts_of(const wiring& w);

}  // namespace thermtab
