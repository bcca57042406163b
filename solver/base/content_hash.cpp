/*
 * Computes a running byte hash and digests a file by feeding it through that hash block by block,
 * so the block size does not affect the result.
 */
#include "solver/base/content_hash.h"

#include <vector>

namespace {

// The FNV-1a prime of 64 bits.
constexpr std::uint64_t content_hash_prime = 1099511628211ull;
constexpr std::size_t read_chunk = 65536;

}  // namespace

std::uint64_t content_hash(std::uint64_t hash, const void* bytes, std::size_t count) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t k = 0; k < count; ++k) {
    // FNV-1a needs the xor before the multiplication, which wraps modulo 2^64.
    hash ^= p[k];
    hash *= content_hash_prime;
  }
  return hash;
}

FileDigest digest_file(std::FILE* file, bool& read_failed) {
  FileDigest digest;
  std::rewind(file);
  std::vector<unsigned char> buffer(read_chunk);
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    digest.hash = content_hash(digest.hash, buffer.data(), got);
    digest.size += got;
  }
  // fread returns 0 on an error as well as at the end.
  read_failed = std::ferror(file) != 0;
  return digest;
}
