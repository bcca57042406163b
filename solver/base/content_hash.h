// A 64-bit FNV-1a hash of bytes and of whole files: what the stored results
// record of each file they consist of, so that a file replaced or changed
// after the solve that wrote it is told apart from the one written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The hash of no bytes, where every hash starts.
inline constexpr std::uint64_t content_hash_start = 14695981039346656037ull;

// Extends a hash by bytes.
//
// Inputs:
//   hash   the hash so far (content_hash_start for none)
//   bytes  the bytes, `count` of them
// Returns the hash of the bytes before and these.
std::uint64_t content_hash(std::uint64_t hash, const void* bytes, std::size_t count);

// The size and the hash of a file's contents.
struct FileDigest {
  std::uint64_t size = 0;  // bytes
  std::uint64_t hash = content_hash_start;
  bool operator==(const FileDigest&) const = default;
};

// Reads an open file from its start to its end and hashes what it holds.
//
// Inputs:
//   file  open for reading; a regular file (rewound first)
// Outputs:
//   file  read to its end
// Returns the digest; `read_failed` true when a read failed (the digest is
// then of what was read).
FileDigest digest_file(std::FILE* file, bool& read_failed);
