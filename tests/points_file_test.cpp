#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/points_file.h"

namespace thermtab {
namespace {

struct points_case {
    const char* name;
    std::string text;
    std::vector<table_row> rows;  // when the table is accepted
    points_error error;           // when it is not
};

TEST(PointsFile, ReadsWhatMakersPublishAndRejectsTheRest) {
    const points_case cases[] = {
        {"csv with header and comments",
         "# a maker's table\n# R-T\ntemperature_c,resistance_ohm\n-40,190030\n25,10000\n125,339\n",
         {{-40, 190030, 4}, {25, 10000, 5}, {125, 339, 6}}, {}},
        {"spaces, tabs and CR LF", "-40 190030\r\n\r\n25\t10000\r\n  125 ,  339  \r\n",
         {{-40, 190030, 1}, {25, 10000, 3}, {125, 339, 4}}, {}},
        {"comment after a point, no final newline", "1e2,3.5e3 # hot\n2,4\n3,5",
         {{100, 3500, 1}, {2, 4, 2}, {3, 5, 3}}, {}},
        {"kelvin and more than three", "273.15 6000\n343.15 450\n373.15 190\n298.15 2000\n",
         {{273.15, 6000, 1}, {343.15, 450, 2}, {373.15, 190, 3}, {298.15, 2000, 4}}, {}},
        // Only the first line may be a header.
        {"text in a later line", "T R\n1,2\n3,x\n5,6\n", {}, {3, "\"x\" is not a number"}},
        {"a number with a unit", "1,2\n3,4ohm\n5,6\n", {}, {2, "\"4ohm\" is not a number"}},
        {"three fields", "1,2\n3,4,5\n6,7\n", {}, {2, "expected a temperature and a resistance: \"3,4,5\""}},
        {"semicolons", "1,2\n3;4\n6,7\n", {}, {2, "expected a temperature and a resistance: \"3;4\""}},
        {"zero resistance", "1,2\n3,0\n5,6\n", {}, {2, "resistance 0 is not positive"}},
        {"negative resistance", "1,-2\n3,4\n5,6\n", {}, {1, "resistance -2 is not positive"}},
        {"same resistance twice", "1,2\n3,4\n5,2\n", {}, {3, "resistance 2 is also on line 1"}},
        {"two points", "t,r\n1,2\n3,4\n", {}, {0, "2 points, but at least 3 are needed"}},
        {"nothing", "", {}, {0, "0 points, but at least 3 are needed"}},
        {"only a header", "temperature,resistance\n", {}, {0, "0 points, but at least 3 are needed"}},
    };
    for (const points_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<table_row> rows;
        points_error error;
        bool accepted = read_points(c.text, rows, error);
        EXPECT_EQ(accepted, !c.rows.empty());
        if (accepted) {
            ASSERT_EQ(rows.size(), c.rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].temperature, c.rows[i].temperature) << i;
                EXPECT_EQ(rows[i].resistance, c.rows[i].resistance) << i;
                EXPECT_EQ(rows[i].line, c.rows[i].line) << i;
            }
        } else {
            EXPECT_EQ(error.line, c.error.line);
            EXPECT_EQ(error.what, c.error.what);
        }
    }
}

}  // namespace
}  // namespace thermtab
