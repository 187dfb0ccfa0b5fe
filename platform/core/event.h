// Multicast events and the connections that keep a subscriber on one.
//
//     static inline platform::Event<> OnStartGame;                       // in the raising class
//     platform::Connection onStart_;                                     // in the subscriber
//     onStart_ = OnStartGame.connect(this, &GTGamePlayManager::OnStart); // on enable
//     onStart_.disconnect();                                             // on disable
//     OnStartGame.raise();
//
// Subscribing. `connect(object, member)` and `connect(key, fn)` return a move-only Connection
// that disconnects when it is destroyed or reset, so a subscriber that holds its connections
// as members can't be left on an event after it is gone. A connection may outlive its event:
// the event going away first disconnects it (connected() turns false) and nothing dangles.
// The older `add`/`remove` pairs stay: subscribers are identified by (object, member function)
// or by key; adding the same pair twice keeps two entries (as multicast delegates do) and
// `remove` takes away the last one added.
//
// Raising. Handlers run in the order they were added, on the list as it was when the raise
// began: handlers added during a raise are not called by it, handlers removed (or disconnected)
// during it are not called after their removal, and the removed entries are dropped when the
// outermost raise ends. A subscriber that is an engine Object is held by handle: once destroyed
// it is skipped and dropped, never called. A handler that throws is logged with its subscriber's
// name; the handlers after it still run and the event stays usable. Raising with no subscribers
// does nothing.
//
// Cost. A raise allocates nothing: member-function subscribers are stored as object pointer +
// member pointer + trampoline, and keyed functions are kept at a fixed address (allocated
// once, when added) so they can be called in place while a handler adds subscribers.
// Arguments reach each handler by reference; a handler that takes one by value copies it.
// Main thread only.
#pragma once


#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/object.h"

namespace platform {

class Connection;

namespace detail {
// What a Connection needs from the event it belongs to.
class EventLinks {
 public:
  virtual void unlink(Connection* connection) noexcept = 0;                   // it disconnects
  virtual void relink(Connection* from, Connection* to) noexcept = 0;         // it was moved

 protected:
  ~EventLinks() = default;
  static void release(Connection* connection) noexcept;
};

// Logs an exception a handler threw, naming the handler's owner object when it has one, else its
// type, else its key.
void logHandlerError(Handle owner, const std::type_info* type, const void* key, const char* what);
}  // namespace detail

// One subscription. Empty when default-constructed, moved from, disconnected, or when its
// event is gone.
class [[nodiscard]] Connection {
 public:
  Connection() = default;
  Connection(Connection&& other) noexcept { take(other); }
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      disconnect();
      take(other);
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { disconnect(); }

  void disconnect() noexcept {
    if (detail::EventLinks* event = std::exchange(event_, nullptr)) event->unlink(this);
  }
  bool connected() const { return event_ != nullptr; }

 private:
  friend class detail::EventLinks;
  template <class...>
  friend class Event;
  void take(Connection& other) noexcept {
    event_ = std::exchange(other.event_, nullptr);
    if (event_) event_->relink(&other, this);
  }
  detail::EventLinks* event_ = nullptr;
};

inline void detail::EventLinks::release(Connection* connection) noexcept { connection->event_ = nullptr; }

template <class... Args>
class Event final : private detail::EventLinks {
 public:
  using Function = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() {
    for (Entry& e : entries_) releaseConnection(e);
  }

  template <class T>
  void add(T* object, void (T::*member)(Args...)) {
    entries_.push_back(memberEntry(object, member));
  }
  // A plain function or lambda, identified by `key` for removal.
  void add(const void* key, Function fn) { entries_.push_back(functionEntry(key, std::move(fn))); }

  template <class T>
  Connection connect(T* object, void (T::*member)(Args...)) {
    return connected(memberEntry(object, member));
  }
  Connection connect(const void* key, Function fn) { return connected(functionEntry(key, std::move(fn))); }

  template <class T>
  void remove(T* object, void (T::*member)(Args...)) {
    MemberBytes bytes{};
    std::memcpy(bytes.data(), &member, sizeof(member));
    for (size_t i = entries_.size(); i-- > 0;) {
      const Entry& e = entries_[i];
      if (e.live && e.thunk && e.key == object && e.member == bytes) {
        kill(i);
        return;
      }
    }
  }

  void remove(const void* key) {
    for (size_t i = entries_.size(); i-- > 0;)
      if (entries_[i].live && !entries_[i].thunk && entries_[i].key == key) {
        kill(i);
        return;
      }
  }

  void raise(Args... args) {
    RaiseScope scope(*this);
    const size_t count = entries_.size();  // handlers added from here on wait for the next raise
    for (size_t i = 0; i < count; ++i) {
      Entry& e = entries_[i];
      if (!e.live) continue;
      if (!e.owner.isNull() && !ObjectTable::resolve(e.owner)) {
        kill(i);  // its subscriber is gone
        continue;
      }
      // `e` may move while the handler runs (a handler that subscribes can grow the list), so
      // the call reads nothing from it afterwards: member calls go through copied call data,
      // keyed functions live at a fixed address until the outermost raise ends.
      try {
        if (e.thunk) {
          const Thunk thunk = e.thunk;
          void* object = e.object;
          const MemberBytes member = e.member;
          thunk(object, member, args...);
        } else {
          Function& fn = *e.fn;
          fn(args...);
        }
      } catch (const std::exception& ex) {
        logHandlerError(entries_[i], ex.what());
      } catch (...) {
        logHandlerError(entries_[i], "unknown exception");
      }
    }
  }

  size_t subscriberCount() const {
    size_t n = 0;
    for (const auto& e : entries_)
      if (e.live && (e.owner.isNull() || ObjectTable::resolve(e.owner))) ++n;
    return n;
  }
  bool empty() const { return subscriberCount() == 0; }
  void clear() {
    for (size_t i = entries_.size(); i-- > 0;)
      if (entries_[i].live) kill(i);
  }

 private:
  using MemberBytes = std::array<unsigned char, 16>;
  using Thunk = void (*)(void* object, const MemberBytes& member, std::add_lvalue_reference_t<Args>...);

  struct Entry {
    const void* key = nullptr;
    Handle owner;                      // set when the subscriber is an engine Object
    void* object = nullptr;            // member subscribers: object, member, trampoline
    MemberBytes member{};
    Thunk thunk = nullptr;
    std::unique_ptr<Function> fn;      // keyed functions, at a fixed address
    const std::type_info* type = nullptr;
    Connection* connection = nullptr;  // the connection that holds this entry, if any
    bool live = true;
  };

  template <class T>
  static void callMember(void* object, const MemberBytes& bytes, std::add_lvalue_reference_t<Args>... args) {
    void (T::*member)(Args...);
    std::memcpy(&member, bytes.data(), sizeof(member));
    (static_cast<T*>(object)->*member)(args...);
  }

  template <class T>
  static Entry memberEntry(T* object, void (T::*member)(Args...)) {
    static_assert(sizeof(member) <= sizeof(MemberBytes), "member pointer too large");
    Entry e;
    e.key = object;
    if constexpr (std::is_base_of_v<Object, T>) e.owner = object->handle();
    e.object = object;
    std::memcpy(e.member.data(), &member, sizeof(member));
    e.thunk = &callMember<T>;
    e.type = &typeid(T);
    return e;
  }

  static Entry functionEntry(const void* key, Function fn) {
    Entry e;
    e.key = key;
    e.fn = std::make_unique<Function>(std::move(fn));
    return e;
  }

  Connection connected(Entry e) {
    Connection c;
    c.event_ = this;
    e.connection = &c;
    entries_.push_back(std::move(e));
    return c;  // if this is a move rather than an elided copy, the move relinks the entry
  }

  // Keeps the raising depth right whatever a handler does, and drops the removed entries once
  // the outermost raise is over.
  struct RaiseScope {
    Event& event;
    explicit RaiseScope(Event& e) : event(e) { ++event.raising_; }
    ~RaiseScope() {
      if (--event.raising_ == 0 && event.dirty_) event.compact();
    }
  };

  void unlink(Connection* connection) noexcept override {
    for (size_t i = entries_.size(); i-- > 0;)
      if (entries_[i].connection == connection) {
        entries_[i].connection = nullptr;  // it let go of us already
        kill(i);
        return;
      }
  }
  void relink(Connection* from, Connection* to) noexcept override {
    for (Entry& e : entries_)
      if (e.connection == from) {
        e.connection = to;
        return;
      }
  }

  static void releaseConnection(Entry& e) noexcept {
    if (e.connection) release(std::exchange(e.connection, nullptr));
  }

  void kill(size_t i) noexcept {
    releaseConnection(entries_[i]);
    if (raising_) {
      entries_[i].live = false;
      dirty_ = true;
    } else {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  void compact() noexcept {
    std::erase_if(entries_, [](const Entry& e) { return !e.live; });
    dirty_ = false;
  }

  void logHandlerError(const Entry& e, const char* what) const { detail::logHandlerError(e.owner, e.type, e.key, what); }

  std::vector<Entry> entries_;
  int raising_ = 0;
  bool dirty_ = false;
};

}  // namespace platform
