// The run's options: the command line and FERRIN_THREADS read once, in
// process, against a table of command lines the solver takes and refuses.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "solver/run/run_options.h"

namespace {

// An environment of the given variables only.
EnvironmentLookup environment_of(std::map<std::string, std::string> variables) {
  // The map is moved into the closure, so the strings outlive the call to environment_of; a
  // capture by reference would dangle. The pointers handed out point into that map and are good
  // only while the closure that holds it lives.
  return [variables = std::move(variables)](const char* name) -> const char* {
    const auto found = variables.find(name);
    // A variable that is not in the map gives null, one set to nothing gives a pointer to an empty
    // string. The thread count test uses both cases.
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

struct AcceptedCase {
  std::vector<std::string> arguments;
  RunCommand command;
  double run_mode;  // -1 when not a run mode
  const char* gas;  // "" when not the inception
  // Compared for --inception rows only; in the other rows these three values just fill the
  // columns.
  double pressure_bar, temperature_celsius, k;
};

TEST(RunOptions, the_solver_of_the_system_is_chosen_after_a_run_mode_or_the_error_estimate) {
  const struct {
    std::vector<std::string> arguments;
    SolverChoice solver;
  } cases[] = {
      {{"-1"}, SolverChoice::automatic},
      {{"-1", "--solver", "dense"}, SolverChoice::dense},
      {{"0", "--solver", "compressed"}, SolverChoice::compressed},
      {{"-1", "--solver", "auto"}, SolverChoice::automatic},
      {{"--estimate-error", "--solver", "compressed"}, SolverChoice::compressed},
  };
  for (const auto& c : cases) {
    const RunOptions o = parse_run_options(c.arguments, environment_of({}));
    EXPECT_EQ(o.solver, c.solver) << c.arguments.front() << " " << c.arguments.size();
  }
  // Options built without a command line or an environment must carry the solver handed in.
  EXPECT_EQ(library_run_options(2, SolverChoice::dense).solver, SolverChoice::dense);
}

TEST(RunOptions, command_lines_the_solver_takes) {
  // The -1.0 in rows without a run mode is compared too: such commands must leave run_mode at -1.
  // In the last row "-20" follows --temperature and so must be read as its value, not as a run
  // mode.
  const AcceptedCase cases[] = {
      {{"-1"}, RunCommand::run_mode, -1.0, "", 1.0, 20.0, 0.0},
      {{"0"}, RunCommand::run_mode, 0.0, "", 1.0, 20.0, 0.0},
      {{"1.00005"}, RunCommand::run_mode, 1.00005, "", 1.0, 20.0, 0.0},
      {{"--check"}, RunCommand::check, -1.0, "", 1.0, 20.0, 0.0},
      {{"--estimate-error"}, RunCommand::estimate_error, -1.0, "", 1.0, 20.0, 0.0},
      {{"--help"}, RunCommand::help, -1.0, "", 1.0, 20.0, 0.0},
      {{"-h"}, RunCommand::help, -1.0, "", 1.0, 20.0, 0.0},
      {{"--version"}, RunCommand::version, -1.0, "", 1.0, 20.0, 0.0},
      // The gas's own streamer constant unless --k is given; options in any order.
      {{"--inception", "air"}, RunCommand::inception, -1.0, "air", 1.0, 20.0, 9.15},
      {{"--inception", "sf6", "--k", "12", "--pressure", "3", "--temperature", "-20"}, RunCommand::inception,
       -1.0, "SF6", 3.0, -20.0, 12.0},
  };
  for (const AcceptedCase& c : cases) {
    // front() needs at least one argument, so an empty command line cannot be a row here; the
    // second is touched only when there is one.
    SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    // Every row sees a count of 3, so a command that ignores the variable can be told from one
    // that reads it.
    const RunOptions o = parse_run_options(c.arguments, environment_of({{"FERRIN_THREADS", "3"}}));
    EXPECT_EQ(o.command, c.command);
    // Exact equality: the text "1.00005" must parse to the very double that the compiler makes of
    // the literal.
    EXPECT_EQ(o.run_mode, c.run_mode);
    const bool runs = c.command != RunCommand::help && c.command != RunCommand::version;
    // Help and version leave the count at 0 although the environment says 3.
    EXPECT_EQ(o.thread_count, runs ? 3 : 0);
    if (c.command == RunCommand::inception) {
      // Compares characters, not pointers. The row typed as "sf6" expects "SF6", so the name must
      // come out in the one spelling whatever the case typed.
      EXPECT_STREQ(o.inception.gas.name, c.gas);
      EXPECT_EQ(o.inception.pressure_bar, c.pressure_bar);
      EXPECT_EQ(o.inception.temperature_celsius, c.temperature_celsius);
      EXPECT_EQ(o.inception.k, c.k);
    }
  }
}

struct RefusedCase {
  std::vector<std::string> arguments;
  // Found anywhere in the text, so a row may give only the stretch that matters to it.
  const char* message;  // part of the message
};

TEST(RunOptions, command_lines_the_solver_refuses_name_the_parameter) {
  // Order matters in the clashes: "-1 --check" and "--check -1" expect different wording. A
  // repeated option is refused even when both values agree, as with "--solver dense" given twice.
  const RefusedCase cases[] = {
      {{}, "No parameter for ferrin specified!"},
      {{"run"}, "\"run\" is not a run mode (a number) nor an option"},
      {{"-1", "--no-such-option"}, "unknown parameter \"--no-such-option\" after -1"},
      {{"3", "extra"}, "unknown parameter \"extra\" after 3 (a run mode takes --solver dense|compressed|auto)"},
      {{"-1", "--solver", "fast"}, "--solver \"fast\" is not dense, compressed or auto"},
      {{"-1", "--solver"}, "--solver needs a value (dense, compressed or auto)"},
      {{"-1", "--solver", "dense", "--solver", "dense"}, "--solver is given twice"},
      {{"--check", "--solver", "dense"}, "--solver is an option of"},
      {{"-1", "-1"}, "a second run mode \"-1\" after -1"},
      {{"-1", "--check"}, "-1 and --check ask for two different runs"},
      {{"--check", "-1"}, "--check and the run mode -1 ask for two different runs"},
      {{"--check", "--check"}, "--check is given twice"},
      {{"--estimate-error", "--estimate-error"}, "--estimate-error is given twice"},
      {{"--estimate-error", "2"}, "--estimate-error and the run mode 2 ask for two different runs"},
      {{"--help", "--version"}, "--help and --version ask for two different runs"},
      {{"-1", "--pressure", "2"}, "--pressure is an option of --inception, not of a run mode"},
      {{"--check", "--k", "9"}, "--k is an option of --inception, not of --check"},
      {{"--inception"}, "--inception needs the gas: air or SF6"},
      {{"--inception", "--k", "9"}, "--inception needs the gas"},
      {{"--inception", "neon"}, "unknown gas \"neon\" for --inception: the gases known are air and SF6"},
      {{"--inception", "air", "SF6"}, "unknown option \"SF6\" after --inception"},
      {{"--inception", "air", "--pressure", "2", "--pressure", "3"}, "--pressure is given twice"},
      {{"--inception", "air", "--temperature"}, "--temperature needs a value (a temperature in degrees Celsius"},
      {{"--inception", "air", "--pressure", "0"}, "--pressure \"0\" is not a pressure in bar above 0"},
      {{"--inception", "air", "--k", "nan"}, "--k \"nan\" is not a streamer constant"},
      {{"--inception", "air", "--inception", "air"}, "--inception is given twice"},
  };
  for (const RefusedCase& c : cases) {
    // The first row has no arguments, and front() on an empty vector is undefined.
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    // Only ArgumentError is caught: an exception of another type leaves the loop and fails the
    // whole test, with the remaining rows not tried.
    try {
      parse_run_options(c.arguments, environment_of({}));
      // Reached only when nothing was thrown; the failure is not fatal, so the later rows still
      // run.
      ADD_FAILURE() << shown << ": accepted";
    } catch (const ArgumentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << shown << ": " << e.what();
    }
  }
}

TEST(RunOptions, the_thread_count_comes_from_the_environment_once) {
  EXPECT_EQ(parse_run_options({"-1"}, environment_of({})).thread_count, 0);
  // Set but empty counts as not set: both give 0.
  EXPECT_EQ(parse_run_options({"-1"}, environment_of({{"FERRIN_THREADS", ""}})).thread_count, 0);
  EXPECT_EQ(parse_run_options({"--estimate-error"}, environment_of({{"FERRIN_THREADS", "16"}})).thread_count, 16);
  // A thread count that is not one is a fault of the environment, not of
  // the command line: refused for every run, but help is shown anyway.
  try {
    parse_run_options({"-1"}, environment_of({{"FERRIN_THREADS", "four"}}));
    ADD_FAILURE() << "accepted";
  } catch (const ArgumentError&) {
    // This handler has to stay ahead of the one for RunError: should ArgumentError be a kind of
    // RunError, the other would catch it first and the mix-up would pass unnoticed.
    ADD_FAILURE() << "taken for a fault of the command line";
  } catch (const RunError& e) {
    EXPECT_NE(std::string(e.what()).find("FERRIN_THREADS"), std::string::npos) << e.what();
  }
  // Outside any try block, so a throw over "four" would fail the test.
  EXPECT_EQ(parse_run_options({"--help"}, environment_of({{"FERRIN_THREADS", "four"}})).command, RunCommand::help);
}

TEST(RunOptions, the_usage_lists_every_gas_and_every_inception_option) {
  const std::string& usage = usage_text();
  // The whole synopsis is matched, brackets and order included, so a new or renamed inception
  // option has to be changed here too.
  EXPECT_NE(usage.find("ferrinl --inception GAS [--pressure BAR] [--temperature CELSIUS] [--k VALUE]"),
            std::string::npos)
      << usage;
  // Walks the table itself, so a gas added there fails this test until the usage names it.
  for (const Gas& gas : gas_table) EXPECT_NE(usage.find(gas.name), std::string::npos) << gas.name;
}

}  // namespace
