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

// The count on the first line, then that many records.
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

// Reads the count and, for each element range k (first[k] to last[k]), the
// records of its nodes first[k] to last[k] + 1, checking their node numbers.
TangentialFile read_tangential_file(const std::string& name, const std::vector<int>& first,
                                    const std::vector<int>& last);

// The first `needed` numbers of a one-column file ("norvex.ara": m^2,
// "norvex.en": V/m). `what` names the values in messages; `hint`, if not
// empty, is added to the message when the file holds too few of them.
std::vector<double> read_value_column(const std::string& name, std::size_t needed,
                                     const std::string& what, const std::string& hint = "");
