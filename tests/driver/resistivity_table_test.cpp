// Resistivity tables: reading and the piecewise-linear lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver/driver_error.h"
#include "driver/resistivity_table.h"
#include "tests/support/test_support.h"

using namespace test_support;

TEST(ResistivityTable, lookup_below_above_inside_and_linear) {
  const ResistivityTable table{{0.0, 10.0, 20.0}, {1e14, 1e12, 1e10}};
  const struct {
    const char* name;
    double stress;
    double expected;
    double scale;  // the larger end of the interval: single-precision rounding is relative to it
  } cases[] = {
      {"below the table", -1.0, 1e14, 1e14},
      {"above the table", 25.0, 1e10, 1e10},
      {"first row", 0.0, 1e14, 1e14},
      {"inner row, reached from the first interval", 10.0, 1e12, 1e14},
      {"last row", 20.0, 1e10, 1e12},
      {"linear, not logarithmic, in the first interval", 5.0, 0.5 * (1e14 + 1e12), 1e14},
      {"linear in the second interval", 15.0, 0.5 * (1e12 + 1e10), 1e12},
      {"a quarter into the first interval", 2.5, 1e14 + 0.25 * (1e12 - 1e14), 1e14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(interpolate_rho(table, c.stress), c.expected, 1e-6 * c.scale);
  }
}

TEST(ResistivityTable, one_row_is_a_constant) {
  const ResistivityTable table{{5.0}, {3e12}};
  for (const double s : {-100.0, 5.0, 1e6}) EXPECT_EQ(interpolate_rho(table, s), 3e12);
}

TEST(ResistivityTable, reads_rows_until_a_word_that_is_not_a_number) {
  ScratchDir dir;
  std::string text;
  for (int k = 0; k < 250; ++k) text += std::to_string(k) + ".5\t" + std::to_string(k + 1) + "e10\n";
  write_file(dir / "rho_sur.in", text + "end of table 7 7\n");
  const ResistivityTable table = read_resistivity_table((dir / "rho_sur.in").string());
  ASSERT_EQ(table.stress.size(), 250u);  // beyond the old capacity of 200 rows
  EXPECT_DOUBLE_EQ(table.stress[249], 249.5);
  EXPECT_DOUBLE_EQ(table.rho[249], 250e10);
  EXPECT_NEAR(interpolate_rho(table, 249.0), 249.5e10, 1e5);
}

TEST(ResistivityTable, faulty_tables_are_refused_with_a_message) {
  const struct {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"empty", "", "holds no rows"},
      {"only words", "stress rho\n", "holds no rows"},
      {"stress without resistivity", "0 1e14\n10\n", "row 2 has a stress but no valid resistivity"},
      {"resistivity not a number", "0 1e14\n10 high\n", "row 2 has a stress but no valid resistivity"},
      {"falling stress", "0 1e14\n10 1e12\n5 1e10\n", "stress of row 3 does not rise"},
      {"repeated stress", "0 1e14\n0 1e12\n", "stress of row 2 does not rise"},
      {"overflowing resistivity", "0 1e14\n10 1e309\n", "row 2 has a stress but no valid resistivity"},
      {"overflowing stress", "0 1e14\n1e309 1e12\n", "stress of row 2 is not a finite number"},
      {"stress not a number", "0 1e14\nnan 1e12\n", "stress of row 2 is not a finite"},
      {"zero resistivity", "0 1e14\n10 0\n", "resistivity of row 2 is not greater than 0"},
      {"negative resistivity", "0 -1e14\n10 1e12\n", "resistivity of row 1 is not greater than 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_file(dir / "rho_vol.in", c.text);
    try {
      read_resistivity_table((dir / "rho_vol.in").string());
      ADD_FAILURE() << "table accepted";
    } catch (const DriverError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("rho_vol.in"), std::string::npos) << message;
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
  }
}
