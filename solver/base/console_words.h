// Bounded reading of the console answers: every word has a width, so an
// answer without an end (a stream of digits, a device) cannot fill the
// memory, and a dialogue that gets nothing but answers it cannot use ends
// after a number of them, as at the end of the input, instead of asking
// forever.
#pragma once

#include <cstdio>
#include <string>

// Longest answer word: far beyond any number or yes/no.
inline constexpr std::size_t longest_answer_word = 256;
// Invalid answers in a row after which a question gives up.
inline constexpr int max_invalid_answers = 100;

// The next white-space-delimited word of `in`, at most longest_answer_word
// characters (the rest of a longer word is read and dropped, and the word is
// then flagged too long). False at the end of the input with no word.
bool console_word(std::FILE* in, std::string& word, bool& too_long);

// The next word as one finite number: 1 read, 0 a word that is not one, -1
// the end of the input.
int console_number(std::FILE* in, double& value);

// Drops the rest of the current input line.
void skip_console_line(std::FILE* in);

// The message when a question gives up after max_invalid_answers.
void report_too_many_invalid_answers();
