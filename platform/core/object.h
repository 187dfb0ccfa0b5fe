// Objects and handles.
//
// Every node and component is an `Object` registered in one process-wide object table. Code
// that keeps a reference across frames holds a `Ref<T>`: an {index + 1, generation} handle into
// that table. `ref.get()` returns null once the object is gone, so a stale reference is one null
// check and never a dangling pointer. A raw `T*` is only valid inside one call.
//
// Handles: index 0 is the null handle. A slot's generation rises by one each time its object is
// freed; it skips 0 when it wraps after 2^32 reuses of the same slot, so a handle kept across
// four billion reuses of one slot could alias (documented, not guarded).
//
// Ownership: nodes own their children and components; scenes own their root nodes. Objects are
// destroyed through `platform::destroy()`, which is deferred to the end of the frame.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

struct Handle {
  uint32_t index = 0;  // slot + 1; 0 is null
  uint32_t generation = 0;
  bool isNull() const { return index == 0; }
  friend bool operator==(const Handle&, const Handle&) = default;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Handle handle() const { return handle_; }
  // The class name this system gives the object's runtime class ("Node", "GTSoundManager").
  virtual const char* typeName() const = 0;
  // The object's text form, used in log lines: "name (Type)".
  virtual std::string describe() const;

  // True once destroy() was called on it (or its node); it still resolves until the flush.
  bool destroyPending() const { return destroyPending_; }

 private:
  friend class ObjectTable;
  friend void markDestroyPending(Object&);
  Handle handle_;
  bool destroyPending_ = false;
};

class ObjectTable {
 public:
  static Object* resolve(Handle h);
  static size_t liveCount();

  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
  };

 private:
  friend class Object;
  static Handle add(Object* object);
  static void remove(Handle h);
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : handle_(object ? object->handle() : Handle{}) {}
  template <class U>
    requires std::is_base_of_v<T, U>
  Ref(const Ref<U>& other) : handle_(other.handle()) {}

  T* get() const { return static_cast<T*>(ObjectTable::resolve(handle_)); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  Handle handle() const { return handle_; }
  Handle& rawHandle() { return handle_; }
  void reset() { handle_ = {}; }
  bool isSet() const { return !handle_.isNull(); }  // set, though possibly stale

  friend bool operator==(const Ref& a, const Ref& b) { return a.handle_ == b.handle_; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  Handle handle_;
};

// Checked conversion between Ref types, like dynamic_cast.
template <class To, class From>
Ref<To> refCast(const Ref<From>& from) {
  return Ref<To>(dynamic_cast<To*>(from.get()));
}

}  // namespace platform
