// Answers typed on the console during the dialogues of the post-processing
// options. Each question is printed on standard output and its answer read
// from standard input with the conversion the dialogue names ("%d", "%f").
// An answer that is not a number of the asked kind is told so and the
// question is asked again; the end of the input is reported to the caller,
// which then writes what it has and ends.
#pragma once

#include <functional>
#include <span>
#include <string>

// printf-style formatting of a question (prompts carry the line number).
//
// Inputs:
//   format, ...  as for printf
// Returns the formatted text (empty if formatting fails).
[[gnu::format(printf, 1, 2)]] std::string format_prompt(const char* format, ...);

// The check of an answer that was read: an empty text when the answer can
// be used, else the hint told before the question is asked again (the
// answer counts as unusable, as one that is no number).
using IntCheck = std::function<std::string(int)>;
using NumbersCheck = std::function<std::string(std::span<const double>)>;

// Prints a prompt and reads one whole number, asking again (with a hint) for
// an answer that is not one, is beyond the range of int or fails `check`.
//
// Inputs:
//   prompt  the question, as printed
//   check   what a usable answer must be (none: any whole number)
// Outputs:
//   value  the number; untouched unless true is returned
// Returns false at the end of the input, or after max_invalid_answers
// unusable answers in a row (told on the console).
bool ask_int(const std::string& prompt, int& value, const IntCheck& check = {});

// A count the user types (lines, time instants): a whole number from
// `lowest` to `highest`; any other is unusable, told with its range.
//
// Inputs:
//   prompt           the question, as printed
//   lowest, highest  the usable counts
// Outputs:
//   value  the count; untouched unless true is returned
// Returns false as ask_int.
bool ask_count(const std::string& prompt, int lowest, int highest, int& value);

// Prints a prompt and reads values.size() finite numbers, asking again (the
// whole set) when one of them is not a number or they fail `check`.
//
// Inputs:
//   prompt  the question, as printed
//   check   what usable answers must be (none: any finite numbers)
// Outputs:
//   values  the numbers, in order; untouched unless true is returned
// Returns false at the end of the input, or after max_invalid_answers
// unusable answers in a row.
bool ask_floats(const std::string& prompt, std::span<double> values, const NumbersCheck& check = {});

// Tells the user on standard output that the input ended during the
// dialogue and which file holds what was done before.
//
// Inputs:
//   file_name  the option's output file, as named to the user
void report_end_of_input(const std::string& file_name);
