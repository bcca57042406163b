/*
 * Runs preserve_and_wipe_files on real files in a scratch directory and compares the names left
 * afterwards. Two groups are wiped independently, each only if its own trigger file exists:
 * norvex.con for the norvex outputs, boun1s1 for the boundary tables. Without norvex.in the call
 * throws and deletes nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "solver/run/preserve_and_wipe_files.h"
#include "solver/run/run_error.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

void make_files(const ScratchDir& dir, std::initializer_list<const char*> names) {
  // The content is derived from the name, so a test can show that a kept file is unaltered, not
  // merely present.
  for (const char* n : names) write_file(dir / n, std::string("content of ") + n);
}

TEST(PreserveAndWipe, KeepsProblemAndStoredResultsDeletesTheRest) {
  ScratchDir dir;
  // Both triggers are present, so 8 of these 18 files go; the v_norvex files stay, as their names
  // only contain the prefix.
  make_files(dir, {"norvex.in", "norvex.q", "norvex.rsl", "norvex.qin", "norvex.con", "norvex.out",
                   "norvex.en", "norvex.ara", "norvex.etan", "norvex.ernt", "boun1s1", "boun1s2",
                   "v_norvex.itr", "v_norvex.vol", "fnam.in", "vferrin.in", "rho_vol.in", "other.txt"});
  preserve_and_wipe_files(dir.path());
  EXPECT_EQ(files_in(dir.path()),
            (std::set<std::string>{"norvex.in", "norvex.q", "norvex.rsl", "norvex.qin", "v_norvex.itr",
                                   "v_norvex.vol", "fnam.in", "vferrin.in", "rho_vol.in", "other.txt"}));
  EXPECT_EQ(read_file(dir / "norvex.q"), "content of norvex.q");
  EXPECT_EQ(read_file(dir / "norvex.in"), "content of norvex.in");
}

TEST(PreserveAndWipe, WithoutContourFileNothingOfThePrefixIsDeleted) {
  ScratchDir dir;
  make_files(dir, {"norvex.in", "norvex.out", "norvex.en"});
  preserve_and_wipe_files(dir.path());
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"norvex.in", "norvex.out", "norvex.en"}));
}

TEST(PreserveAndWipe, BoundaryTablesGoOnlyWhenTheFirstOneExists) {
  ScratchDir dir;
  make_files(dir, {"norvex.in", "boun2s1", "bounce.dat"});
  preserve_and_wipe_files(dir.path());
  EXPECT_TRUE(fs::exists(dir / "boun2s1"));
  make_files(dir, {"boun1s1"});
  preserve_and_wipe_files(dir.path());
  // bounce.dat goes too: a name only has to begin with boun, not look like a boundary table.
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"norvex.in"}));
}

TEST(PreserveAndWipe, MissingProblemFileFailsAndTouchesNothing) {
  ScratchDir dir;
  // With norvex.con present the wipe would go ahead if norvex.in were not checked first.
  make_files(dir, {"norvex.con", "norvex.out"});
  EXPECT_THROW(preserve_and_wipe_files(dir.path()), RunError);
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"norvex.con", "norvex.out"}));
}

TEST(PreserveAndWipe, DirectoriesWithThePrefixAreLeftAlone) {
  ScratchDir dir;
  make_files(dir, {"norvex.in", "norvex.con"});
  fs::create_directory(dir / "norvex.d");
  preserve_and_wipe_files(dir.path());
  EXPECT_TRUE(fs::is_directory(dir / "norvex.d"));
  // Shows that the wipe did run, so norvex.d was really passed over.
  EXPECT_FALSE(fs::exists(dir / "norvex.con"));
}

}  // namespace
