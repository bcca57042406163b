// The driver's inputs without an end (a device) or without white space are
// refused with a message naming the file, instead of being read until the
// memory runs out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/reliability_fixtures.h"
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

// A FIFO in place of an input would hang the series in its first read, one
// in place of an output in its open: it is refused at once, naming the file.
TEST(DriverUnboundedInputs, a_fifo_in_place_of_an_input_or_output_is_refused_at_once) {
  for (const char* name : {"vferrin.in", "rho_vol.in", "norvex.vol_it", "v_norvex.itr"}) {
    ScratchDir dir;
    reliability::write_tiny_problem(dir.path());
    write_file(dir / "vferrin.in",
               "long word table run\n1\nnull 0\npoint 0\nain 0\nvol 1\nnv 1\nb: 2\ncomponent 1\nvstep 1\n"
               "sur 0\nns 1\nr: 12 14\nsstep 1\ncharge 0\nnc 1\nn: 12 16\nmax_it 2\ntol 1e-9\n");
    write_file(dir / "rho_vol.in", "0 1e14\n1000 1e12\n");
    write_file(dir / "rho_sur.in", "0 1e15\n5 1e13\n");
    fs::remove(dir / name);
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0644), 0);
    RunOptions options;
    options.kill_after_seconds = 20.0;  // a hang fails the test instead of blocking it
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult r = run_program(VFERRIN_PATH, {}, dir.path(), "", options);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0) << name;
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.err.find(std::string("Can not open file ") + name), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string(name) + " is a FIFO (named pipe), not a regular file"), std::string::npos)
        << r.err;
  }
}

}  // namespace
