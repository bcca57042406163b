// What the problem reader saw besides the model: every segment as the file
// gives it and where the discretization put it, the values read (for the
// fingerprint of the stored results) and what follows the last boundary.
// The contour checks and the fingerprint work on it after reading.
#pragma once

#include <string>
#include <vector>

#include "solver/problem/discretize_segment.h"

struct SegmentRecord {
  int boundary = 0;      // 0-based
  int segment = 0;       // 0-based within the boundary
  int line = 0;          // line of norvex.in on which its block ends
  SegmentInput input;    // the values as the file gives them
  int first_node = 0;    // first node it placed (its elements follow)
  // Where the previous segment of the boundary ended before this one was
  // attached (segment > 0): an arc after a straight segment moves that node.
  double junction_r = 0.0, junction_z = 0.0;
};

struct ProblemRecord {
  std::vector<SegmentRecord> segments;  // in file order
  // Every value read, in file order, as the reader converted it; without the
  // stored-results flag (it says what to do, not what the problem is).
  std::vector<double> values;
  // What follows the last boundary when it begins with a number: its line
  // and the first few words (empty when nothing or notes follow).
  int trailing_line = 0;
  std::string trailing_text;
};
