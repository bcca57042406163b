/*
 * Turns the words of the command line into a RunOptions, or throws an ArgumentError that says
 * which word is wrong. The first word settles the command, together with the gas or tolerance that
 * must follow it; the remaining words are looked up in option_table, whose rows say which commands
 * take them. The same table feeds the error messages and parts of the usage text, so a new option
 * needs a row there and a case in apply_option. The environment is consulted last, for the thread
 * count.
 */
#include "solver/run/run_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "solver/base/thread_setting.h"
#include "solver/run/run_mode.h"

namespace {

// The words that name a command, first on the command line.
struct CommandWord {
  // Compared with the typed word as a whole, so abbreviations and other capitals do not match.
  const char* word;
  RunCommand command;
};
// A run mode is a number and has no word here. The order shows in one message: refuse_extra names
// the first command in this table that takes a misplaced option.
constexpr CommandWord command_words[] = {
    {"--check", RunCommand::check},     {"--estimate-error", RunCommand::estimate_error},
    {"--inception", RunCommand::inception}, {"--refine", RunCommand::refine}, {"-h", RunCommand::help},
    {"--help", RunCommand::help},       {"--version", RunCommand::version},
};

// The options that follow a command, each with the commands that take it.
enum class OptionKey { pressure, temperature, streamer_constant, solver, max_nodes };

// One bit for each command, so that a row can hold a set of them: an enumerator of value 3 gives
// 8. The enumerators must stay below the number of bits in an unsigned.
constexpr unsigned taken_by(RunCommand command) { return 1u << unsigned(command); }

// Describes an option for parsing, messages and usage at once. The numeric limits are not part of
// it: apply_option passes them to ranged_value.
struct OptionRow {
  OptionKey key;
  const char* word;     // as typed
  // Also steers the parsing: parse_run_options takes the following word as the value unless this
  // is null.
  const char* value;    // the name of its value in the usage; null for a flag, which takes none
  const char* meaning;  // what its value must be, for the messages
  unsigned commands;    // taken_by(...) | ...: the commands that take it
};
// Pressures beyond 100 bar and temperatures beyond 1000 degC are far
// outside every measured coefficient; a streamer constant beyond 100 would
// ask for avalanches of e^100 electrons.
constexpr OptionRow option_table[] = {
    {OptionKey::pressure, "--pressure", "BAR", "a pressure in bar above 0 and up to 100",
     taken_by(RunCommand::inception)},
    {OptionKey::temperature, "--temperature", "CELSIUS",
     "a temperature in degrees Celsius above -273.15 and up to 1000", taken_by(RunCommand::inception)},
    {OptionKey::streamer_constant, "--k", "VALUE", "a streamer constant above 0 and up to 100",
     taken_by(RunCommand::inception)},
    {OptionKey::solver, "--solver", "dense|compressed|auto", "dense, compressed or auto",
     taken_by(RunCommand::run_mode) | taken_by(RunCommand::estimate_error) |
         taken_by(RunCommand::refine)},
    {OptionKey::max_nodes, "--max-nodes", "N", "a whole number of nodes from 2 to 10000000",
     taken_by(RunCommand::refine)},
};
// Ten million nodes would ask for a system of 800 TB: a budget beyond it is
// a typing error.
constexpr double most_refinement_nodes = 1e7;
// The meaning texts in option_table spell out these limits in words, so a changed limit has to be
// changed there as well.
constexpr double highest_pressure_bar = 100.0;
constexpr double highest_temperature_celsius = 1000.0;
// Itself refused, since ranged_value leaves out its lower limit.
constexpr double absolute_zero_celsius = -273.15;
constexpr double highest_streamer_constant = 100.0;

// Gives the name of a command for messages. The switch has no default, so that a compiler can
// point out a command added without its name.
const char* word_of(RunCommand command) {
  switch (command) {
    case RunCommand::run_mode: return "a run mode";
    case RunCommand::check: return "--check";
    case RunCommand::estimate_error: return "--estimate-error";
    case RunCommand::inception: return "--inception";
    case RunCommand::refine: return "--refine";
    case RunCommand::help: return "--help";
    case RunCommand::version: return "--version";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

std::optional<RunCommand> command_of(const std::string& word) {
  for (const CommandWord& c : command_words)
    if (word == c.word) return c.command;
  return std::nullopt;
}

// The pointer leads into the constant table, so it stays valid for the whole run; null means that
// no option has this word.
const OptionRow* option_of(const std::string& word) {
  for (const OptionRow& o : option_table)
    if (word == o.word) return &o;
  return nullptr;
}

// "--pressure BAR, --temperature CELSIUS and --k VALUE": the options a
// command takes, for its messages.
std::string options_of(RunCommand command) {
  // The options are collected first because the joining below has to know which one is the last.
  std::vector<std::string> listed;
  for (const OptionRow& o : option_table)
    if (o.commands & taken_by(command))
      listed.push_back(std::string(o.word) + (o.value ? std::string(" ") + o.value : std::string()));
  std::string text;
  // Nothing goes before the first, " and " before the last and a comma before those between: three
  // entries read "A, B and C", two read "A and B".
  for (std::size_t i = 0; i < listed.size(); ++i)
    text += (i == 0 ? "" : i + 1 == listed.size() ? " and " : ", ") + listed[i];
  return text;
}

// "[--pressure BAR] [--temperature CELSIUS] [--k VALUE]", for the usage.
std::string bracketed_options_of(RunCommand command) {
  // Each entry brings its own leading space, so the result can follow a command word directly and
  // is empty for a command without options.
  std::string text;
  for (const OptionRow& o : option_table)
    if (o.commands & taken_by(command))
      text += std::string(" [") + o.word + (o.value ? std::string(" ") + o.value : std::string()) + "]";
  return text;
}

// The whole word is a finite number, else none.
bool parse_number(const std::string& word, double& value) {
  // Without this test an empty word would pass, because strtod then stops at the very place where
  // the word ends.
  if (word.empty()) return false;
  // strtod sets errno on a range error but does not clear it, so a value left by an earlier call
  // would refuse a good number.
  errno = 0;
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  // The end test refuses trailing text such as "3x", errno an overflow such as "1e999", and
  // isfinite the words "inf" and "nan", which strtod accepts. Unlike parse_run_mode this lets
  // hexadecimal forms through. The value is stored even when the result is false.
  return errno == 0 && end == word.c_str() + word.size() && std::isfinite(value);
}

// The value of an option: a whole word that is a finite number above lo
// and up to hi.
double ranged_value(const OptionRow& row, const std::string& word, double lo, double hi) {
  // The lower limit is excluded and the upper included: with limits 0 and 100, "0" is refused and
  // "100" taken. The row's meaning completes the message.
  double v = 0.0;
  if (!parse_number(word, v) || !(v > lo) || !(v <= hi))
    throw ArgumentError("\nError: " + std::string(row.word) + " \"" + word + "\" is not " + row.meaning + ".\n");
  return v;
}

// Sets the option's field from its value.
void apply_option(RunOptions& options, const OptionRow& row, const std::string& value) {
  // Expects that the caller has checked that the command takes this option; the field is set
  // whatever the command is.
  switch (row.key) {
    case OptionKey::pressure:
      options.inception.pressure_bar = ranged_value(row, value, 0.0, highest_pressure_bar);
      return;
    case OptionKey::temperature:
      options.inception.temperature_celsius =
          ranged_value(row, value, absolute_zero_celsius, highest_temperature_celsius);
      return;
    case OptionKey::streamer_constant:
      options.inception.k = ranged_value(row, value, 0.0, highest_streamer_constant);
      return;
    case OptionKey::solver: {
      // An unknown word gives no choice; the test must come before the value is taken out of the
      // optional below.
      const std::optional<SolverChoice> choice = parse_solver_choice(value);
      if (!choice)
        throw ArgumentError("\nError: " + std::string(row.word) + " \"" + value + "\" is not " + row.meaning + ".\n");
      options.solver = *choice;
      return;
    }
    case OptionKey::max_nodes: {
      // The lower limit 1 is excluded, but 1.5 would still pass the range, hence the further test
      // for whole numbers from 2. "1e3" is taken as 1000 and "2.5" refused. The upper limit of ten
      // million keeps the conversion to int in range.
      const double nodes = ranged_value(row, value, 1.0, most_refinement_nodes);
      if (nodes != std::floor(nodes) || nodes < 2.0)
        throw ArgumentError("\nError: " + std::string(row.word) + " \"" + value + "\" is not " + row.meaning + ".\n");
      options.max_nodes = int(nodes);
      return;
    }
  }
}

// What the first parameter names; the run mode's number or the inception's
// gas are read with it.
RunOptions read_command(const std::vector<std::string>& a, std::size_t& next) {
  // Needs at least one word, as it reads the front of the list. On return next is the index of the
  // first word not used up: 1, or 2 when a gas or a tolerance was read.
  RunOptions options;
  const std::string& first = a.front();
  next = 1;
  if (const std::optional<RunCommand> command = command_of(first)) {
    options.command = *command;
  } else if (const std::optional<double> mode = parse_run_mode(first)) {
    options.command = RunCommand::run_mode;
    options.run_mode = *mode;
  } else {
    throw ArgumentError("\nError: \"" + first + "\" is not a run mode (a number) nor an option.\n");
  }
  if (options.command == RunCommand::inception) {
    // The size is tested first, so a[1] is not read when it does not exist. A word starting with
    // "--" is taken for an option, which gives the message about the absent gas and not one about
    // an unknown gas.
    if (a.size() < 2 || a[1].rfind("--", 0) == 0)
      throw ArgumentError("\nError: --inception needs the gas: " + gas_names("or") +
                          " (ferrinl --inception GAS [" + options_of(RunCommand::inception) + "]).\n");
    const std::optional<Gas> gas = find_gas(a[1]);
    if (!gas)
      throw ArgumentError("\nError: unknown gas \"" + a[1] + "\" for --inception: the gases known are " +
                          gas_names("and") + ".\n");
    options.inception.gas = *gas;
    // The gas's own constant serves as the default. It is set before the options are read, so that
    // a --k further on replaces it.
    options.inception.k = gas->streamer_constant;
    next = 2;
  }
  if (options.command == RunCommand::refine) {
    double tolerance = 0.0;
    // The tolerance lies strictly between 0 and 1. One message covers a missing and a bad value;
    // only the latter is quoted at its end.
    if (a.size() < 2 || !parse_number(a[1], tolerance) || !(tolerance > 0.0 && tolerance < 1.0))
      throw ArgumentError("\nError: --refine needs a tolerance above 0 and below 1, relative (for example "
                          "ferrinl --refine 1e-3" +
                          std::string(a.size() < 2 ? ")" : "), not \"" + a[1] + "\"") + ".\n");
    options.refine_tolerance = tolerance;
    next = 2;
  }
  return options;
}

// Why a word after the command is refused.
[[noreturn]] void refuse_extra(const RunOptions& options, const std::string& first, const std::string& word) {
  // Goes from the most specific explanation to the most general; the first that fits is thrown.
  // The caller has already found that the word is no option of this command.
  const RunCommand command = options.command;
  // Commands are compared, not words, so "-h" after "--help" counts as given twice.
  if (const std::optional<RunCommand> other = command_of(word)) {
    if (*other == command) throw ArgumentError("\nError: " + word + " is given twice.\n");
    throw ArgumentError("\nError: " + first + " and " + word + " ask for two different runs: give one of them.\n");
  }
  if (parse_run_mode(word)) {
    if (command == RunCommand::run_mode)
      throw ArgumentError("\nError: a second run mode \"" + word + "\" after " + first +
                          ": the solver takes one run mode.\n");
    // A number after --inception and its gas falls through to the message about unknown options,
    // which lists what that command takes.
    if (command != RunCommand::inception)
      throw ArgumentError("\nError: " + first + " and the run mode " + word +
                          " ask for two different runs: give one of them.\n");
  }
  // An option found here belongs to other commands. The first one in command_words is named:
  // --solver after --check is called an option of --estimate-error.
  if (const OptionRow* row = option_of(word))
    for (const CommandWord& c : command_words)
      if (row->commands & taken_by(c.command))
        throw ArgumentError("\nError: " + word + " is an option of " + c.word + ", not of " + word_of(command) +
                            ".\n");
  // Empty for a command without options, which the last message turns into "takes no further
  // parameter".
  const std::string taken = options_of(command);
  if (command == RunCommand::inception || command == RunCommand::refine)
    throw ArgumentError("\nError: unknown option \"" + word + "\" after " + word_of(command) + " (the options are " +
                        taken + ").\n");
  throw ArgumentError("\nError: unknown parameter \"" + word + "\" after " + first + " (" + word_of(command) +
                      (taken.empty() ? std::string(" takes no further parameter") : " takes " + taken) + ").\n");
}

}  // namespace

// Returns null for a variable that is not set. The text belongs to the environment, so the caller
// must not free it.
const char* process_environment(const char* name) { return std::getenv(name); }

// The lookup is passed in, so a caller can supply settings without changing the environment of the
// process.
int thread_count_setting(const EnvironmentLookup& environment) {
  return thread_count_from_value(environment(thread_count_variable));
}

RunOptions parse_run_options(const std::vector<std::string>& a, const EnvironmentLookup& environment) {
  if (a.empty()) throw ArgumentError("\nError: No parameter for ferrin specified!\n");
  std::size_t next = 0;
  // Must come before the loop: it sets next and the command that the options are checked against.
  RunOptions options = read_command(a, next);
  // Holds the options met so far by key, so that a repeated one is refused and does not silently
  // replace the earlier value.
  std::vector<OptionKey> seen;
  for (std::size_t i = next; i < a.size(); ++i) {
    const OptionRow* row = option_of(a[i]);
    // refuse_extra does not return, so from here on row is not null and belongs to this command.
    if (!row || !(row->commands & taken_by(options.command))) refuse_extra(options, a.front(), a[i]);
    for (const OptionKey key : seen)
      if (key == row->key) throw ArgumentError("\nError: " + a[i] + " is given twice.\n");
    seen.push_back(row->key);
    if (row->value == nullptr) {  // a flag: no value follows
      apply_option(options, *row, "");
      continue;
    }
    // Checked before a[i + 1] is read. The value is not tested for being an option itself: in
    // "--pressure --k" the word "--k" is taken as the pressure and refused as no number.
    if (i + 1 >= a.size())
      throw ArgumentError("\nError: " + a[i] + " needs a value (" + row->meaning + ").\n");
    apply_option(options, *row, a[i + 1]);
    // Steps over the value just read, so that the loop goes on with the next option word.
    ++i;
  }
  // Spelt out command by command without a default, so that an added command calls for a decision
  // whether it needs the thread count.
  switch (options.command) {
    case RunCommand::help:
    case RunCommand::version:
      break;  // run in any environment
    case RunCommand::run_mode:
    case RunCommand::check:
    case RunCommand::estimate_error:
    case RunCommand::inception:
    case RunCommand::refine:
      // Read after all the words have been accepted, so a mistake on the command line is reported
      // ahead of one in the variable.
      options.thread_count = thread_count_setting(environment);
      break;
  }
  return options;
}

// Builds the options directly, without command-line words or the environment; the thread count is
// taken as given, with no check here.
RunOptions library_run_options(int thread_count, SolverChoice solver) {
  RunOptions options;
  options.solver = solver;
  options.command = RunCommand::run_mode;
  // Below 0, so it is a solving run that leaves the rest of the directory alone; exactly 0 would
  // be the driver's mode with its wipe.
  options.run_mode = -1.0;
  options.thread_count = thread_count;
  return options;
}

const std::string& usage_text() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid. The options of --inception and --refine, the gas names and the two node counts are
  // filled in from their definitions; the rest, the --solver lines among it, is plain text that
  // must be edited by hand when the table changes.
  static const std::string text =
      "Usage: ferrinl RUN_MODE [--solver dense|compressed|auto]\n"
      "       ferrinl --check\n"
      "\n"
      "Surface-charge field solver for planar and axisymmetric high-voltage\n"
      "arrangements. Works on the files of the current directory.\n"
      "\n"
      "Run modes:\n"
      "  0      solve as the iteration driver does: delete the solver's own listings\n"
      "         and option files and the tables of fnam.in, keep norvex.in and the\n"
      "         stored results, read the driver's v_* files\n"
      "  -1     (any value below 0) solve, touching nothing else in the directory\n"
      "  1      potential and field at points typed in on the console\n"
      "  2      field along lines                 -> norvex.lin\n"
      "  3      equipotential lines               -> norvex.eqp, norvex.eqp_cfg\n"
      "  4      field vectors                     -> norvex.vec\n"
      "  5      equifield lines                   -> norvex.eqf\n"
      "  6      field line through a point        -> norvex.fld\n"
      "  Modes above 0 work on the stored results norvex.q and norvex.rsl.\n"
      "\n"
      "ferrinl --inception GAS" +
      bracketed_options_of(RunCommand::inception) +
      "\n"
      "         discharge inception in " +
      gas_names("or") +
      " on the stored results -> norvex.inc\n"
      "\n"
      "Input:   norvex.in (problem), fnam.in (names of the per-boundary tables)\n"
      "Output:  norvex.out (echo and listings), norvex.con (contours),\n"
      "         norvex.q (charges), norvex.rsl (node results), norvex.etan,\n"
      "         norvex.ernt, the per-boundary tables named in fnam.in,\n"
      "         norvex.sum (summary of a solving run, printed too in modes below 0),\n"
      "         norvex.reg (the regions of the arrangement and their media)\n"
      "\n"
      "Options: --check       read norvex.in and check its contours; writes only\n"
      "                       norvex.out, norvex.con and norvex.reg (the regions)\n"
      "         --estimate-error   solve as given and with every segment's element\n"
      "                            count doubled (in a temporary directory); write\n"
      "                            norvex.sum with the change and the estimated error\n"
      "         --refine TOL" +
      bracketed_options_of(RunCommand::refine) +
      "\n"
      "                       refine the mesh where the error is, until the estimated\n"
      "                       errors of every boundary's highest stress and charge are\n"
      "                       below TOL (relative), within N nodes (default " +
      std::to_string(default_refinement_nodes) +
      ");\n"
      "                       writes norvex.refined.in, norvex.out and norvex.sum and\n"
      "                       names the singular points (sharp edges)\n"
      "         --solver S    after a run mode, --estimate-error or --refine: dense (Gaussian\n"
      "                       elimination), compressed (hierarchical matrix and\n"
      "                       GMRES, real or complex, for every field type; not\n"
      "                       with the zero-normal-field condition) or auto\n"
      "                       (compressed from " +
      std::to_string(compressed_solver_nodes) +
      " nodes where it can, the default)\n"
      "         -h, --help    this text;  --version    the version\n"
      "A run mode is a number; any other word is refused, and so is any parameter\n"
      "after it but --solver. FERRIN_THREADS (a whole number) sets the threads of a run; unset,\n"
      "every core works.\n";
  return text;
}
