// A text file read as a stream of words separated by white space, the way
// every input of the driver is laid out (line breaks carry no meaning).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct WordStream {
  std::string file_name;           // for messages
  std::vector<std::string> words;  // in file order
  std::size_t next = 0;            // index of the next unread word
};

// Reads a whole file as words.
//
// Inputs:
//   name  the file
// Returns the stream, positioned at its first word; an empty optional if it
// does not open.
// Throws DriverError naming the file for a word of more than 4096
// characters (no text file of the programs holds one), and for a directory,
// a FIFO, a socket or a device in its place, before anything is read.
std::optional<WordStream> try_read_word_stream(const std::string& name);

// As try_read_word_stream, for a required file.
// Throws DriverError "Can not open file NAME for reading !" when it does not
// open.
WordStream read_word_stream(const std::string& name);

// Returns true when every word has been read.
bool at_end(const WordStream& stream);

// Returns the next word (consumed), or an empty optional at the end.
std::optional<std::string> next_word(WordStream& stream);

// A whole word as a number: an int in decimal, or a finite double in plain or
// exponent notation. Returns nothing for trailing characters, overflow or
// inf/nan.
std::optional<int> parse_int_word(const std::string& word);
std::optional<double> parse_float_word(const std::string& word);
