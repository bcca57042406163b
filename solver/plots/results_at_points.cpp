/*
 * Runs a console loop that reads a point, evaluates the field there once and prints that one
 * result to both the console and the report. ask_for_point holds back unusable answers, so
 * field_at_point gets only coordinates within the evaluation reach. One scratch table serves every
 * evaluation in turn, and the solution changes only in one spare node slot.
 */
#include "solver/plots/results_at_points.h"

#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "solver/evaluation/evaluation_reach.h"
#include "solver/evaluation/field_at_point.h"
#include "solver/base/console_words.h"
#include "solver/evaluation/find_near_elements.h"
#include "solver/plots/ask_yes_no.h"

namespace {

// Told on the console when the input for a point is not two numbers; the
// point is then asked for again.
constexpr const char* not_two_numbers_text = "\n  Please type two numbers, r and z.\n";

// end_of_input also stands for a dialogue given up after too many unusable answers, so the caller
// has a single way to stop. r and z are written only with read.
enum class PointInput { read, end_of_input };

// Asks for point i until two numbers within the reach of the evaluation are
// read; end of input ends the dialogue.
PointInput ask_for_point(const ProblemModel& model, int i, double& r, double& z) {
  UnusableAnswers unusable;
  for (bool first_try = true;; first_try = false) {
    // Only repeats are counted, a point out of reach as much as a malformed one; the first try at
    // each point is free.
    if (!first_try && unusable.one_more()) return PointInput::end_of_input;
    std::printf("\n  ? Enter ( r,z ) of point %3d  =  ", i);
    std::fflush(stdout);
    double r_in = 0.0, z_in = 0.0;
    // Each a finite number ("nan" and "inf" are no point of the plane).
    const int first = console_number(stdin, r_in);
    // A failed r passes its status on to second, so the checks below cover both numbers. With "abc
    // 2" the 2 is not taken for z; it goes with the rest of the line.
    const int second = first == 1 ? console_number(stdin, z_in) : first;
    if (first == 1 && second == 1) {
      if (within_evaluation_reach(evaluation_reach(model), r_in, z_in)) {
        r = r_in;
        z = z_in;
        return PointInput::read;
      }
      std::printf("\n  Please type a point nearer the arrangement: r and z of at most %g m in magnitude.\n",
                  evaluation_reach(model));
      // Both numbers have been consumed here, so the next try reads on without dropping the rest
      // of the line.
      continue;
    }
    if (second < 0 || std::feof(stdin)) return PointInput::end_of_input;
    // The rest of a malformed line is dropped before asking again, otherwise its remains would be
    // read as the next answer.
    if (!skip_console_line(stdin) || std::feof(stdin)) return PointInput::end_of_input;
    std::fputs(not_two_numbers_text, stdout);
  }
}

// The point's block, identical on the console and in the report stream.
void write_point_block(std::FILE* out, FieldType field_type, const PointField& f) {
  // Away from an interface only the side 1 values are printed; the side 2 fields of f are left
  // out.
  if (f.on_interface != 1) {
    if (field_type == FieldType::dc) {
      std::fprintf(out, "Pot = %10.5f  Er = %10.5f  Ez = %10.5f\n", double(f.potential.re), double(f.er1.re),
                   double(f.ez1.re));
      std::fprintf(out, " Value of resultant stress = %f \n", double(f.peak1));
    } else {
      std::fputs("     Potential\t\t \tEr \t\t\t  Ez \n", out);
      complex_fprint(out, f.potential, 0);
      complex_fprint(out, f.er1, 0);
      complex_fprint(out, f.ez1, 1);
      std::fprintf(out, " Peak value of resultant stress = %f \n", double(f.peak1));
    }
    return;
  }
  std::fputs("The specified point lies on dielectric-dielectric boundary -- \n", out);
  if (field_type == FieldType::dc) {
    std::fprintf(out, "Pot = %10.6f  Er(1)  =  %10.6f  Ez(1)  = %10.6f\n", double(f.potential.re),
                 double(f.er1.re), double(f.ez1.re));
    std::fprintf(out, " Value of resultant stress(1) = %f \n", double(f.peak1));
    std::fprintf(out, "Er(2) = %10.6f  Ez(2) = %10.6f \n", double(f.er2.re), double(f.ez2.re));
    std::fprintf(out, " Value of resultant stress(2) = %f \n", double(f.peak2));
  } else {
    std::fputs("     Potential\t\t \tEr(1) \t\t\t  Ez(1) \n", out);
    complex_fprint(out, f.potential, 0);
    complex_fprint(out, f.er1, 0);
    complex_fprint(out, f.ez1, 1);
    std::fprintf(out, " Peak value of resultant stress = %f \n", double(f.peak1));
    std::fputs("     Er(2)  \t \t     Ez(2)  \n", out);
    complex_fprint(out, f.er2, 0);
    complex_fprint(out, f.ez2, 1);
    std::fprintf(out, " Peak value of resultant stress(2) = %f \n\n", double(f.peak2));
  }
}


}  // namespace

void results_at_points(Solution& solution, std::FILE* report) {
  std::fputs("\n\n**\t Results at specified points --   \t**\n\n", report);
  // The typed-in point's slot beyond the last node.
  const std::size_t slot = static_cast<std::size_t>(solution.model.last_node + 2);
  // The slot lies beyond last_node + 1, the node count: with last_node = 99 it is index 101, so
  // the arrays need at least 102 entries.
  assert(slot < solution.model.node_r.size() && slot < solution.model.node_z.size());
  LocateTable scratch = make_locate_table();
  std::string answer = "y";
  for (int i = 1; answer_is_yes(answer); ++i) {
    double r = solution.model.node_r[slot], z = solution.model.node_z[slot];
    if (ask_for_point(solution.model, i, r, z) == PointInput::end_of_input) break;
    const PointField f = field_at_point(solution, r, z, scratch);
    // The point is stored and printed as evaluated, from f, which need not equal the typed r and
    // z.
    solution.model.node_r[slot] = f.r;
    solution.model.node_z[slot] = f.z;

    for (std::FILE* out : {stdout, report})
      std::fprintf(out, "\nResults of point %3d : \tr  = %10.5f\t  z  = %10.5f\n", i, double(f.r), double(f.z));
    for (std::FILE* out : {stdout, report}) write_point_block(out, solution.model.field_type, f);

    ask_word("\n? Calculate for another point (y/n) =  ", answer);
  }
}
