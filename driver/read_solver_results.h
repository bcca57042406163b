// Reading the files that the solver writes for the driver in each run:
// "norvex.ernt" (side-1 stresses of the nodes of the volume boundaries),
// "norvex.etan" (tangential stresses of the nodes of the element ranges),
// "norvex.ara" (node areas) and "norvex.en" (normal fields).
// A file that does not open gives "Can not open file NAME for reading !";
// a file that holds fewer values than needed, or a value that is not a
// finite number, names the file and the fault. Nothing is written here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One record of "norvex.ernt"; stresses in V/m, signed as the solver writes them.
struct StressRecord {
  int node = 0;
  double resultant = 0;
  double normal = 0;
  double tangential = 0;
};

// Reads "norvex.ernt": the count on the first line, then that many records.
//
// Inputs:
//   name  the file
// Returns the records in file order.
// Throws DriverError naming the file for a negative count, fewer records
// than announced or a word that is not a number.
std::vector<StressRecord> read_stress_file(const std::string& name);

// One record of "norvex.etan": node and |tangential stress| of side 1 (V/m).
struct TangentialRecord {
  int node = 0;
  double stress = 0;
};

struct TangentialFile {
  int count = 0;                          // the first line, passed on to "v_norvex.sur"
  std::vector<TangentialRecord> records;  // per range in order, nodes first .. last + 1
};

// Reads "norvex.etan": the count and, for each element range k, the records
// of its nodes first[k] to last[k] + 1, checking their node numbers.
//
// Inputs:
//   name         the file
//   first, last  per element range, its first and last element (as many
//                entries each)
// Returns the count and the records, per range in order.
// Throws DriverError naming the file for a missing value, a word that is not
// a number or a record of another node.
TangentialFile read_tangential_file(const std::string& name, const std::vector<int>& first,
                                    const std::vector<int>& last);

// Reads the first numbers of a one-column file ("norvex.ara": m^2,
// "norvex.en": V/m).
//
// Inputs:
//   name    the file
//   needed  how many values are read
//   what    names the values in messages
//   hint    if not empty, added to the message when the file holds too few
// Returns `needed` values in file order.
// Throws DriverError naming the file when it holds fewer words than needed
// or one of them is not a finite number.
std::vector<double> read_value_column(const std::string& name, std::size_t needed,
                                     const std::string& what, const std::string& hint = "");
