// A stdio stream that writes into memory, for text that is formatted with
// the same printf formats as the files but kept until the caller decides
// where it goes (the echo of the problem, a table built for later writing).
#pragma once

#include <cstdio>
#include <string>

class MemoryStream {
 public:
  // Opens an empty stream in memory.
  // Throws std::bad_alloc when the stream cannot be made.
  MemoryStream();
  ~MemoryStream();
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // Returns the stream to write with the printf family; owned by this object.
  std::FILE* get() const { return stream_; }
  // Returns everything written so far (the stream is flushed first).
  // Throws std::bad_alloc when the flush fails.
  std::string text();

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_ = nullptr;
};
