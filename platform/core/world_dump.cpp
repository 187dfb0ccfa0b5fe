#include "platform/core/world_dump.h"

#include "platform/ads/sandbox.h"
#include "platform/android/java_bridge.h"
#include "platform/audio/listener.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"

namespace platform {

namespace {
void inspectNode(const Node& n, nlohmann::ordered_json& out) {
  nlohmann::ordered_json e;
  e["path"] = n.path();
  e["active"] = n.activeInHierarchy();
  e["tag"] = n.tag();
  const glm::vec3 p = n.position(), r = n.eulerAngles();
  e["position"] = {p.x, p.y, p.z};
  e["rotation"] = {r.x, r.y, r.z};
  if (auto* t = n.getComponent<Text>()) e["text"] = t->text;
  nlohmann::ordered_json comps = nlohmann::ordered_json::object();
  for (const auto& c : n.components()) {
    auto fields = scene_data::writeFields(*c, true);
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) fields["enabled"] = b->enabled();
    comps[c->typeName()] = std::move(fields);
  }
  e["components"] = std::move(comps);
  out.push_back(std::move(e));
  for (const auto& child : n.children()) inspectNode(*child, out);
}
}  // namespace

nlohmann::ordered_json dumpWorld() {
  nlohmann::ordered_json d;
  auto scenes = SceneManager::loadedScenes();
  std::string active;
  for (Scene* s : scenes)
    if (s != SceneManager::persistentScene()) active = s->name();
  d["scene"] = active;
  d["frame"] = Time::frameCount();
  d["time"] = Time::unscaledTime();
  d["timeScale"] = Time::timeScale();
  nlohmann::ordered_json prefs = nlohmann::ordered_json::object();
  if (Engine* e = Engine::current())
    for (const auto& [key, value] : e->prefs().all()) prefs[key] = value;
  d["prefs"] = std::move(prefs);
  // What a person would see on top of the scene: sandbox ads and native alerts.
  nlohmann::ordered_json overlay;
  if (auto ad = ads::shownAd())
    overlay["ad"] = {{"network", ads::networkName(ad->network)}, {"kind", ads::kindName(ad->kind)}, {"unit", ad->unit}};
  else
    overlay["ad"] = nullptr;
  overlay["banners"] = nlohmann::ordered_json::array();
  for (const auto& b : ads::visibleBanners())
    overlay["banners"].push_back({{"network", ads::networkName(b.network)}, {"unit", b.unit}, {"width", b.width},
                                  {"height", b.height}, {"position", ads::positionName(b.position)}});
  overlay["alerts"] = android::openAlerts();
  overlay["audioPaused"] = AudioListener::pause();
  d["overlay"] = std::move(overlay);
  nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
  for (Scene* s : scenes)
    for (const auto& root : s->roots()) inspectNode(*root, nodes);
  d["nodes"] = std::move(nodes);
  return d;
}

}  // namespace platform
