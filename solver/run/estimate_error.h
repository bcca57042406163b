// The error estimate of a solution: the problem solved as given and again
// with every segment's element count doubled, each in a private temporary
// directory. The user's directory gets only "norvex.sum": the summary of
// the given mesh followed by the estimate, which is printed on the console
// as well.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "solver/run/run_options.h"

// Solves the working directory's problem on both meshes and writes
// "norvex.sum" there: the change of every boundary's highest stress and
// charge between the two meshes and the Richardson estimate of the given
// mesh's error assuming second-order convergence.
//
// Inputs:
//   options  the run's options (its thread count); each mesh goes through
//            the whole run sequence with them
// Throws RunError when norvex.in or fnam.in cannot be opened, when a
// solution fails (its message, the checks' refusals included), or when the
// temporary directory cannot be used.
void estimate_error(const RunOptions& options);

// One mesh's values, one record per boundary.
struct MeshValues {
  int elements = 0;
  std::vector<int> types;             // per boundary
  std::vector<double> highest_stress; // V/m, per boundary (interfaces: the higher side)
  std::vector<double> charge;         // C (planar C/m), magnitude of the total charge
};
// The values of one solved mesh (see MeshValues).
struct RunState;
MeshValues mesh_values(const RunState& run);

// The error estimate of a problem given as text, for a program that calls
// the solver as a library: both meshes solved in private directories (each
// removed afterwards), nothing shown on the console.
struct TextEstimate {
  std::string summary;   // norvex.sum of the given mesh
  std::string estimate;  // the text that follows it in the command line's norvex.sum
  MeshValues given, doubled;
};
// Inputs:
//   problem_text, names_text  the contents of norvex.in and fnam.in
//   thread_count              threads of the parallel stages, 0 for every core
//   solver                    the linear solver of both meshes (--solver)
// Throws RunError (ProblemError for a fault of the text) as a solving run does.
TextEstimate estimate_error_of_text(const std::string& problem_text, const std::string& names_text,
                                    int thread_count, SolverChoice solver = SolverChoice::automatic);
// Solves the problem files copied into dir (norvex.in, fnam.in) in a child
// process, so that only the child works in dir; its console goes to files
// of dir, and it leaves the values of its solution there (read_values).
//
// Inputs:
//   dir           the private directory of this solution
//   factor   every segment's element count is multiplied by it
//   options  the run's options (its thread count); the child goes through
//            the whole run sequence with them
//   which    names the solution in a message ("the doubled mesh")
// Throws RunError with the child's message when the solution fails (the
// checks' refusals included).
void solve_mesh(const std::filesystem::path& dir, int factor, const RunOptions& options, const std::string& which);

// The same solution in this process, relative to dir, for a program that
// calls the solver as a library: a child forked from a process whose OpenMP
// threads have run can hang in their pool (a second refinement in one Python
// session did).
//
// Inputs: as solve_mesh.
// Returns the values of the solution (what solve_mesh leaves for read_values).
// Throws RunError with the solution's message and which solution failed.
MeshValues solve_mesh_in_process(const std::filesystem::path& dir, int factor, const RunOptions& options,
                                 const std::string& which);

// The values that solve_mesh left in dir.
//
// Inputs:
//   dir  as given to solve_mesh
// Returns one record per boundary.
// Throws RunError when they cannot be read.
MeshValues read_values(const std::filesystem::path& dir);

// The estimate's text from the two meshes' values.
//
// Inputs:
//   given, doubled  the values of the given and the doubled mesh
//   planar          planar geometry (charges per metre)
// Returns the text appended to the summary and printed.
std::string estimate_text(const MeshValues& given, const MeshValues& doubled, bool planar);
