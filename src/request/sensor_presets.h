// The library of common engine sensors, each with the points its maker or a
// firmware published and where they were published: a preset is a sensor
// description like -t/-r (three points, solved exactly) or --points (more,
// fitted), chosen by name with --sensor.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace thermtab {

struct preset_point {
    double temperature;  // in the preset's unit
    double resistance;   // ohms
};

struct sensor_preset {
    std::string_view id;
    std::string_view description;
    char unit;  // 'C' or 'F': the unit of the points' temperatures
    std::span<const preset_point> points;
    std::string_view source;
};

std::span<const sensor_preset> sensor_presets();

// The preset of that id, whatever its case; nullptr when there is none.
const sensor_preset* find_preset(std::string_view id);

// The ids one slip (an insertion, a deletion, a substitution or a swap of
// neighbours) or none from `id`, whole or its start, for a message.
std::vector<std::string_view> nearest_presets(std::string_view id);

// One short line a preset, `id  what it is`, as --sensor list prints them.
std::string preset_list();

// One preset whole, as --sensor list=ID prints it: its line, then its
// points (in its own unit) and where they were published.
std::string preset_text(const sensor_preset& p);

}  // namespace thermtab
