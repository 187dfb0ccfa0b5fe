/*
 * Objects take a slot on construction and give it up on destruction, and resolve() turns a handle
 * back into a pointer only while the generations match. Freed slots form a linked list through
 * nextFree, which add() uses up before growing the vector. The slots, list head and live count are
 * shared by all calls.
 */
#include "platform/core/object.h"

#include <cassert>

namespace platform {
namespace {
std::vector<ObjectTable::Slot>& slots() {
  static std::vector<ObjectTable::Slot> s;
  return s;
}
uint32_t g_freeHead = 0;  // slot index + 1 of the first free slot, 0 when none
size_t g_live = 0;
}  // namespace

Object::Object() : handle_(ObjectTable::add(this)) {}
Object::~Object() { ObjectTable::remove(handle_); }

std::string Object::describe() const { return std::string("(") + typeName() + ")"; }

Handle ObjectTable::add(Object* object) {
  auto& s = slots();
  uint32_t index;
  if (g_freeHead != 0) {
    index = g_freeHead - 1;
    g_freeHead = s[index].nextFree;
  } else {
    s.push_back({});
    index = static_cast<uint32_t>(s.size() - 1);
  }
  s[index].object = object;
  ++g_live;
  return {index + 1, s[index].generation};
}

void ObjectTable::remove(Handle h) {
  auto& s = slots();
  assert(h.index != 0 && h.index <= s.size());
  Slot& slot = s[h.index - 1];
  slot.object = nullptr;
  // Old handles stop resolving here: freeing {1, 1} leaves generation 2, so the slot's next object
  // gets {1, 2}.
  if (++slot.generation == 0) slot.generation = 1;
  slot.nextFree = g_freeHead;
  g_freeHead = h.index;
  --g_live;
}

Object* ObjectTable::resolve(Handle h) {
  if (h.index == 0) return nullptr;
  auto& s = slots();
  if (h.index > s.size()) return nullptr;
  const Slot& slot = s[h.index - 1];
  return slot.generation == h.generation ? slot.object : nullptr;
}

size_t ObjectTable::liveCount() { return g_live; }

}  // namespace platform
