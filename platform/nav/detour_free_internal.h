// unique_ptr deleters for Recast and Detour objects, which each have their own free function.
#pragma once

#include <memory>

namespace platform::nav {

template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};

template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

}  // namespace platform::nav
