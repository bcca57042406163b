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
// Most characters of an overlong word, or of the rest of a line, that are
// read and dropped: no answer is a mebibyte long, and an input without white
// space (or without line ends) has no end to skip to. Beyond it the dialogue
// ends as at the end of the input.
inline constexpr std::size_t longest_skipped_answer = std::size_t(1) << 20;

// The unusable answers in a row of one question, or of one step of a
// dialogue that asks again after it has tried an answer (a search range
// without a start).
struct UnusableAnswers {
  int count = 0;
  // Counts one more; true when there have been max_invalid_answers (the
  // message of report_too_many_invalid_answers is then written).
  bool one_more();
};

// Reads the next white-space-delimited word of an answer. The rest of a
// word longer than longest_answer_word is read and dropped, up to
// longest_skipped_answer characters; a word longer still ends the input
// (told on the console).
//
// Inputs:
//   in        the stream read (the console)
// Outputs:
//   word      the word, at most longest_answer_word characters
//   too_long  true when the word was longer and has been cut
// Returns false at the end of the input with no word, and after a word
// longer than longest_skipped_answer.
bool console_word(std::FILE* in, std::string& word, bool& too_long);

// Reads the next word as one finite number (the whole word must be it).
//
// Inputs:
//   in     the stream read (the console)
// Outputs:
//   value  the number; unchanged unless 1 is returned
// Returns 1 for a number read, 0 for a word that is not one (or too long),
// -1 at the end of the input.
int console_number(std::FILE* in, double& value);

// Reads and drops the rest of the current input line, its line end
// included, up to longest_skipped_answer characters.
//
// Inputs:
//   in  the stream read (the console)
// Returns false when the input ended, or when the line goes on beyond
// longest_skipped_answer characters (told on the console): the dialogue
// then ends as at the end of the input.
bool skip_console_line(std::FILE* in);

// Writes the message, on standard output, of a question that gives up after
// max_invalid_answers answers in a row that it could not use.
void report_too_many_invalid_answers();
