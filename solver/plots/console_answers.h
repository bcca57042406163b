// Answers typed on the console during the dialogues of the post-processing
// options. Each question is printed on standard output and its answer read
// from standard input with the conversion the dialogue names ("%d", "%f").
// An answer that is not a number of the asked kind is told so and the
// question is asked again; the end of the input is reported to the caller,
// which then writes what it has and ends.
#pragma once

#include <span>
#include <string>

// printf-style formatting of a question (prompts carry the line number).
[[gnu::format(printf, 1, 2)]] std::string format_prompt(const char* format, ...);

// Prints prompt and reads one integer ("%d"). False at the end of the input
// (value untouched).
bool ask_int(const std::string& prompt, int& value);

// Prints prompt and reads values.size() finite numbers ("%f" each) into
// values, in order. False at the end of the input (values untouched).
bool ask_floats(const std::string& prompt, std::span<double> values);

// Tells the user that the input ended during the dialogue and that
// file_name holds what was done before.
void report_end_of_input(const std::string& file_name);
