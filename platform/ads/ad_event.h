// AdEvent<Args...>: the multicast event that the sandbox ad objects raise (loaded, closed, ...).
//
// Handlers are std::functions owned by the event, so whatever a handler captures lives as long
// as the ad object; capture platform::Ref handles, never raw pointers to behaviours. `add`
// returns an id for `remove`. Raising copies the handler list first, so a handler may add or
// remove handlers, or drop the ad object itself, while it runs. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform::ads {

// What the user allowed, handed to each network before it starts (admob::setPrivacy,
// unityads::setPrivacy): no personalised ads unless allowed, and the child-directed treatment.
// The sandbox logs it and keeps it; its ads are the same either way.
struct Privacy {
  bool personalisedAds = false;
  bool childDirected = false;
};

template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  uint64_t add(Handler handler) {
    if (!handler) return 0;
    handlers_.emplace_back(++lastId_, std::move(handler));
    return lastId_;
  }
  void remove(uint64_t id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  }
  void clear() { handlers_.clear(); }
  size_t size() const { return handlers_.size(); }

  // Called by the sandbox only.
  void raise(Args... args) const {
    if (handlers_.empty()) return;
    auto snapshot = handlers_;
    for (auto& [id, fn] : snapshot) fn(args...);
  }

 private:
  std::vector<std::pair<uint64_t, Handler>> handlers_;
  uint64_t lastId_ = 0;
};

}  // namespace platform::ads
