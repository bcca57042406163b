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

// Reads the whole file; an empty optional if it does not open. A word of more
// than 4096 characters (no text file of the programs holds one) throws
// DriverError naming the file.
std::optional<WordStream> try_read_word_stream(const std::string& name);
// Reads the whole file; "Can not open file NAME for reading !" otherwise.
WordStream read_word_stream(const std::string& name);

bool at_end(const WordStream& stream);
// The next word, or an empty optional at the end (the word is consumed).
std::optional<std::string> next_word(WordStream& stream);

// A whole word as a number: an int in decimal, or a finite double in plain or
// exponent notation. Trailing characters, overflow or inf/nan give nothing.
std::optional<int> parse_int_word(const std::string& word);
std::optional<double> parse_float_word(const std::string& word);
