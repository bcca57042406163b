// A refined mesh as a problem file: every segment of norvex.in keeps its
// kind and fixed data, and is written as consecutive sub-segments, each with
// elements of one length (in the segment's parameter). Nothing new in the
// format: a sub-segment is an ordinary segment that the next one is attached
// to, so every split point is a junction of the boundary.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "solver/problem/parse_problem.h"

// The elements of one segment of the file: their ends as fractions of the
// segment's parameter range, 0 = breaks.front() < ... < breaks.back() = 1.
struct SegmentMesh {
  std::vector<double> breaks;
};

// The mesh of the whole file: one SegmentMesh per segment, in file order
// (the order of ProblemRecord::segments).
struct RefinedMesh {
  std::vector<SegmentMesh> segments;
};

// The file's own mesh: n equal steps on a segment of n elements.
//
// Inputs:
//   parsed  norvex.in as parsed
// Returns one SegmentMesh per segment of parsed.record.
RefinedMesh file_mesh(const ParsedProblem& parsed);

// The problem text of a refined mesh: the text of norvex.in with every
// segment block replaced by its sub-segments (runs of elements of equal
// parameter step, each written as a segment of that many elements) and the
// boundaries' segment counts changed to match. Every other value is copied
// as the file writes it; what follows the last boundary is left out.
//
// Inputs:
//   original  the text of norvex.in
//   parsed    that text as parsed (the reader accepted it)
//   mesh      the breaks per segment
// Returns the text.
// Throws RunError when the text does not follow the grammar the parser
// accepted (it cannot, unless the two disagree).
std::string refined_problem_text(const std::string& original, const ParsedProblem& parsed, const RefinedMesh& mesh);

// Checks that a refined text, as parsed, places the nodes the mesh asks
// for: for every segment, its first node where the original segment
// starts, and the element count of every sub-segment. A sub-segment that
// the reader attached elsewhere (its rules for arcs that follow arcs) is
// caught here rather than solved.
//
// Inputs:
//   original  norvex.in as parsed
//   refined   the refined text as parsed
//   mesh      the breaks per segment
// Throws RunError naming the boundary and segment that moved.
void check_refined_nodes(const ParsedProblem& original, const ParsedProblem& refined, const RefinedMesh& mesh);

// The node count of a mesh: the file's nodes plus one per break added.
//
// Inputs:
//   parsed  norvex.in as parsed
//   mesh    the breaks per segment
// Returns last_node + 1 of the refined problem.
int mesh_node_count(const ParsedProblem& parsed, const RefinedMesh& mesh);

// One element of a refined mesh: where it is in the mesh and which nodes
// the refined problem gave it.
struct MeshElement {
  std::size_t segment = 0;  // index into RefinedMesh::segments
  std::size_t piece = 0;    // its break: the element runs from breaks[piece] to breaks[piece + 1]
  int start = 0, end = 0;   // its nodes in the refined problem
};

// Every element of a refined mesh with its nodes.
//
// Inputs:
//   refined  the refined text as parsed
//   mesh     the breaks per segment (of the original file)
// Returns the elements segment by segment, in the order of the breaks.
std::vector<MeshElement> mesh_elements(const ParsedProblem& refined, const RefinedMesh& mesh);
