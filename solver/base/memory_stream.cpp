#include "solver/base/memory_stream.h"

#include <cstdlib>
#include <new>

MemoryStream::MemoryStream() : stream_(open_memstream(&buffer_, &size_)) {
  if (!stream_) throw std::bad_alloc();
}

MemoryStream::~MemoryStream() {
  std::fclose(stream_);
  std::free(buffer_);
}

std::string MemoryStream::text() {
  // The buffer and its size are brought up to date by a flush.
  if (std::fflush(stream_) != 0) throw std::bad_alloc();
  return std::string(buffer_, size_);
}
