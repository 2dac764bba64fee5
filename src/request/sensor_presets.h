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

// One line a preset: id, description, points and source.
std::string preset_list();

}  // namespace thermtab
