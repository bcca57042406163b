// A stdio stream that writes into memory, for text that is formatted with
// the same printf formats as the files but kept until the caller decides
// where it goes (the echo of the problem, a table built for later writing).
#pragma once

#include <cstdio>
#include <string>

class MemoryStream {
 public:
  MemoryStream();  // throws std::bad_alloc when the stream cannot be made
  ~MemoryStream();
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  std::FILE* get() const { return stream_; }
  // Everything written so far.
  std::string text();

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_ = nullptr;
};
