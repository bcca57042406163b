// The driver's inputs without an end (a device) or without white space are
// refused with a message naming the file, instead of being read until the
// memory runs out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

TEST(DriverUnboundedInputs, an_endless_or_wordless_input_is_refused_with_its_name) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero on this system";
  {
    ScratchDir dir;
    fs::create_symlink("/dev/zero", dir / "vferrin.in");
    const ProgramResult r = run_program(VFERRIN_PATH, {}, dir.path());
    EXPECT_EQ(r.status, 1);
    // A device is refused before it is read.
    EXPECT_NE(r.err.find("Can not open file vferrin.in for reading: vferrin.in is a character device, not a regular "
                         "file"),
              std::string::npos)
        << r.err;
  }
  {
    ScratchDir dir;
    write_file(dir / "vferrin.in", std::string(5000, '1') + "\n");
    const ProgramResult r = run_program(VFERRIN_PATH, {}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("File vferrin.in: a word of more than 4096 characters"), std::string::npos) << r.err;
  }
  {
    ScratchDir dir;
    write_file(dir / "vferrin.in",
               "long word table run\n1\nnull 0\npoint 0\nain 0\nvol 1\nnv 1\nb: 2\ncomponent 1\nvstep 1\n");
    write_file(dir / "rho_vol.in", "0 " + std::string(5000, '1') + "\n");
    const ProgramResult r = run_program(VFERRIN_PATH, {}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("File rho_vol.in: a word of more than 4096 characters"), std::string::npos) << r.err;
  }
}

}  // namespace
