// The one word reader of the solver's files and console: white-space
// separated words, each read with a bound, so that a file without white
// space (or a device such as /dev/zero) cannot fill the memory.
#pragma once

#include <cstdio>
#include <string>

// Skips white space, then reads at most longest + 1 characters of the next
// word. A word longer than `longest` thus comes back with longest + 1
// characters and the rest of it unread, for the caller to refuse, cut or
// skip. The white space after a word stays unread (on the console a line end
// tells where an answer ended).
//
// Inputs:
//   in       the stream read
//   longest  longest acceptable word, characters
// Outputs:
//   word     the word, at most longest + 1 characters; empty at the end
// Returns false at the end of the input with no word, true otherwise.
bool read_bounded_word(std::FILE* in, std::string& word, std::size_t longest);

// Reads and drops the rest of the current word, at most `longest`
// characters of it; the white space after it stays unread.
//
// Inputs:
//   in       the stream read
//   longest  most characters dropped (a stream without white space has no
//            end to skip to)
// Returns false when `longest` characters were dropped and the word goes
// on, true when its end (white space or the end of the input) was reached.
bool skip_rest_of_word(std::FILE* in, std::size_t longest);
