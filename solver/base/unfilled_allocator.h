// An allocator whose containers leave new elements unwritten: resizing a
// std::vector of a large block then only reserves the memory, and the pages
// are touched first by whichever thread writes the elements (a zero fill on
// one thread would fault in every page of a gigabyte matrix serially).
// Elements created with a value (push_back, assign, resize with a value) are
// constructed as usual.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

template <class T>
struct UnfilledAllocator {
  using value_type = T;

  UnfilledAllocator() = default;
  template <class U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}

  // A large block (a system matrix) is aligned to 2 MiB and offered to the
  // kernel for huge pages: the elimination's panel walks one column down
  // thousands of rows, each in a page of its own with 4 KiB pages, and the
  // translation misses of that walk dominated the panel.
  static constexpr std::size_t huge_page_bytes = std::size_t(2) << 20;
  static constexpr std::size_t huge_block_bytes = std::size_t(8) << 20;
  static bool is_huge(std::size_t n) { return n >= huge_block_bytes / sizeof(T); }

  T* allocate(std::size_t n) {
    if (!is_huge(n)) return std::allocator<T>{}.allocate(n);
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    void* p = ::operator new(bytes, std::align_val_t{huge_page_bytes});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Advice only: where the kernel declines, the pages stay small.
    (void)madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (!is_huge(n)) return std::allocator<T>{}.deallocate(p, n);
    ::operator delete(p, std::align_val_t{huge_page_bytes});
  }

  // Without arguments nothing is written: the element's bytes are whatever
  // the memory held, to be written before they are read. The element types
  // are plain records of numbers, whose lifetime begins with the storage.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const UnfilledAllocator<U>&) const noexcept {
    return true;
  }
};
