// The usage screen as a user sees it, for a program invoked as "thermtab".
#pragma once

#include <string>

namespace thermtab::testing {

inline const std::string usage_screen =
    "usage: thermtab -l<label> -i -c -b<biasValue>\n"
    "          -r<resistances> -t<temperatures> [-F|-C]\n"
    "          -s<coefficents>\n"
    "   as in\n"
    "      thermtab -t0,70,100 -r6000,450,190 -C -i -c\n"
    "\n"
    "   -i = Generate the manifold AIRDENFACTOR table in airdenfactor.inc.\n"
    "   -c = Generate the coolant THERMFACTOR table in thermfactor.inc.\n"
    "   -l = Supply an optional label, which is written to comments at the top\n"
    "        of the output files.\n"
    "   -b = Specifies the bias resistor value (R4 for MAT, R7 for CTS).\n"
    "\n"
    "   If you already have the three Steinhart-Hart coefficent values:\n"
    "   -s = Comma separated list of three coefficient values, A, B, C.\n"
    "\n"
    "   If you don't know them, then you must supply three measurements:\n"
    "   -r = Comma separated list of three resistance values.\n"
    "   -t = Comma separated list of three temperature values (default Kelvins).\n"
    "   -F = Above temperatures are in Fahrenheit.\n"
    "   -C = Above temperatures are in Celsius.\n";

// What -h and -? show: the usage screen, then one line to the long options.
inline const std::string help_screen =
    usage_screen + "For the long options (--points, --sensor, --beta, --check, --identify and more): thermtab --help\n";

inline std::string usage_with_error(const std::string& message, const std::string& argument) {
    return "ERROR: " + message + " \"" + argument + "\"\n\n" + usage_screen;
}

// A short option refused: the usage screen as the design has it, then one
// line saying what was wrong, and where the rest is.
inline std::string closed(const std::string& screen, const std::string& what) {
    return screen + "thermtab: " + what + "; thermtab --help lists every option\n";
}
inline const std::string r_wanted = "-r takes three resistances in ohms, as -r6000,450,190";
inline const std::string t_wanted = "-t takes three temperatures, as -t0,70,100 (kelvin, or the unit of -C or -F)";
inline const std::string s_wanted =
    "-s takes the three Steinhart-Hart coefficients A, B and C, as -s0.00149,0.000227,1.16e-7";
inline const std::string b_wanted = "-b takes the bias resistor in plain ohms, as -b2490";

}  // namespace thermtab::testing
