/*
 * Holds a fixed table of named sensor presets and answers lookups over it. Each preset has a point
 * list, the unit of its temperatures and the source those numbers come from. find_preset returns
 * an exact id. nearest_presets suggests ids that are at most one slip from what was typed, against
 * the whole id or its start. preset_list and preset_text turn the table into text. Every function
 * reads the same static arrays, so the returned spans, pointers and string_views point into static
 * storage.
 */
#include "request/sensor_presets.h"

#include <algorithm>

#include "number_text/number_text.h"
#include "number_words/number_words.h"

namespace thermtab {

namespace {

// From sensors.csv of the project's published sensor data: the numbers as
// published, each list with its source.
const preset_point gm_points[] = {{-40, 100000}, {40, 1459}, {130, 70}};
const preset_point bosch_2k5_points[] = {{0, 5896}, {30, 1707}, {80, 323}};
// Eighteen points, one every 10 degrees from -40 to 130, where most lists here have three.
const preset_point bmw_points[] = {{-40, 45313}, {-30, 26113}, {-20, 15462}, {-10, 9397}, {0, 5896}, {10, 3792}, {20, 2500}, {30, 1707}, {40, 1175}, {50, 834}, {60, 596}, {70, 436}, {80, 323}, {90, 243}, {100, 187}, {110, 144}, {120, 113}, {130, 89}};
// Temperatures are in Fahrenheit, matching the 'F' this list gets below, and they fall down the
// list; nothing in this file reorders points.
const preset_point ford_points[] = {{248, 1180}, {230, 1550}, {212, 2070}, {194, 2800}, {176, 3840}, {158, 5370}, {140, 7700}, {122, 10970}, {104, 16150}, {86, 24270}, {68, 37300}, {50, 58750}};
const preset_point mazda_points[] = {{-20, 16150}, {40, 1150}, {80, 330}};
const preset_point chrysler_points[] = {{-40, 336660}, {30, 7550}, {120, 390}};
// The fractional temperature is kept exactly as listed in its source string.
const preset_point hella_ntc_points[] = {{-20, 18000}, {23.8889, 2100}, {120, 100}};
const preset_point ntc_10k_b4050_points[] = {{-30, 108000}, {25, 10000}, {130, 225}};

// Table order is the order that find_preset searches, nearest_presets reports and preset_list
// prints.
const sensor_preset presets[] = {
    {"gm", "GM coolant/air temperature sensor (two-wire NTC, about 3.5 kOhm at 20 C)",
     'C', gm_points,
     "rusefi/rusefi firmware/controllers/sensors/thermistors.cpp, setGmCltSensor(): {-40, 40, 130, 100000, 1459, 70}"},
    {"bosch-2k5", "Bosch NTC M12 coolant/air sensor, 0 281 002 170 family (2.5 kOhm at 20 C)",
     'C', bosch_2k5_points,
     "fredcooke/freeems-vanilla src/data/thermistors/BoschM12H-2k49Bias.h, header 'Sensor Sample Points' (from the Bosch datasheet 0 281 002 170)"},
    {"bmw", "BMW coolant 13621707366 / air 13621725324 (the Bosch 2.5 kOhm NTC), full table",
     'C', bmw_points,
     "HeinrichG-V12/M70_rusEFI hardware/temperature_sensors.md, coolant temperature sensor table (BMW 13621707366)"},
    {"ford", "Ford EEC-IV/EEC-V engine coolant and air charge temperature sensor, service-manual table",
     'F', ford_points,
     "Ford service manual, EEC-IV ECT sensor test, table 'ECT & ACT temp sensors' (1990 Probe GL, except 2.2L); agrees with rusefi/rusefi firmware/config/engines/ford_1995_inline_6.cpp {-10, 60, 120, 160310, 7700, 1180} at 60 and 120 C"},
    {"mazda", "Mazda MX-5 (NA, B6/BP) coolant and air temperature sensor",
     'C', mazda_points,
     "rusefi/rusefi firmware/config/engines/mazda/mazda_miata_1_6.cpp, miataNAcommonEngineSettings(): clt.config = {-20, 40, 80, 16150, 1150, 330}"},
    {"chrysler", "Chrysler/Dodge/Jeep coolant and air temperature sensor (10 kOhm-class NTC, 1990s-2000s)",
     'C', chrysler_points,
     "rusefi/rusefi firmware/controllers/sensors/thermistors.cpp, setDodgeSensor(): {-40, 30, 120, 336660, 7550, 390}"},
    {"hella-ntc", "Hella 6PT 009 107-121 coolant sensor (European 2.5 kOhm-class NTC)",
     'C', hella_ntc_points,
     "rusefi/rusefi firmware/controllers/sensors/thermistors.cpp, setCommonNTCSensor(): {-20, 23.8889, 120, 18000, 2100, 100}"},
    {"10k-b4050", "Generic 10 kOhm at 25 C NTC, B about 4050 K (Tayda A-409), for aftermarket sensors",
     'C', ntc_10k_b4050_points,
     "rusefi/rusefi firmware/controllers/sensors/thermistors.cpp, set10K_4050K(): {-30, 25, 130, 108000, 10000, 225} (Tayda A-409 datasheet)"},
};

// Lowers ASCII letters only and passes every other byte through unchanged, so no locale is
// involved.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The fewest slips (an insertion, a deletion, a substitution or two
// neighbours swapped), ignoring case, that turn `typed` into the start of
// `id` or the whole of it: "bosh" is one slip from "bosch", the start of
// "bosch-2k5".
std::size_t slips_to_prefix(std::string_view typed, std::string_view id) {
    // d[i][j]: slips from the first i of typed to the first j of id.
    std::vector<std::vector<std::size_t>> d(typed.size() + 1, std::vector<std::size_t>(id.size() + 1));
    // Column 0 holds deletions only, so the first i typed characters cost i slips against an empty
    // id prefix.
    for (std::size_t i = 0; i <= typed.size(); ++i) d[i][0] = i;
    // Row 0 holds insertions: j slips to produce the first j characters of the id from nothing.
    for (std::size_t j = 0; j <= id.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= typed.size(); ++i)
        for (std::size_t j = 1; j <= id.size(); ++j) {
            bool same = lower(typed[i - 1]) == lower(id[j - 1]);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            // A swap of neighbours costs one slip, but only when taken over the two cells
            // diagonally back; "bmw" against "mbw" gives 1 this way, not 2.
            if (i > 1 && j > 1 && lower(typed[i - 1]) == lower(id[j - 2]) && lower(typed[i - 2]) == lower(id[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    // The minimum over the last row lets any prefix of the id count, so the id's leftover
    // characters cost nothing. For "bosh" against "bosch-2k5", the column for "bosch" holds 1. An
    // empty typed string gives 0 against every id.
    return *std::min_element(d[typed.size()].begin(), d[typed.size()].end());
}

}  // namespace

std::span<const sensor_preset> sensor_presets() { return presets; }

// Ids of a different length are skipped before edit_distance is called; the first id in table
// order that scores 0 is returned.
const sensor_preset* find_preset(std::string_view id) {
    for (const sensor_preset& p : presets)
        if (p.id.size() == id.size() && edit_distance(p.id, id) == 0) return &p;
    return nullptr;
}

std::vector<std::string_view> nearest_presets(std::string_view id) {
    std::vector<std::string_view> nearest;
    for (const sensor_preset& p : presets)
        if (slips_to_prefix(id, p.id) <= 1) nearest.push_back(p.id);
    return nearest;
}

std::string preset_list() {
    // The ids in a column wide enough for the longest: one short line each.
    std::size_t width = 0;
    // With "bosch-2k5", "hella-ntc" and "10k-b4050" the width is 9. Padding is width + 2 - size,
    // so "gm" gets 9 spaces and the longest ids get 2.
    for (const sensor_preset& p : presets) width = std::max(width, p.id.size());
    std::string text;
    for (const sensor_preset& p : presets)
        text.append(p.id).append(width + 2 - p.id.size(), ' ').append(p.description).append("\n");
    return text;
}

std::string preset_text(const sensor_preset& p) {
    std::string text(p.id);
    // Any unit other than 'C' is labelled as Fahrenheit.
    text.append("  ").append(p.description).append("\npoints (").append(p.unit == 'C' ? "°C" : "°F").append(", ohm):");
    for (const preset_point& point : p.points)
        text.append(" ").append(general_text(point.temperature)).append(":").append(general_text(point.resistance));
    text.append("\nsource: ").append(p.source).append("\n");
    return text;
}

}  // namespace thermtab
