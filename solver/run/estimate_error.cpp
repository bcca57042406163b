/*
 * Measures how much a solution depends on its mesh: the same problem is solved with the given and
 * with doubled element counts, and the differences become a Richardson estimate. On the command
 * line a forked child solves each mesh in its own directory and leaves its numbers in a text file,
 * which the parent reads after the child has ended. The library entry solves both meshes without
 * that file and takes the numbers straight from the run. Both ways meet in MeshValues and share
 * the code that words the report. If the first mesh fails, the second is not started.
 */
#include "solver/run/estimate_error.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "solver/run/engineering_units.h"
#include "solver/base/dependent_child.h"
#include "solver/base/private_directory.h"
#include "solver/base/run_error.h"
#include "solver/run/run_sequence.h"
#include "solver/run/remove_leftovers.h"
#include "solver/run/run_state.h"
#include "solver/run/solve_in_directory.h"
#include "solver/run/summarize_results.h"
#include "solver/base/text_file.h"
#include "solver/run/write_summary.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* problem_file_name = "norvex.in";
constexpr const char* names_file_name = "fnam.in";
constexpr const char* values_file_name = "mesh.values";
constexpr const char* errors_file_name = "errors.txt";
// Beyond this relative change the two meshes disagree.
constexpr double agreement = 0.01;
// Second order, element lengths halved: the given mesh's error is the
// change times 2^2 / (2^2 - 1).
constexpr double richardson_factor = 4.0 / 3.0;

// Writes the node count and the number of boundaries, then one line per boundary, in the order
// read_values expects. Seventeen significant digits bring a double back unchanged, so the parent
// calculates with the child's exact values.
void write_values(const RunState& run) {
  const MeshValues v = mesh_values(run);
  TextFile file = open_for_writing(values_file_name);
  std::fprintf(file.get(), "%d %zu\n", v.elements, v.types.size());
  for (std::size_t b = 0; b < v.types.size(); ++b)
    std::fprintf(file.get(), "%d %.17g %.17g\n", v.types[b], v.highest_stress[b], v.charge[b]);
  close_checked(file);
}

// The solution of one mesh in the current directory (of the child), through
// the whole run sequence: the memory and contour checks included.
int solve_here(int factor, const RunOptions& options) {
  // The handlers turn a failure into status 1, because an exception leaving here would unwind
  // through the parent's stack frames that fork copied. Their text goes to stderr, which
  // solve_mesh has pointed at the errors file. The bad_alloc handler must precede the one for
  // std::exception, its base class.
  try {
    RunState run;
    start_run(run, options, -1.0);
    run.model.element_count_factor = factor;
    run_sequence(run, RunEntry::estimate_mesh);
    write_values(run);
  } catch (const RunError& e) {
    std::fputs(e.what(), stderr);
    return 1;
  } catch (const std::bad_alloc&) {
    std::fputs("\nError: not enough memory for this problem.\n", stderr);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\nError: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

void solve_mesh(const fs::path& dir, int factor, const RunOptions& options, const std::string& which) {
  // The child inherits a copy of all unflushed output and flushes it before it ends, so text still
  // pending for an open file would be written twice.
  std::fflush(nullptr);
  // Taken before the fork: in the child getpid gives the child's own number, and getppid may name
  // another process if the parent has already died.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw RunError("\nError: can not start the solution of " + which + ": " + std::strerror(errno) + "\n");
  if (pid == 0) {
    become_dependent_child(parent);
    int status = 1;
    // Both files are opened before chdir, so a relative dir still resolves against the parent's
    // working directory. If one of these steps fails, status stays 1 and the solution is not
    // attempted.
    const int quiet = open("/dev/null", O_WRONLY);
    const int errors = open((dir / errors_file_name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (quiet >= 0 && errors >= 0 && dup2(quiet, STDOUT_FILENO) >= 0 && dup2(errors, STDERR_FILENO) >= 0 &&
        chdir(dir.c_str()) == 0)
      status = solve_here(factor, options);
    // _exit does not flush stdio, hence the explicit flush. It also skips destructors, so the
    // child's copy of the parent's PrivateDirectory does not clean up a directory the parent still
    // uses.
    std::fflush(nullptr);
    _exit(status);
  }
  int status = 0;
  // A signal handled during the wait ends waitpid with EINTR while the child still runs, so the
  // wait is repeated.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw RunError("\nError: lost the solution of " + which + "\n");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  std::ifstream in(dir / errors_file_name);
  std::ostringstream text;
  text << in.rdbuf();
  std::string message = text.str();
  // A child killed by a signal may have written nothing; signal 9 then gives "ended by signal 9".
  // The text is also empty when the child could not open its errors file.
  if (message.empty())
    message = WIFSIGNALED(status) ? "\nError: the solver ended by signal " + std::to_string(WTERMSIG(status)) + "\n"
                                  : "\nError: the solver failed\n";
  throw RunError(message + "(in the solution of " + which + ")\n");
}

// Sets the run's directory instead of calling chdir, which would move the whole calling process.
// Only a RunError gets the name of the solution appended; other exceptions pass through unchanged.
MeshValues solve_mesh_in_process(const fs::path& dir, int factor, const RunOptions& options, const std::string& which) {
  try {
    RunState run;
    start_run(run, options, -1.0);
    run.directory = dir;
    run.console = false;
    run.model.element_count_factor = factor;
    run_sequence(run, RunEntry::estimate_mesh);
    return mesh_values(run);
  } catch (const RunError& e) {
    throw RunError(std::string(e.what()) + "(in the solution of " + which + ")\n");
  }
}

MeshValues read_values(const fs::path& dir) {
  std::ifstream in(dir / values_file_name);
  MeshValues v;
  std::size_t count = 0;
  in >> v.elements >> count;
  // A failed read still appends a record, so the size alone does not prove success. With a count
  // of 3 and a file cut after two records, the third pass appends zeros and the sizes match, but
  // the stream has failed and the check below throws. A missing file leaves count at 0 and throws
  // too.
  for (std::size_t b = 0; b < count && in; ++b) {
    int type = 0;
    double stress = 0, charge = 0;
    in >> type >> stress >> charge;
    v.types.push_back(type);
    v.highest_stress.push_back(stress);
    v.charge.push_back(charge);
  }
  if (!in || v.types.size() != count) throw RunError("\nError: lost the values of a solution.\n");
  return v;
}

namespace {

void copy_input(const fs::path& dir) {
  std::error_code made;
  fs::create_directory(dir, made);
  if (made)
    throw RunError("\nError: can not create the directory " + dir.string() + " for the error estimate: " +
                   made.message() + "\n");
  for (const char* name : {problem_file_name, names_file_name}) {
    std::error_code error;
    fs::copy_file(name, dir / name, error);
    if (error) throw RunError("Can not open file " + std::string(name) + " for reading !\n");
  }
}

// The sign is always printed: 0.025 gives "+2.5 %". The closing sentences of estimate_text rely on
// this when they strip the first character.
std::string percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.3g %%", 100.0 * fraction);
  return text;
}

std::string row(const std::string& boundary, const std::string& quantity, const std::string& given,
                const std::string& doubled, const std::string& change, const std::string& error) {
  char text[256];
  std::snprintf(text, sizeof text, "  %-9s %-15s %-16s %-16s %-12s %s\n", boundary.c_str(), quantity.c_str(),
                given.c_str(), doubled.c_str(), change.c_str(), error.c_str());
  return text;
}

}  // namespace

// Example: a highest stress of 1.95 MV/m on the given and 2.00 MV/m on the doubled mesh changes by
// 50 kV/m, which is +2.5 % of the doubled value. Four thirds of that, 66.6667 kV/m or +3.33 %, is
// the estimated error, and the 2.5 % exceeds the agreement limit.
std::string estimate_text(const MeshValues& given, const MeshValues& doubled, bool planar) {
  const std::string charge_unit = planar ? "C/m" : "C";
  std::string out = "\nError estimate\n\n";
  out += "The problem was solved as given (" + std::to_string(given.elements) +
         " nodes) and with every segment's element count doubled (" + std::to_string(doubled.elements) +
         " nodes).\n";
  out += "Assuming second-order convergence (the error falls fourfold when the elements are halved), the\n"
         "remaining error of the given mesh (exact minus given value) is 4/3 of the change (Richardson\n"
         "extrapolation).\n"
         "Charge changes are relative to the largest conductor charge.\n\n";
  out += row("boundary", "quantity", "given mesh", "doubled mesh", "change", "estimated error of the given mesh");
  // One common reference keeps a nearly uncharged boundary from dominating: a change of 0.002 nC
  // on a charge of 0.01 nC counts as 0.0043 % beside a 47 nC conductor, not as 20 %. Type 2, the
  // interfaces, is left out of the reference, and if that stays 0 the relative charge changes are
  // reported as 0.
  double largest_charge = 0.0;
  for (std::size_t b = 0; b < given.types.size(); ++b)
    if (given.types[b] != 2) largest_charge = std::max(largest_charge, std::fabs(doubled.charge[b]));
  // Largest relative change over both quantities, as a magnitude. The strict comparisons keep the
  // first of equal changes and leave worst_where empty when nothing changes.
  double worst = 0.0;
  std::string worst_where;
  for (std::size_t b = 0; b < given.types.size() && b < doubled.types.size(); ++b) {
    const std::string name = std::to_string(b + 1);
    const double s1 = given.highest_stress[b], s2 = doubled.highest_stress[b];
    const double ds = s2 - s1;
    const double rs = s2 != 0.0 ? ds / std::fabs(s2) : 0.0;
    out += row(name, given.types[b] == 2 ? "highest stress*" : "highest stress", with_prefix(s1, "V/m"),
               with_prefix(s2, "V/m"), percent(rs),
               with_prefix(richardson_factor * ds, "V/m") + " (" + percent(richardson_factor * rs) + ")");
    if (std::fabs(rs) > worst) {
      worst = std::fabs(rs);
      worst_where = "boundary " + name + ", highest stress";
    }
    const double q1 = given.charge[b], q2 = doubled.charge[b];
    const double dq = q2 - q1;
    const double rq = largest_charge > 0.0 ? dq / largest_charge : 0.0;
    out += row("", "total charge", with_prefix(q1, charge_unit), with_prefix(q2, charge_unit), percent(rq),
               with_prefix(richardson_factor * dq, charge_unit) + " (" + percent(richardson_factor * rq) + ")");
    if (std::fabs(rq) > worst) {
      worst = std::fabs(rq);
      worst_where = "boundary " + name + ", total charge";
    }
  }
  bool any_interface = false;
  for (int t : given.types) any_interface = any_interface || t == 2;
  if (any_interface) out += "  * interfaces: the higher of the two sides\n";
  out += "\n";
  if (worst > agreement)
    out += "The two meshes DISAGREE by more than 1 %: " + worst_where + " changes by " + percent(worst).substr(1) +
           ".\nThe given mesh is too coarse there: refine it and solve again.\n";
  else
    out += "The two meshes agree within 1 %: the largest change is " + percent(worst).substr(1) +
           (worst_where.empty() ? std::string() : " (" + worst_where + ")") + ".\n";
  return out;
}

// The type is stored as an integer because estimate_text tests it against 2 for an interface.
// Charges are reduced to magnitudes, so the estimate compares their sizes and not their phases or
// signs.
MeshValues mesh_values(const RunState& run) {
  const SystemSummary s = summarize_results(run);
  MeshValues v;
  v.elements = run.model.last_node + 1;
  for (const BoundarySummary& b : s.boundaries) {
    double high = b.highest[0].value;
    if (b.type == BoundaryKind::interface) high = std::max(b.highest[0].value, b.highest[3].value);
    v.types.push_back(int(b.type));
    v.highest_stress.push_back(high);
    v.charge.push_back(complex_abs(b.total_charge));
  }
  return v;
}

// Each mesh has its own scope, so the first run and its directory are gone before the second
// solution starts. The summary must therefore be read inside the first scope, and the geometry is
// carried out of it in planar.
TextEstimate estimate_error_of_text(const std::string& problem_text, const std::string& names_text,
                                    int thread_count, SolverChoice solver) {
  TextEstimate out;
  bool planar = false;
  {
    const PrivateDirectory given("ferrin-estimate", "the error estimate");
    const RunState run = solve_mesh_in_directory(problem_text, names_text, given.path(), thread_count, 1, solver);
    out.given = mesh_values(run);
    planar = run.model.geometry == Geometry::planar;
    std::ifstream in(given.path() / summary_file_name);
    std::ostringstream summary;
    summary << in.rdbuf();
    out.summary = summary.str();
  }
  {
    const PrivateDirectory doubled("ferrin-estimate", "the error estimate");
    out.doubled =
        mesh_values(solve_mesh_in_directory(problem_text, names_text, doubled.path(), thread_count, 2, solver));
  }
  out.estimate = estimate_text(out.given, out.doubled, planar);
  return out;
}

namespace {

// The inputs are read here first, so that a missing one is reported as in
// every solving run.
void estimate_in_private_directory(const RunOptions& options) {
  open_for_reading(problem_file_name);
  open_for_reading(names_file_name);
  const PrivateDirectory private_dir(estimate_directory_prefix, "the error estimate");
  const fs::path& dir = private_dir.path();
  const fs::path given = dir / "given", doubled = dir / "doubled";
  copy_input(given);
  copy_input(doubled);
  // The flush at the start of solve_mesh brings this line to the console before the solution
  // begins, even when stdout is a pipe.
  std::fputs("Solving the problem as given ...\n", stdout);
  solve_mesh(given, 1, options, "the given mesh for the error estimate");
  std::fputs("Solving with every segment's element count doubled ...\n", stdout);
  solve_mesh(doubled, 2, options, "the doubled mesh for the error estimate");

  std::ifstream summary_in(given / summary_file_name);
  std::ostringstream summary;
  summary << summary_in.rdbuf();
  const std::string text = summary.str();
  // The child's model is not available here, so the geometry is recognized by the summary's
  // wording. If that phrase changes there, charges would be labelled C instead of C/m.
  const bool planar = text.find("Planar arrangement") != std::string::npos;
  const std::string estimate = estimate_text(read_values(given), read_values(doubled), planar);

  // Opened only after both sets of values have been read and the estimate is complete, so a
  // failure up to here leaves an existing summary untouched. The parent has not changed directory,
  // so the name refers to the user's.
  TextFile out = open_for_writing(summary_file_name);
  std::fputs(text.c_str(), out.get());
  std::fputs(estimate.c_str(), out.get());
  close_checked(out);
  std::fputs("\n", stdout);
  std::fputs(text.c_str(), stdout);
  std::fputs(estimate.c_str(), stdout);
}

}  // namespace

void estimate_error(const RunOptions& options) {
  try {
    estimate_in_private_directory(options);
  } catch (const fs::filesystem_error& e) {
    throw RunError("\nError: the error estimate could not use its temporary directory: " + std::string(e.what()) +
                   "\n");
  }
}
