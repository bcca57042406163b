// Resistivity tables: reading and the piecewise-linear lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/driver_error.h"
#include "driver/resistivity_table.h"
#include "tests/support/file_changes.h"
#include "tests/support/test_support.h"

using namespace test_support;

TEST(ResistivityTable, lookup_below_above_inside_and_linear) {
  const ResistivityTable table{{0.0, 10.0, 20.0}, {1e14, 1e12, 1e10}};
  // Stress 2.5 is a quarter of the way from 1e14 to 1e12, so 7.525e13 is expected. Outside the
  // table the nearest end row holds; nothing is extrapolated.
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
    // At stress 10 the tolerance is 1e-6 * 1e14 = 1e8, although the result is only 1e12: the step
    // down from 1e14 carries the rounding of the larger number.
    EXPECT_NEAR(interpolate_rho(table, c.stress), c.expected, 1e-6 * c.scale);
  }
}

TEST(ResistivityTable, one_row_is_a_constant) {
  const ResistivityTable table{{5.0}, {3e12}};
  // The comparison is exact, and single precision cannot hold 3e12, so the row's value has to come
  // back without passing through a float.
  for (const double s : {-100.0, 5.0, 1e6}) EXPECT_EQ(interpolate_rho(table, s), 3e12);
}

TEST(ResistivityTable, reads_rows_until_a_word_that_is_not_a_number) {
  ScratchDir dir;
  std::string text;
  for (int k = 0; k < 250; ++k) text += std::to_string(k) + ".5\t" + std::to_string(k + 1) + "e10\n";
  // The two sevens after the words would make a valid pair. The count of 250 below shows that
  // reading stops at the first word and does not resume.
  write_file(dir / "rho_sur.in", text + "end of table 7 7\n");
  const ResistivityTable table = read_resistivity_table((dir / "rho_sur.in").string());
  ASSERT_EQ(table.stress.size(), 250u);  // beyond the old capacity of 200 rows
  EXPECT_DOUBLE_EQ(table.stress[249], 249.5);
  EXPECT_DOUBLE_EQ(table.rho[249], 250e10);
  // Stress 249 lies midway between the last two rows, 248.5 with 249e10 and 249.5 with 250e10.
  EXPECT_NEAR(interpolate_rho(table, 249.0), 249.5e10, 1e5);
}

TEST(ResistivityTable, faulty_tables_are_refused_with_a_message) {
  // Three rows of stress (V/m) and resistivity; values counted from 0.
  //   0 1e14 | 10 1e12 | 20 1e10
  //   0 1      2  3      4  5
  const std::string table = "0 1e14\n10 1e12\n20 1e10\n";
  using file_changes::end_before_value;
  using file_changes::value;
  // Values count from 0 but the messages count rows from 1: value 3 is the resistivity of row 2,
  // value 4 the stress of row 3. An ordinary word in place of a stress ends the table quietly,
  // whereas "nan" is taken as a number and refused. 1e309 is beyond the range of a double.
  const struct {
    const char* name;
    std::vector<file_changes::Change> changes;
    const char* expected;
  } cases[] = {
      {"empty", {end_before_value(0)}, "holds no rows"},
      {"only words", {value(0, "stress"), value(1, "rho")}, "holds no rows"},
      {"stress without resistivity", {end_before_value(3)}, "row 2 has a stress but no valid resistivity"},
      {"resistivity not a number", {value(3, "high")}, "row 2 has a stress but no valid resistivity"},
      {"falling stress", {value(4, "5")}, "stress of row 3 does not rise"},
      {"repeated stress", {value(2, "0")}, "stress of row 2 does not rise"},
      {"overflowing resistivity", {value(3, "1e309")}, "row 2 has a stress but no valid resistivity"},
      {"overflowing stress", {value(2, "1e309")}, "stress of row 2 is not a finite number"},
      {"stress not a number", {value(2, "nan")}, "stress of row 2 is not a finite"},
      {"zero resistivity", {value(3, "0")}, "resistivity of row 2 is not greater than 0"},
      {"negative resistivity", {value(1, "-1e14")}, "resistivity of row 1 is not greater than 0"},
  };
  {
    // If the unchanged table were refused, the cases below could fail for a reason other than
    // their own change.
    ScratchDir dir;
    write_file(dir / "rho_vol.in", table);
    EXPECT_NO_THROW(read_resistivity_table((dir / "rho_vol.in").string())) << "the base table is refused";
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_file(dir / "rho_vol.in", file_changes::changed(table, c.changes));
    try {
      read_resistivity_table((dir / "rho_vol.in").string());
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "table accepted";
    } catch (const DriverError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("rho_vol.in"), std::string::npos) << message;
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
  }
}
