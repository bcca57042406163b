// Forms of input that editors and mistakes produce: a byte-order mark before
// the text, a negative frequency, a directory in the place of an input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/file_changes.h"
#include "tests/support/small_problems.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using file_changes::changed;
using file_changes::value_on_line;

// The mark U+FEFF in UTF-8, kept as a std::string so that + can put it before a file's text or a
// name.
const std::string bom = "\xEF\xBB\xBF";
const std::string sphere = small_problems::sphere_above_plane(30);
// The sphere in a capacitive-resistive field at 50 Hz (the frequency alone
// on line 2).
const std::string resistive_sphere = "2 1 0 0.0\n50\n1\n1\n0 1 100.0 0.0\n4 30 0.0 2.0 1.0 1.0 -90.0 90.0\n";

TEST(InputForms, a_byte_order_mark_is_not_part_of_the_first_value_or_name) {
  ScratchDir dir;
  // Both input files start with the mark. Left in place, it would spoil the first number of
  // norvex.in and become part of the first name in fnam.in.
  write_file(dir / "norvex.in", bom + sphere);
  write_file(dir / "fnam.in", bom + "b1s1 b1s2\n");
  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "b1s1"));
  // The exit status alone would not show this: a run that kept the mark could still succeed and
  // write its result under the marked name.
  EXPECT_FALSE(fs::exists(dir / (bom + "b1s1")));
}

TEST(InputForms, faulty_forms_are_refused_with_the_file_and_the_reason) {
  const struct {
    const char* name;
    std::string problem;  // empty: norvex.in is a directory
    // When true, a directory takes the place of norvex.q after a first run.
    bool charges_directory;
    // A positive mode such as "7" makes the run use stored results, which is what brings it to
    // norvex.q; "-1" does not force them.
    const char* mode;
    const char* message;
  } cases[] = {
      {"negative frequency", changed(resistive_sphere, value_on_line(2, 1, "-50")), false, "-1",
       "Error in norvex.in, line 2: expected frequency in Hz of 0 or more, found \"-50\""},
      {"problem file is a directory", "", false, "-1", "Error in norvex.in: it is a directory, not a problem file."},
      {"stored charges are a directory", sphere, true, "7",
       "Can not open file norvex.q for reading: norvex.q is a directory, not a file"},
  };
  {
    // The unchanged base must run first, so that the refusal of the first case can only come from
    // the -50.
    ScratchDir dir;
    write_file(dir / "norvex.in", resistive_sphere);
    write_file(dir / "fnam.in", "b1s1 b1s2\n");
    const ProgramResult valid = run_program(ferrinl_path(), {"-1"}, dir.path());
    EXPECT_EQ(valid.status, 0) << "the base of the negative frequency is refused: " << valid.err;
  }
  for (const auto& c : cases) {
    ScratchDir dir;
    write_file(dir / "fnam.in", "b1s1 b1s2\n");
    if (c.problem.empty())
      fs::create_directory(dir / "norvex.in");
    else
      write_file(dir / "norvex.in", c.problem);
    if (c.charges_directory) {
      // The run with "-1" comes first so that norvex.q is the stored input at fault. The file has
      // to be removed before the directory is made, since create_directory cannot replace a
      // regular file.
      ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
      fs::remove(dir / "norvex.q");
      fs::create_directory(dir / "norvex.q");
    }
    const ProgramResult r = run_program(ferrinl_path(), {c.mode}, dir.path());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
  }
}

// A frequency below 1e-6 Hz, 0 included, is the d.c. limit.
TEST(InputForms, a_zero_frequency_is_the_dc_limit) {
  ScratchDir dir;
  write_file(dir / "norvex.in", changed(resistive_sphere, value_on_line(2, 1, "0")));
  write_file(dir / "fnam.in", "b1s1 b1s2\n");
  const ProgramResult r = run_program(ferrinl_path(), {"-1"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_file(dir / "norvex.out").find("** D.C. Field **"), std::string::npos);
}

}  // namespace
