// The driver's settings file: forcing rules, lists, history steps and the
// messages for faulty content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver_error.h"
#include "driver/read_driver_settings.h"
#include "driver/write_handover_files.h"
#include "tests/support/test_support.h"

using namespace test_support;

namespace {

// The values of one settings file, in file order.
struct SettingsText {
  // The defaults form an accepted file: a series with volume iteration on and surface and charge
  // iteration off. Tests change single fields from here. Values are kept as text, so words,
  // decimals or nothing at all can be put where a number belongs.
  std::string iterate = "1", null_condition = "0", point_file = "0", initial_charge = "0";
  // The count and the list are separate fields, so a test can let them disagree, such as a count
  // of 0 with one boundary still listed.
  std::string vol = "1", boundary_count = "1", boundaries = "2", component = "1", vol_step = "1";
  // Ranges are given in the compact form that ranges_text expands: "1 10 12" is one range running
  // from 10 to 12.
  std::string sur = "0", element_ranges = "1 10 12", sur_step = "1";
  std::string charge = "0", node_ranges = "1 0 5";
  std::string max_iterations = "10", tolerance = "1.0";
};

// A range list "count first last first last ..." gets one label per range.
std::string ranges_text(const std::string& ranges) {
  std::vector<std::string> words;
  std::string w;
  // The added blank ends the last word; without it the word still being collected in w would be
  // lost.
  for (char c : ranges + " ") {
    if (c == ' ') { if (!w.empty()) words.push_back(w); w.clear(); } else w += c;
  }
  // The first word is the count and is written as given, not checked against the ranges that
  // follow. "0 3 8" becomes "count= 0" and still one line "range: 3 8". The string must hold at
  // least one word.
  std::string text = "count= " + words[0] + "\n";
  // Words are taken in pairs after the count; a last word without a partner is dropped.
  for (std::size_t i = 1; i + 1 < words.size(); i += 2)
    text += "range: " + words[i] + " " + words[i + 1] + "\n";
  return text;
}

// Writes the entries in the fixed order of the settings file, each value after a label, except the
// title and the iterate flag, which stand alone on their lines. The tolerance comes last, so an
// empty one leaves its label with no value behind it and the file ends early.
std::string settings_file(const SettingsText& t) {
  return "Driver settings for tests\n" + t.iterate + "\nnull= " + t.null_condition +
         "\npoint_file= " + t.point_file + "\ninitial_charge= " + t.initial_charge +
         "\nvol= " + t.vol + "\nnv= " + t.boundary_count + "\nboundaries: " + t.boundaries +
         "\ncomponent= " + t.component + "\nvol_step= " + t.vol_step + "\nsur= " + t.sur + "\n" +
         ranges_text(t.element_ranges) + "sur_step= " + t.sur_step + "\ncharge= " + t.charge + "\n" +
         ranges_text(t.node_ranges) + "max_it= " + t.max_iterations + "\ntol= " + t.tolerance + "\n";
}

// Three rows, used for both the volume and the surface table; the tests count on the three
// stresses.
const char* const kTable = "0 1e14\n10 1e12\n20 1e10\n";

// Runs reading and handing over in one go, as the forcing test needs both the returned settings
// and the written files. Both tables are always laid out, so a table that stays empty in the
// result was skipped by the reader, not missing.
DriverSettings read_in(const ScratchDir& dir, const SettingsText& t) {
  write_file(dir / "vferrin.in", settings_file(t));
  write_file(dir / "rho_vol.in", kTable);
  write_file(dir / "rho_sur.in", kTable);
  // The two driver calls below take no path, so the scratch directory has to be the current one
  // before they run.
  WorkingDir here(dir.path());
  const DriverSettings settings = read_driver_settings();
  write_settings_files(settings);
  return settings;
}

// Gives the text of the DriverError, or "" if the settings were accepted. Other exceptions pass
// through and fail the test.
std::string message_of(const ScratchDir& dir, const SettingsText& t) {
  try {
    read_in(dir, t);
  } catch (const DriverError& e) {
    return e.what();
  }
  return "";
}

// One row of the forcing table: the texts put into the file, then the numbers expected after
// reading. Rows are filled by position, so the order of the members must match the rows.
struct ForcingCase {
  const char* name;
  const char *iterate, *null_condition, *point_file, *initial_charge, *vol, *sur, *charge, *max_it;
  int null_expected, point_file_expected, initial_charge_expected;
  int vol_expected, sur_expected, charge_expected, max_it_expected;
};

}  // namespace

// With an iterate flag other than 1, all three iterations go off and the run limit becomes 1,
// whatever max_it says; the null condition then decides whether the point file and initial charge
// flags survive. With flag 1, the null condition and initial charges go off, and charge iteration
// stays on only if volume and surface are off. The flag itself is handed over as written: a 2
// stays 2 in v_norvex.itr.
TEST(DriverSettings, forcing_rules_switch_settings_off) {
  const ForcingCase cases[] = {
      {"plain run switches every iteration off", "0", "1", "1", "1", "1", "1", "1", "10", 1, 0, 0, 0, 0, 0, 1},
      {"plain run keeps the solver flags", "0", "0", "1", "1", "1", "0", "0", "10", 0, 1, 1, 0, 0, 0, 1},
      {"iterating forbids the null condition and initial charges", "1", "1", "1", "1", "1", "0", "1", "10",
       0, 1, 0, 1, 0, 0, 10},
      {"charge accumulation alone stays on", "1", "0", "0", "1", "0", "0", "1", "7", 0, 0, 0, 0, 0, 1, 7},
      {"surface iteration switches charge off", "1", "0", "0", "0", "0", "1", "1", "7", 0, 0, 0, 0, 1, 0, 7},
      {"an iterate flag other than 1 is a plain run", "2", "1", "0", "0", "1", "1", "1", "5", 1, 0, 0, 0, 0, 0, 1},
      {"no iteration below one run", "1", "0", "0", "0", "1", "0", "0", "0", 0, 0, 0, 1, 0, 0, 1},
  };
  for (const ForcingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    SettingsText t;
    t.iterate = c.iterate;
    t.null_condition = c.null_condition;
    t.point_file = c.point_file;
    t.initial_charge = c.initial_charge;
    t.vol = c.vol;
    t.sur = c.sur;
    t.charge = c.charge;
    t.max_iterations = c.max_it;
    const DriverSettings s = read_in(dir, t);
    EXPECT_EQ(s.null_condition, c.null_expected);
    EXPECT_EQ(s.sur_point_file_flag, c.point_file_expected);
    EXPECT_EQ(s.initial_charge_flag, c.initial_charge_expected);
    EXPECT_EQ(s.vol_iterate, c.vol_expected);
    EXPECT_EQ(s.sur_iterate, c.sur_expected);
    EXPECT_EQ(s.charge_iterate, c.charge_expected);
    EXPECT_EQ(s.max_iterations, c.max_it_expected);
    // The run-wide files carry the values after forcing.
    EXPECT_EQ(read_file(dir / "v_norvex.itr"), std::string(c.iterate) + "\n");
    EXPECT_EQ(read_file(dir / "v_norvex.null"), std::to_string(c.null_expected) + "\n");
    EXPECT_EQ(read_file(dir / "v_norvex.ain"), std::to_string(c.initial_charge_expected) + "\n");
  }
}

// A count of 0 still takes one boundary or range from the file. If it did not, the entries after
// it would shift, which the component, run limit and tolerance checks would show.
TEST(DriverSettings, empty_lists_still_consume_one_entry) {
  ScratchDir dir;
  SettingsText t;
  t.boundary_count = "0";
  t.boundaries = "4";
  t.element_ranges = "0 3 8";
  t.node_ranges = "0 2 6";
  t.component = "3";
  t.tolerance = "2.5";
  const DriverSettings s = read_in(dir, t);
  // Boundaries are numbered from 1 in the file and from 0 in the settings, so 4 becomes 3. Range
  // ends are kept as they are.
  EXPECT_EQ(s.vol_boundaries, std::vector<int>{3});
  EXPECT_EQ(s.stress_component, 3);
  EXPECT_EQ(s.sur_range_first, std::vector<int>{3});
  EXPECT_EQ(s.sur_range_last, std::vector<int>{8});
  // Both ends count: 8 - 3 + 1 = 6.
  EXPECT_EQ(s.sur_element_total, 6);
  EXPECT_EQ(s.charge_range_first, std::vector<int>{2});
  EXPECT_EQ(s.charge_range_last, std::vector<int>{6});
  EXPECT_EQ(s.max_iterations, 10);
  EXPECT_DOUBLE_EQ(s.tolerance_percent, 2.5);
  EXPECT_EQ(s.vol_table.stress.size(), 3u);
  EXPECT_TRUE(s.sur_table.stress.empty());  // surface iteration off: table not read
}

TEST(DriverSettings, lists_grow_beyond_fifteen_entries) {
  ScratchDir dir;
  SettingsText t;
  t.sur = "1";
  t.vol = "0";
  t.boundary_count = "20";
  // The default "2" has to go first, or the first appended number would join it to make 21.
  t.boundaries.clear();
  std::string ranges = "17";
  for (int k = 1; k <= 20; ++k) t.boundaries += std::to_string(k) + " ";
  // Ranges of three elements, 0 to 2, 10 to 12 and so on up to 160 to 162, which gives 17 * 3
  // elements in total.
  for (int k = 0; k < 17; ++k) {
    ranges += ' ';
    ranges += std::to_string(10 * k);
    ranges += ' ';
    ranges += std::to_string(10 * k + 2);
  }
  t.element_ranges = ranges;
  const DriverSettings s = read_in(dir, t);
  ASSERT_EQ(s.vol_boundaries.size(), 20u);
  // The list is read and shifted to start from 0 even though volume iteration is off: the last
  // entry, 20, becomes 19.
  EXPECT_EQ(s.vol_boundaries.back(), 19);
  ASSERT_EQ(s.sur_range_first.size(), 17u);
  EXPECT_EQ(s.sur_range_first.back(), 160);
  EXPECT_EQ(s.sur_range_last.back(), 162);
  EXPECT_EQ(s.sur_element_total, 17 * 3);
}

TEST(DriverSettings, history_steps_below_one_are_taken_as_one) {
  const std::pair<const char*, int> cases[] = {{"0", 1}, {"-3", 1}, {"1", 1}, {"4", 4}};
  for (const auto& [step, expected] : cases) {
    SCOPED_TRACE(step);
    ScratchDir dir;
    SettingsText t;
    t.vol_step = step;
    t.sur_step = step;
    const DriverSettings s = read_in(dir, t);
    EXPECT_EQ(s.vol_history_step, expected);
    EXPECT_EQ(s.sur_history_step, expected);
  }
}

// Each case changes a fresh set of defaults, so the message can come only from the listed changes.
// The pairs with an iteration on and off show that boundaries, element ranges and the tolerance
// are checked only where they are used.
TEST(DriverSettings, faulty_values_are_named_in_the_message) {
  using Field = std::string SettingsText::*;
  // A pointer to member lets a table row name the field it changes.
  struct Change {
    Field field;
    const char* value;
  };
  struct FaultCase {
    const char* name;
    std::vector<Change> changes;
    const char* expected;  // part of the message ("" = accepted)
  };
  const FaultCase cases[] = {
      {"file ends early", {{&SettingsText::tolerance, ""}}, "ends before tolerance_percent"},
      {"word for a number", {{&SettingsText::max_iterations, "many"}}, "max_iterations is not an integer: \"many\""},
      {"decimal for an integer", {{&SettingsText::component, "1.5"}}, "stress_component is not an integer"},
      {"negative count", {{&SettingsText::boundary_count, "-2"}}, "negative"},
      {"boundary 0 of an iteration that is on", {{&SettingsText::boundaries, "0"}}, "volume boundary 1 must be 1 or more"},
      {"boundary 0 of an iteration that is off", {{&SettingsText::boundaries, "0"}, {&SettingsText::vol, "0"}}, ""},
      {"backward element range in use",
       {{&SettingsText::sur, "1"}, {&SettingsText::vol, "0"}, {&SettingsText::element_ranges, "1 12 10"}},
       "element range 1 must run"},
      {"backward element range not in use", {{&SettingsText::element_ranges, "1 12 10"}}, ""},
      {"stress component out of range", {{&SettingsText::component, "4"}}, "stress_component must be 1"},
      {"tolerance not a number", {{&SettingsText::tolerance, "1%"}}, "tolerance_percent is not a number"},
      // A series could never converge.
      {"tolerance of 0 with an iteration on", {{&SettingsText::tolerance, "0"}},
       "tolerance_percent must be greater than 0 (a series with 0 can never converge)"},
      {"negative tolerance", {{&SettingsText::tolerance, "-1"}}, "tolerance_percent must be greater than 0"},
      {"tolerance of 0 in a plain run", {{&SettingsText::tolerance, "0"}, {&SettingsText::iterate, "0"}}, ""},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    SettingsText t;
    for (const Change& change : c.changes) (t.*change.field).assign(change.value);
    const std::string message = message_of(dir, t);
    // Accepted cases need their own branch: searching for "" succeeds in any message and would
    // hide an error.
    if (std::string(c.expected).empty()) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find("vferrin.in"), std::string::npos) << message;
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
  }
}

// Calls the reader directly, because read_in would create the very files that have to be missing
// here.
TEST(DriverSettings, missing_files_are_reported_and_nothing_is_handed_over) {
  ScratchDir dir;
  WorkingDir here(dir.path());
  try {
    read_driver_settings();
    FAIL() << "no error for a missing settings file";
  } catch (const DriverError& e) {
    EXPECT_STREQ(e.what(), "Can not open file vferrin.in for reading !\n");
  }
  // Surface iteration is off in the defaults, so the volume table is the only one the reader asks
  // for.
  write_file(dir / "vferrin.in", settings_file(SettingsText{}));  // volume iteration on, no table
  try {
    read_driver_settings();
    FAIL() << "no error for a missing volume table";
  } catch (const DriverError& e) {
    EXPECT_STREQ(e.what(), "Can not open file rho_vol.in for reading !\n");
  }
  // Reading writes nothing: the settings are handed to the solver only once
  // the whole file has been read.
  for (const char* name : {"v_norvex.itr", "v_norvex.null", "v_norvex.ain"})
    EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
}
