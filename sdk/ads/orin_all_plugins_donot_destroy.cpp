/*
 * Looks up the SDK's host through a stored Ref, searches the loaded scenes when that is gone, and
 * keeps its node across scene loads from either entry point.
 */
#include "sdk/ads/orin_all_plugins_donot_destroy.h"

#include "platform/core/scene.h"

OrinAllPluginsDonotDestroy* OrinAllPluginsDonotDestroy::instance() {
  if (auto* live = _instance.get(); live && !live->destroyPending()) return live;
  auto* found = platform::SceneManager::findObjectOfType<OrinAllPluginsDonotDestroy>();
  _instance = found;
  if (found && found->node()) platform::dontDestroyOnLoad(found->node());
  return _instance.get();
}

void OrinAllPluginsDonotDestroy::start() {
  if (node()) platform::dontDestroyOnLoad(node());
}
