// Trigger reports: the pairs of a trigger and a collider touching after a step, compared with
// the pairs of the step before. Read from the contact manifolds of the broadphase pairs that
// have a trigger on a side, which the pair cache tells as it makes and drops them.
#include <algorithm>
#include <cstdint>

#include "platform/physics/physics.h"
#include "world_internal.h"

namespace platform {

namespace {
bool isTrigger(const btCollisionObject* o) {
  return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

bool isTrigger(const btBroadphaseProxy* p) { return isTrigger(static_cast<const btCollisionObject*>(p->m_clientObject)); }

// The collider of `object` that a contact names; `part` is the compound child of a body.
Handle colliderAt(const PhysicsWorld& w, const btCollisionObject* object, int part) {
  const auto index = static_cast<size_t>(object->getUserIndex());
  if (object->getUserIndex2() == static_cast<int>(ObjectKind::Collider))
    return index < w.colliders.size() ? w.colliders[index].collider.handle() : Handle{};
  if (index >= w.bodies.size()) return {};
  const auto& children = w.bodies[index].children;
  if (children.empty()) return {};
  const size_t child = part >= 0 && static_cast<size_t>(part) < children.size() ? static_cast<size_t>(part) : 0;
  return w.colliders[static_cast<size_t>(children[child])].collider.handle();
}

uint64_t key(const Handle& h) { return (static_cast<uint64_t>(h.index) << 32) | h.generation; }
bool before(const TriggerPair& a, const TriggerPair& b) {
  const uint64_t ta = key(a.trigger), tb = key(b.trigger);
  return ta < tb || (ta == tb && key(a.other) < key(b.other));
}

bool same(const TriggerPair& a, const TriggerPair& b) { return a.trigger == b.trigger && a.other == b.other; }

Ref<Collider> refTo(Handle h) {
  Ref<Collider> r;
  r.rawHandle() = h;
  return r;
}

// The touching pair a trigger pair's manifold holds, if its shapes overlap; a trigger has no
// contact response, so its manifold only says where shapes overlap.
void reportManifold(PhysicsWorld& w, const btPersistentManifold& m) {
  const btCollisionObject* a = m.getBody0();
  const btCollisionObject* b = m.getBody1();
  const bool ta = isTrigger(a), tb = isTrigger(b);
  if (!ta && !tb) return;
  // Only a compound body has more than one collider a contact could name.
  const bool onePair = !a->getCollisionShape()->isCompound() && !b->getCollisionShape()->isCompound();
  for (int k = 0; k < m.getNumContacts(); ++k) {
    const btManifoldPoint& p = m.getContactPoint(k);
    if (p.getDistance() > 0) continue;  // near, not touching
    Handle ha = colliderAt(w, a, p.m_index0), hb = colliderAt(w, b, p.m_index1);
    if (ha.isNull() || hb.isNull() || ha == hb) continue;
    // Two triggers make one pair, named in handle order.
    if (!ta || (tb && key(hb) < key(ha))) std::swap(ha, hb);
    w.touching.push_back({ha, hb});
    if (onePair) break;
  }
}
}  // namespace

btBroadphasePair* TriggerPairs::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
  if (!isTrigger(a) && !isTrigger(b)) return nullptr;
  pairs.emplace_back(a, b);
  ++changes;
  return nullptr;
}

void* TriggerPairs::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*) {
  for (size_t i = 0; i < pairs.size(); ++i)
    if ((pairs[i].first == a && pairs[i].second == b) || (pairs[i].first == b && pairs[i].second == a)) {
      pairs[i] = pairs.back();
      pairs.pop_back();
      ++changes;
      break;
    }
  return nullptr;
}

void TriggerPairs::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher*) {
  if (std::erase_if(pairs, [proxy](const auto& p) { return p.first == proxy || p.second == proxy; }) > 0) ++changes;
}

void PhysicsModule::reportTriggers() {
  PhysicsWorld& w = *world_;
  if (!w.stepped && w.triggerPairs.changes == w.readChanges) {  // nothing moved: all stay
    for (const TriggerPair& p : w.touching) engine_->reportTrigger(TriggerPhase::Stay, refTo(p.trigger), refTo(p.other));
    return;
  }
  w.readChanges = w.triggerPairs.changes;
  std::swap(w.previous, w.touching);
  w.touching.clear();
  btOverlappingPairCache& cache = *w.broadphase.getOverlappingPairCache();
  for (const auto& [proxyA, proxyB] : w.triggerPairs.pairs) {
    const btBroadphasePair* pair = cache.findPair(proxyA, proxyB);
    if (!pair || !pair->m_algorithm) continue;  // never looked at: no contact yet
    w.manifolds.resize(0);
    pair->m_algorithm->getAllContactManifolds(w.manifolds);
    for (int i = 0; i < w.manifolds.size(); ++i) reportManifold(w, *w.manifolds[i]);
  }
  std::sort(w.touching.begin(), w.touching.end(), [](const TriggerPair& a, const TriggerPair& b) { return before(a, b); });
  w.touching.erase(std::unique(w.touching.begin(), w.touching.end(), same), w.touching.end());

  // Both lists are sorted: one walk finds what began, went on and ended.
  size_t i = 0, j = 0;
  while (i < w.touching.size() || j < w.previous.size()) {
    if (j == w.previous.size() || (i < w.touching.size() && before(w.touching[i], w.previous[j]))) {
      engine_->reportTrigger(TriggerPhase::Enter, refTo(w.touching[i].trigger), refTo(w.touching[i].other));
      ++i;
    } else if (i == w.touching.size() || before(w.previous[j], w.touching[i])) {
      engine_->reportTrigger(TriggerPhase::Exit, refTo(w.previous[j].trigger), refTo(w.previous[j].other));
      ++j;
    } else {
      engine_->reportTrigger(TriggerPhase::Stay, refTo(w.touching[i].trigger), refTo(w.touching[i].other));
      ++i;
      ++j;
    }
  }
}

}  // namespace platform
