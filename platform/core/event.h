// Static multicast events.
//
//     static inline platform::Event<> OnStartGame;                  // in the raising class
//     OnStartGame.add(this, &GTGamePlayManager::GTGamePlayUIManager_OnStartGame);  // on enable
//     OnStartGame.remove(this, &GTGamePlayManager::GTGamePlayUIManager_OnStartGame); // on disable
//     OnStartGame.raise();
//
// Subscribers are identified by (object, member function): adding the same pair twice keeps
// two entries (as multicast delegates do) and `remove` takes away the last one added. A
// subscriber that is an engine Object is held by handle: once destroyed it is skipped and
// dropped, never called. Raising works on the list as it was when the raise began: handlers
// added during a raise are not called by it, handlers removed during it are not called after
// their removal. Raising with no subscribers does nothing. Main thread only.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/core/object.h"

namespace platform {

template <class... Args>
class Event {
 public:
  template <class T>
  void add(T* object, void (T::*member)(Args...)) {
    Entry e;
    e.key = object;
    if constexpr (std::is_base_of_v<Object, T>) e.owner = object->handle();
    static_assert(sizeof(member) <= sizeof(e.member), "member pointer too large");
    std::memcpy(e.member.data(), &member, sizeof(member));
    e.memberSize = sizeof(member);
    e.fn = [object, member](Args... args) { (object->*member)(args...); };
    entries_.push_back(std::move(e));
  }

  // A plain function or lambda, identified by `key` for removal.
  void add(const void* key, std::function<void(Args...)> fn) {
    Entry e;
    e.key = key;
    e.fn = std::move(fn);
    entries_.push_back(std::move(e));
  }

  template <class T>
  void remove(T* object, void (T::*member)(Args...)) {
    std::array<char, 32> bytes{};
    std::memcpy(bytes.data(), &member, sizeof(member));
    for (size_t i = entries_.size(); i-- > 0;) {
      Entry& e = entries_[i];
      if (e.live && e.key == object && e.memberSize == sizeof(member) &&
          std::memcmp(e.member.data(), bytes.data(), sizeof(member)) == 0) {
        kill(i);
        return;
      }
    }
  }

  void remove(const void* key) {
    for (size_t i = entries_.size(); i-- > 0;)
      if (entries_[i].live && entries_[i].key == key && entries_[i].memberSize == 0) {
        kill(i);
        return;
      }
  }

  void raise(Args... args) {
    ++raising_;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
      if (!entries_[i].live) continue;
      if (!entries_[i].owner.isNull() && !ObjectTable::resolve(entries_[i].owner)) {
        entries_[i].live = false;  // its subscriber is gone
        dirty_ = true;
        continue;
      }
      // Copy: the handler may add entries, which can move the vector.
      auto fn = entries_[i].fn;
      fn(args...);
    }
    if (--raising_ == 0 && dirty_) compact();
  }

  size_t subscriberCount() const {
    size_t n = 0;
    for (const auto& e : entries_)
      if (e.live && (e.owner.isNull() || ObjectTable::resolve(e.owner))) ++n;
    return n;
  }
  bool empty() const { return subscriberCount() == 0; }
  void clear() {
    if (raising_) {
      for (auto& e : entries_) e.live = false;
      dirty_ = true;
    } else {
      entries_.clear();
    }
  }

 private:
  struct Entry {
    const void* key = nullptr;
    Handle owner;
    std::array<char, 32> member{};
    size_t memberSize = 0;
    std::function<void(Args...)> fn;
    bool live = true;
  };

  void kill(size_t i) {
    if (raising_) {
      entries_[i].live = false;
      dirty_ = true;
    } else {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  void compact() {
    std::erase_if(entries_, [](const Entry& e) { return !e.live; });
    dirty_ = false;
  }

  std::vector<Entry> entries_;
  int raising_ = 0;
  bool dirty_ = false;
};

}  // namespace platform
