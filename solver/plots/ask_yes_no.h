// A yes/no question of the post-processing dialogues.
#pragma once

#include <string>

// Prints a prompt on standard output and reads one white-space-separated
// word from standard input (only its first letter counts: a word longer than
// 256 characters is cut, the rest of it dropped, so an endless word cannot
// fill the memory).
//
// Inputs:
//   prompt  the question, as printed
// Outputs:
//   answer  the word; empty at the end of the input
// Returns false at the end of the input.
bool ask_word(const std::string& prompt, std::string& answer);

// Returns true when a yes/no answer means yes: its first character is 'y' or
// 'Y'.
bool answer_is_yes(const std::string& answer);
