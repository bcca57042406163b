// Inputs without an end or without white space (a device such as /dev/zero
// linked in their place, a file that is not text) are refused with a
// message naming the file, instead of being read until the memory runs out.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_changes.h"
#include "tests/support/reliability_fixtures.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

TEST(UnboundedInputs, an_endless_or_wordless_input_is_refused_with_its_name) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero on this system";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* mode;
    const char* message;
  };
  const auto endless = [](const char* name) {
    return [name](const fs::path& dir) {
      fs::remove(dir / name);
      fs::create_symlink("/dev/zero", dir / name);
    };
  };
  const auto long_word = [](const char* name) {
    return [name](const fs::path& dir) { write_file(dir / name, std::string(5000, '7') + "\n"); };
  };
  const std::vector<Case> cases = {
      {"problem file of /dev/zero", endless("norvex.in"), "-1",
       "Can not open file norvex.in for reading: norvex.in is a character device, not a regular file"},
      {"problem file of 65 MiB",
       [](const fs::path& dir) { write_file(dir / "norvex.in", std::string(65 << 20, ' ')); }, "-1",
       "Error in norvex.in: the file is larger than 64 MiB"},
      {"table names of /dev/zero", endless("fnam.in"), "-1",
       "Can not open file fnam.in for reading: fnam.in is a character device, not a regular file"},
      {"table names, a word of 5000 characters", long_word("fnam.in"), "-1",
       "Error in file fnam.in: a name of more than 4096 characters"},
      {"driver's flag file of /dev/zero", endless("v_norvex.itr"), "0",
       "Can not open file v_norvex.itr for reading: v_norvex.itr is a character device, not a regular file"},
      {"driver's flag file, a word of 5000 characters", long_word("v_norvex.itr"), "0",
       "Error in file v_norvex.itr: a word of more than 4096 characters"},
      {"stored charges whose first value is a word of 5000 characters",
       [](const fs::path& dir) {
         write_file(dir / "norvex.q", file_changes::with_value(read_file(dir / "norvex.q"), 0, std::string(5000, '7')));
         fs::remove(dir / "norvex.fpr");  // results of an earlier version: read without a record
       },
       "7",
       "Error in file norvex.q: a word of more than 4096 characters"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    reliability::write_tiny_problem(dir.path());
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    c.spoil(dir.path());
    const ProgramResult r = run_program(ferrinl_path(), {c.mode}, dir.path());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
  }
}

}  // namespace

namespace {

// Console answers without an end: an endless number, and answers the
// dialogue cannot use without end (as "yes y" gives them). Each dialogue
// ends within its bound of invalid answers, as at the end of the input, and
// what it printed stays small.
TEST(UnboundedInputs, endless_console_answers_end_the_dialogue) {
  const std::string digits(4 << 20, '1');  // one "number" of 4 MiB
  std::string yes;
  for (int k = 0; k < 200000; ++k) yes += "y\n";
  const struct {
    const char* name;
    const char* mode;
    const std::string* input;
  } cases[] = {{"typed-in points, endless y", "1", &yes},
               {"field along lines, endless y", "2", &yes},
               {"field along lines, an endless number", "2", &digits},
               {"equipotential lines, endless y", "3", &yes}};
  for (const auto& c : cases) {
    ScratchDir dir;
    reliability::write_tiny_problem(dir.path());
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    const ProgramResult r = run_program(ferrinl_path(), {c.mode}, dir.path(), *c.input);
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_LT(r.out.size(), std::size_t(1) << 20) << c.name;
    if (c.input == &yes) {
      EXPECT_NE(r.out.find("100 answers in a row were not understood"), std::string::npos) << c.name;
    }
  }
}

// The endless inputs of the attack on the dialogues, in every run mode with
// a dialogue: one word without end ("yes 1 | tr -d '\\n'"), a number out of
// every range without end ("yes 1000000000") and a count beyond its bound
// without end ("yes 1000000"). Each ends by itself, soon, with bounded
// output, as at the end of the input.
TEST(UnboundedInputs, every_dialogue_ends_by_itself) {
  const std::string endless_word(4 << 20, '1');
  const auto repeated = [](const std::string& line) {
    std::string text;
    while (text.size() < (std::size_t(2) << 20)) text += line;
    return text;
  };
  const std::string huge_numbers = repeated("1000000000\n"), large_counts = repeated("1000000\n");
  for (const char* mode : {"1", "2", "3", "4", "5", "6"})
    for (const std::string* input : {&endless_word, &huge_numbers, &large_counts}) {
      const std::string what = std::string("mode ") + mode + ", " +
                               (input == &endless_word ? "an endless word" : input->substr(0, input->find('\n')));
      ScratchDir dir;
      reliability::write_tiny_problem(dir.path());
      ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
      RunOptions options;
      options.kill_after_seconds = 120.0;  // a dialogue without end fails here instead of blocking the tests
      const auto start = std::chrono::steady_clock::now();
      const ProgramResult r = run_program(ferrinl_path(), {mode}, dir.path(), *input, options);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_EQ(r.status, 0) << what << ": " << r.err;
      EXPECT_LT(seconds, 30.0) << what;
      EXPECT_LT(r.out.size(), std::size_t(1) << 20) << what;
      for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_LT(fs::file_size(e.path()), std::uintmax_t(1) << 20) << what << ": " << e.path();
      if (input == &endless_word) {
        EXPECT_NE(r.out.find("characters without a break: the dialogue ends as at the end of the input"),
                  std::string::npos)
            << what;
      }
    }
}

// The counts a user types have bounds, and a count beyond one is an answer
// the dialogue cannot use: asked again, and an answer file that asks for
// more is refused that way (here it then ends).
TEST(UnboundedInputs, a_count_beyond_its_bound_is_asked_again) {
  const struct {
    const char* mode;
    const char* answers;
    const char* hint;
  } cases[] = {
      {"2", "101\n", "Please type a whole number from 0 to 100."},
      {"3", "101\n", "Please type a whole number from 0 to 100."},
      {"4", "1\n1\n361\n", "Please type a whole number from 1 to 360."},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    reliability::write_tiny_problem(dir.path());
    ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
    const ProgramResult r = run_program(ferrinl_path(), {c.mode}, dir.path(), c.answers);
    EXPECT_EQ(r.status, 0) << c.mode << r.err;
    EXPECT_NE(r.out.find(c.hint), std::string::npos) << c.mode << r.out;
  }
}

// Stored node results without an end (digits without white space) are read
// word by word with a bound, and refused.
TEST(UnboundedInputs, endless_stored_results_are_refused) {
  ScratchDir dir;
  reliability::write_tiny_problem(dir.path());
  ASSERT_EQ(run_program(ferrinl_path(), {"-1"}, dir.path()).status, 0);
  // Results of an earlier version, without the record that would refuse the
  // changed file before it is read.
  fs::remove(dir / "norvex.fpr");
  write_file(dir / "norvex.rsl", "3\n" + std::string(8 << 20, '7'));
  const ProgramResult r = run_program(ferrinl_path(), {"7"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error in file norvex.rsl"), std::string::npos) << r.err;
  write_file(dir / "norvex.rsl", "99999999999999999999999\n");
  const ProgramResult header = run_program(ferrinl_path(), {"7"}, dir.path());
  EXPECT_NE(header.err.find("the node of the maximum stress, 99999999999999999999999, is not a node"),
            std::string::npos)
      << header.err;
}

}  // namespace
