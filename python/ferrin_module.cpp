// The compiled half of the Python package `ferrin`: the problem reader and
// its contour checks, the solving run in a private directory, the summary of
// the results and the evaluation at arrays of points. Everything numerical
// is the C++ library's own; this file only moves values between it and
// Python. The pure-Python half (python/ferrin/__init__.py) builds problems,
// wraps the solution and runs sweeps.
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>


#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "solver/base/memory_stream.h"
#include "solver/base/physical_constants.h"
#include "solver/base/private_directory.h"
#include "solver/base/run_error.h"
#include "solver/base/thread_setting.h"
#include "solver/base/worker_threads.h"
#include "solver/evaluation/evaluation_reach.h"
#include "solver/evaluation/field_at_point.h"
#include "solver/evaluation/find_near_elements.h"
#include "solver/evaluation/solution.h"
#include "solver/problem/check_contours.h"
#include "solver/plots/discharge_inception.h"
#include "solver/problem/region_map.h"
#include "solver/problem/parse_problem.h"
#include "solver/base/text_file.h"
#include "solver/problem/segment_kinds.h"
#include "solver/run/estimate_error.h"
#include "solver/run/refine_mesh.h"
#include "solver/run/run_options.h"
#include "solver/run/run_sequence.h"
#include "solver/run/solve_in_directory.h"
#include "solver/run/summarize_results.h"

namespace py = pybind11;
namespace fs = std::filesystem;

namespace {

constexpr double pc_per_coulomb = 1e12;

// A thread count as the command line takes it: 0 for every core, else 1 to
// most_threads. Anything else is refused before a thread is started (a
// count of 100000 would exhaust the machine, one below 0 means nothing).
void check_thread_count(int threads) {
  if (threads < 0 || threads > most_threads)
    throw py::value_error("threads must be 0 (every core) or a count from 1 to " + std::to_string(most_threads) +
                          ", not " + std::to_string(threads));
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string point_text(double r, double z) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.17g, %.17g)", r, z);
  return text;
}

std::complex<double> to_std(Complex a) { return {a.re, a.im}; }

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw RunError("\nError: can not read back the result file " + file.string() + "\n");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of the run's directory (table names in fnam.in may lead into
// subdirectories), by its path relative to the directory, in sorted order.
std::vector<std::pair<std::string, std::string>> directory_files(const fs::path& directory) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory))
    if (entry.is_regular_file())
      files.emplace_back(fs::relative(entry.path(), directory).generic_string(), read_bytes(entry.path()));
  std::sort(files.begin(), files.end());
  return files;
}

// A finished solution as the Python side holds it: the evaluation needs the
// Solution, the summary and the files are what the run reported.
struct SolvedProblem {
  Solution solution;
  SystemSummary summary;
  std::vector<std::pair<std::string, std::string>> files;
};

// The solver of a Python call by its command-line word (--solver).
SolverChoice solver_from_word(const std::string& solver_word) {
  const std::optional<SolverChoice> solver = parse_solver_choice(solver_word);
  if (!solver) throw py::value_error("solver must be \"dense\", \"compressed\" or \"auto\", got \"" + solver_word + "\"");
  return *solver;
}

std::shared_ptr<SolvedProblem> solve(const std::string& problem_text, const std::string& names_text,
                                     int threads, const std::string& solver_word) {
  check_thread_count(threads);
  const SolverChoice solver = solver_from_word(solver_word);
  auto solved = std::make_shared<SolvedProblem>();
  {
    py::gil_scoped_release unlocked;
    const PrivateDirectory directory("ferrin-py", "the solution");
    RunState run = solve_in_directory(problem_text, names_text, directory.path(), threads, solver);
    solved->summary = summarize_results(run);
    solved->files = directory_files(directory.path());
    solved->solution = std::move(static_cast<Solution&>(run));
  }
  return solved;
}

// The mesh refinement of a problem text, as `ferrinl --refine` runs it, in
// a private temporary directory: the refined problem text
// (norvex.refined.in) and the summary with the refinement table.
py::tuple refine(const std::string& problem_text, const std::string& names_text, double tolerance, int max_nodes,
                 int threads, const std::string& solver_word) {
  const SolverChoice solver = solver_from_word(solver_word);
  std::string refined, summary;
  {
    py::gil_scoped_release unlocked;
    const PrivateDirectory directory("ferrin-py-refine", "the mesh refinement");
    for (const auto& [name, text] : {std::pair{"norvex.in", &problem_text}, std::pair{"fnam.in", &names_text}}) {
      TextFile file = open_for_writing((directory.path() / name).string());
      std::fputs(text->c_str(), file.get());
      close_checked(file);
    }
    // Every step solves with the solver the final solution uses.
    RunOptions options = library_run_options(threads, solver);
    options.command = RunCommand::refine;
    options.refine_tolerance = tolerance;
    options.max_nodes = max_nodes;
    refine_mesh(options, directory.path(), false, true);
    refined = read_bytes(directory.path() / "norvex.refined.in");
    summary = read_bytes(directory.path() / "norvex.sum");
  }
  return py::make_tuple(refined, summary);
}

// The reader and the contour checks of a problem text, as `ferrinl --check`
// runs them: the values for the Python problem builder, or the located
// message of the first fault.
py::dict parse(const std::string& text, bool check) {
  const ParsedProblem parsed = parse_problem(text, -1.0);
  if (check) {
    const MemoryStream echo;
    check_contours(parsed.model, parsed.record, echo.get());
    build_region_map(parsed.model, echo.get());
  }
  const ProblemModel& m = parsed.model;
  py::dict out;
  out["field_type"] = int(m.field_type);
  out["geometry"] = int(m.geometry);
  out["nodes"] = m.last_node + 1;
  out["values"] = parsed.record.values;
  std::vector<int> types, closed, segment_counts;
  for (int b = 0; b <= m.last_boundary; ++b) {
    types.push_back(int(m.boundary_type[b]));
    closed.push_back(m.boundary_closed[b]);
    segment_counts.push_back(m.segment_count[b]);
  }
  out["boundary_types"] = types;
  out["closed"] = closed;
  out["segment_counts"] = segment_counts;
  py::list segments;
  for (const SegmentRecord& s : parsed.record.segments) {
    py::dict seg;
    seg["boundary"] = s.boundary;
    seg["kind"] = s.input.kind;
    seg["elements"] = s.input.elements;
    seg["surface_resistivity"] = s.input.sur_rho;
    seg["fixed"] = std::vector<double>(s.input.fixed.begin(), s.input.fixed.end());
    seg["start"] = s.input.start;
    seg["end"] = s.input.end;
    segments.append(seg);
  }
  out["segments"] = segments;
  out["warnings"] = parsed.warnings;
  out["echo"] = parsed.echo;
  out["contours"] = contour_table(m);
  return out;
}

// The segment kinds of the problem file, for the Python problem builder:
// the kind's number and echo name, the labels of its fixed values and of
// its two parameters.
py::list segment_kinds() {
  py::list out;
  for (const SegmentKindRow& row : segment_kind_table) {
    py::dict kind;
    kind["kind"] = row.kind;
    kind["name"] = row.echo_name;
    std::vector<std::string> labels;
    for (int k = 0; k < row.fixed_count; ++k) labels.emplace_back(row.fixed[std::size_t(k)].label);
    kind["fixed"] = labels;
    kind["start"] = row.start_label;
    kind["end"] = row.end_label;
    out.append(kind);
  }
  return out;
}

// Per node 0 .. last_node of one of the solution's arrays.
template <typename T>
py::array_t<T> node_array(const std::vector<T>& values, int nodes) {
  py::array_t<T> out(nodes);
  auto w = out.template mutable_unchecked<1>();
  for (int n = 0; n < nodes; ++n) w(n) = values[std::size_t(n)];
  return out;
}

py::array_t<std::complex<double>> complex_node_array(const std::vector<Complex>& values, int nodes) {
  py::array_t<std::complex<double>> out(nodes);
  auto w = out.mutable_unchecked<1>();
  for (int n = 0; n < nodes; ++n) w(n) = to_std(values[std::size_t(n)]);
  return out;
}

py::dict node_results(const SolvedProblem& s) {
  const Solution& sol = s.solution;
  const ProblemModel& m = sol.model;
  const int nodes = m.last_node + 1;
  py::dict out;
  out["r"] = node_array(m.node_r, nodes);
  out["z"] = node_array(m.node_z, nodes);
  std::vector<int> boundary(static_cast<std::size_t>(nodes));
  for (int n = 0; n < nodes; ++n) boundary[std::size_t(n)] = boundary_of_node(m, n);
  out["boundary"] = node_array(boundary, nodes);
  out["normal_angle"] = node_array(sol.normal_angle, nodes);
  std::vector<Complex> density(static_cast<std::size_t>(nodes));
  for (int n = 0; n < nodes; ++n) density[std::size_t(n)] = complex_scale(sol.charge_density[std::size_t(n)], eps0);
  out["charge_density"] = complex_node_array(density, nodes);
  out["potential"] = complex_node_array(sol.node_potential, nodes);
  out["er1"] = complex_node_array(sol.node_er1, nodes);
  out["ez1"] = complex_node_array(sol.node_ez1, nodes);
  out["en1"] = complex_node_array(sol.node_en1, nodes);
  out["et1"] = complex_node_array(sol.node_et1, nodes);
  out["er2"] = complex_node_array(sol.node_er2, nodes);
  out["ez2"] = complex_node_array(sol.node_ez2, nodes);
  out["en2"] = complex_node_array(sol.node_en2, nodes);
  out["et2"] = complex_node_array(sol.node_et2, nodes);
  return out;
}

py::dict stress_at(const StressAt& s) {
  py::dict out;
  out["value"] = s.value;
  out["node"] = s.node;
  out["r"] = s.r;
  out["z"] = s.z;
  return out;
}

// A highest stress with where it is (boundary 0-based, side of the result
// arrays) and its instant: the record of MaxStress.
py::dict located_stress(const StressAt& at, int boundary, int side, double phase, double er, double ez) {
  py::dict out = stress_at(at);
  out["boundary"] = boundary;
  out["side"] = side;
  out["phase"] = phase;
  out["er"] = er;
  out["ez"] = ez;
  return out;
}

py::dict summary(const SolvedProblem& s) {
  const SystemSummary& sum = s.summary;
  py::dict out;
  out["field_type"] = int(sum.field_type);
  out["geometry"] = int(sum.geometry);
  out["frequency"] = sum.frequency;
  out["external_field"] = sum.external_field;
  py::list boundaries;
  for (const BoundarySummary& b : sum.boundaries) {
    py::dict d;
    d["type"] = int(b.type);
    d["closed"] = b.closed;
    d["first_node"] = b.first_node;
    d["last_node"] = b.last_node;
    d["elements"] = b.elements;
    d["potential"] = to_std(b.potential);
    d["permittivity1"] = b.permittivity1;
    d["permittivity2"] = b.permittivity2;
    py::list highest;
    for (const StressAt& h : b.highest) highest.append(stress_at(h));
    d["highest"] = highest;
    d["charge_pc"] = to_std(complex_scale(b.total_charge, pc_per_coulomb));
    if (b.free_charge_known)
      d["free_charge_pc"] = to_std(complex_scale(b.free_charge, pc_per_coulomb));
    else
      d["free_charge_pc"] = py::none();
    boundaries.append(d);
  }
  out["boundaries"] = boundaries;
  py::dict max = located_stress(sum.max_stress, sum.max_boundary, sum.max_side, sum.max_phase, sum.max_er, sum.max_ez);
  max["has_instant"] = sum.ac_instant;
  out["max_stress"] = max;
  py::list media;
  for (const MediumStress& x : sum.media) {
    if (x.at.value < 0.0) continue;  // no face touches it
    py::dict d = located_stress(x.at, x.boundary, x.side, x.phase, x.er, x.ez);
    d["permittivity"] = x.permittivity;
    d["resistivity"] = x.resistivity;
    media.append(d);
  }
  out["media"] = media;
  if (sum.capacitance_known)
    out["capacitance"] = sum.capacitance;
  else
    out["capacitance"] = py::none();
  out["capacitance_note"] = sum.capacitance_note;
  if (sum.utilisation_known)
    out["utilisation"] = sum.utilisation;
  else
    out["utilisation"] = py::none();
  return out;
}

py::dict files(const SolvedProblem& s) {
  py::dict out;
  for (const auto& [name, bytes] : s.files) out[py::str(name)] = py::bytes(bytes);
  return out;
}

using PointArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Potential, field (side 1 on an interface) and its peak at every point.
// Every point is evaluated on its own, by one thread, exactly as it would
// be alone: the shares of the static schedule change the speed, never a
// digit. The caller has broadcast r and z to one flat shape.
py::tuple evaluate(const SolvedProblem& s, const PointArray& r, const PointArray& z, int threads) {
  if (r.ndim() != 1 || z.ndim() != 1 || r.shape(0) != z.shape(0))
    throw py::value_error("r and z must be flat arrays of one length");
  check_thread_count(threads);
  const py::ssize_t n = r.shape(0);
  const double* rp = r.data();
  const double* zp = z.data();
  const double reach = evaluation_reach(s.solution.model);
  for (py::ssize_t k = 0; k < n; ++k) {
    if (!std::isfinite(rp[k]) || !std::isfinite(zp[k]))
      throw py::value_error("point " + std::to_string(k) + " is not finite: " + point_text(rp[k], zp[k]));
    if (!within_evaluation_reach(reach, rp[k], zp[k]))
      throw py::value_error("point " + std::to_string(k) + " " + point_text(rp[k], zp[k]) +
                            " lies beyond the reach of the evaluation: r and z of at most " + number_text(reach) +
                            " m in magnitude (" + number_text(reach_per_extent) + " times the arrangement's extent)");
  }
  py::array_t<std::complex<double>> potential(n), er(n), ez(n);
  py::array_t<double> peak(n);
  std::complex<double>* pp = potential.mutable_data();
  std::complex<double>* erp = er.mutable_data();
  std::complex<double>* ezp = ez.mutable_data();
  double* kp = peak.mutable_data();
  bool failed = false;
  {
    py::gil_scoped_release unlocked;
    const int team = worker_threads(threads);
#pragma omp parallel num_threads(team)
    {
      LocateTable scratch;
      bool ready = true;
      try {
        scratch = make_locate_table();
      } catch (...) {
        ready = false;
      }
#pragma omp for schedule(static)
      for (py::ssize_t k = 0; k < n; ++k) {
        if (!ready) continue;
        try {
          const PointField f = field_at_point(s.solution, rp[k], zp[k], scratch);
          pp[k] = to_std(f.potential);
          erp[k] = to_std(f.er1);
          ezp[k] = to_std(f.ez1);
          kp[k] = f.peak1;
        } catch (...) {
          ready = false;
        }
      }
      if (!ready) {
#pragma omp atomic write
        failed = true;
      }
    }
  }
  if (failed) throw std::bad_alloc();
  return py::make_tuple(potential, er, ez, peak);
}

// A real as the command line would be given it, to the last digit.
std::string exact_word(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The discharge inception of a solution, as `ferrinl --inception` finds it:
// the options go through the command line's own reader (its ranges and
// messages), the search is the same call.
py::dict inception(const SolvedProblem& s, const std::string& gas, double pressure, double temperature,
                   const py::object& k, int threads) {
  std::vector<std::string> words = {"--inception", gas, "--pressure", exact_word(pressure), "--temperature",
                                    exact_word(temperature)};
  if (!k.is_none()) {
    words.emplace_back("--k");
    words.push_back(exact_word(k.cast<double>()));
  }
  // The thread count is the caller's; the environment is not consulted.
  const InceptionSettings settings =
      parse_run_options(words, [](const char*) -> const char* { return nullptr; }).inception;
  const ProblemModel& m = s.solution.model;
  refuse_capacitive_resistive(m);
  InceptionResult r;
  {
    py::gil_scoped_release unlocked;
    r = find_discharge_inception(s.solution, settings, threads);
  }
  py::dict out;
  out["gas"] = std::string(settings.gas.name);
  out["pressure"] = settings.pressure_bar;
  out["temperature"] = settings.temperature_celsius;
  out["streamer_constant"] = settings.k;
  out["density"] = r.density;
  out["critical_field"] = r.critical_field;
  out["most_factor"] = r.most_factor;
  out["highest_surface_field"] = r.highest_surface_field;
  out["surfaces_facing_gas"] = r.surfaces_facing_gas;
  out["lines_traced"] = r.lines_traced;
  if (!r.start) {
    out["factor"] = py::none();
    return out;
  }
  out["factor"] = r.factor;
  py::dict voltages;
  for (int b = 0; b <= m.last_boundary; ++b)
    if (m.boundary_type[b] == BoundaryKind::known_potential && complex_abs(m.known_potential[b]) > 0.0)
      voltages[py::int_(b)] = r.factor * complex_abs(m.known_potential[b]);
  out["voltages"] = voltages;
  out["external_field"] = r.factor * m.external_field;
  const SurfaceStart& st = *r.start;
  py::dict start;
  start["boundary"] = st.boundary;
  start["node"] = st.node;
  start["fraction"] = st.fraction;
  start["insulator"] = st.insulator;
  start["r"] = st.surface.x;
  start["z"] = st.surface.y;
  out["start"] = start;
  py::dict zone;
  zone["integral"] = r.zone.integral;
  zone["length"] = r.zone.length;
  zone["from"] = r.zone.from;
  zone["to"] = r.zone.to;
  out["zone"] = zone;
  const std::size_t n = r.line.size();
  py::array_t<double> ls(n), lr(n), lz(n), le(n), la(n);
  py::array_t<bool> lg(n);
  for (std::size_t i = 0; i < n; ++i) {
    const InceptionPoint& p = r.line[i];
    const double e = r.factor * p.e;
    ls.mutable_at(i) = p.s;
    lr.mutable_at(i) = p.r;
    lz.mutable_at(i) = p.z;
    le.mutable_at(i) = e;
    la.mutable_at(i) = p.in_gas ? effective_ionization(settings.gas, e, r.density) : 0.0;
    lg.mutable_at(i) = p.in_gas;
  }
  py::dict line;
  line["s"] = ls;
  line["r"] = lr;
  line["z"] = lz;
  line["field"] = le;
  line["alpha"] = la;
  line["in_gas"] = lg;
  out["line"] = line;
  out["start_index"] = r.start_index;
  return out;
}

py::dict mesh_dict(const MeshValues& v) {
  py::dict out;
  out["nodes"] = v.elements;
  out["types"] = v.types;
  out["highest_stress"] = v.highest_stress;
  out["charge"] = v.charge;
  return out;
}

// The error estimate of `ferrinl --estimate-error` for a problem text.
py::dict estimate(const std::string& problem_text, const std::string& names_text, int threads,
                  const std::string& solver_word) {
  const SolverChoice solver = solver_from_word(solver_word);
  TextEstimate e;
  {
    py::gil_scoped_release unlocked;
    e = estimate_error_of_text(problem_text, names_text, threads, solver);
  }
  py::dict out;
  out["summary"] = e.summary;
  out["estimate"] = e.estimate;
  out["given"] = mesh_dict(e.given);
  out["doubled"] = mesh_dict(e.doubled);
  return out;
}

}  // namespace

PYBIND11_MODULE(_ferrin, m) {
  m.doc() = "The compiled part of ferrin: the C++ solver's reader, solving run and evaluation.";
  m.attr("__version__") = FERRIN_VERSION;

  // Everything the solver refuses (a value of the problem text, a contour,
  // a system without a solution) is a ProblemError with the command line's
  // message; the echo of the reader up to the fault comes along when there
  // is one.
  static py::exception<RunError> problem_error(m, "ProblemError", PyExc_RuntimeError);
  py::register_exception_translator([](std::exception_ptr p) {
    if (!p) return;
    std::string message, echo;
    try {
      std::rethrow_exception(p);
    } catch (const ProblemError& e) {
      message = e.what();
      echo = e.echo;
    } catch (const RunError& e) {
      message = e.what();
    }
    // The command line frames its messages with line breaks; an exception
    // reads better without them.
    const auto first = message.find_first_not_of("\n");
    const auto last = message.find_last_not_of("\n");
    message = first == std::string::npos ? std::string() : message.substr(first, last - first + 1);
    const py::object type = py::reinterpret_borrow<py::object>(problem_error.ptr());
    py::object error = type(py::str(message));
    error.attr("echo") = py::str(echo);
    PyErr_SetObject(problem_error.ptr(), error.ptr());
  });

  py::class_<SolvedProblem, std::shared_ptr<SolvedProblem>>(m, "SolvedProblem")
      .def("node_results", &node_results)
      .def("summary", &summary)
      .def("files", &files)
      .def("evaluate", &evaluate, py::arg("r"), py::arg("z"), py::arg("threads"))
      .def("inception", &inception, py::arg("gas"), py::arg("pressure"), py::arg("temperature"), py::arg("k"),
           py::arg("threads"));

  m.def("parse", &parse, py::arg("text"), py::arg("check") = true,
        "Reads a problem text (norvex.in) and checks its contours; the values read, or ProblemError.");
  m.def("segment_kinds", &segment_kinds,
        "The segment kinds of norvex.in: number, echo name, labels of the fixed values and of the parameters.");
  m.def("solve", &solve, py::arg("problem_text"), py::arg("names_text"), py::arg("threads"),
        py::arg("solver") = "auto",
        "Solves a problem text in a private temporary directory, as `ferrinl -1` does.");
  m.def("estimate_error", &estimate, py::arg("problem_text"), py::arg("names_text"), py::arg("threads"),
        py::arg("solver"),
        "Solves a problem text as given and with every element count doubled, as `ferrinl --estimate-error`.");
  m.def("refine", &refine, py::arg("problem_text"), py::arg("names_text"), py::arg("tolerance"),
        py::arg("max_nodes"), py::arg("threads"), py::arg("solver") = "auto",
        "Refines the mesh of a problem text to a tolerance, as `ferrinl --refine` does: (refined text, summary).");
  m.def("default_refinement_nodes", [] { return default_refinement_nodes; }, "The node budget of --refine.");
  m.attr("MOST_THREADS") = most_threads;
  m.attr("REACH_PER_EXTENT") = reach_per_extent;
  // The run options' own reading of FERRIN_THREADS, as the command line's.
  m.def("threads_from_environment", [] { return thread_count_setting(process_environment); },
        "FERRIN_THREADS, or 0 (every core) when it is unset.");
}
