// Inputs without an end or without white space (a device such as /dev/zero
// linked in their place, a file that is not text) are refused with a
// message naming the file, instead of being read until the memory runs out.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/reliability_fixtures.h"
#include "tests/test_support.h"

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
  const std::vector<Case> cases = {
      {"problem file", endless("norvex.in"), "-1", "Error in norvex.in: the file is larger than 64 MiB"},
      {"table names", endless("fnam.in"), "-1", "Error in file fnam.in: a name of more than 4096 characters"},
      {"driver's flag file", endless("v_norvex.itr"), "0",
       "Error in file v_norvex.itr: a word of more than 4096 characters"},
      {"stored charges of one long word",
       [](const fs::path& dir) { write_file(dir / "norvex.q", std::string(5000, '7') + "\n"); }, "7",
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
