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

template <class T>
struct UnfilledAllocator {
  using value_type = T;

  UnfilledAllocator() = default;
  template <class U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>{}.deallocate(p, n); }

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
