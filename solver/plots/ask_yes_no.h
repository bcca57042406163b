// A yes/no question of the post-processing dialogues.
#pragma once

#include <string>

// Prints prompt and reads one white-space-separated word of any length into
// answer. False at the end of the input (answer emptied).
bool ask_word(const std::string& prompt, std::string& answer);

// A yes/no answer means yes when its first character is 'y' or 'Y'.
bool answer_is_yes(const std::string& answer);
