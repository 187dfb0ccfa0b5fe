/*
 * Every DebugLog and DebugLogError form asks gateOpen() first, and only when it answers true
 * builds the entry with compose() and passes it to the platform log at info or error level. The
 * object forms turn their object into a type name, so both kinds of caller get the same layout.
 */
#include "sdk/ads/orin_logs_manager.h"

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "sdk/ads/orin_ads_manager.h"

namespace {
// Reading the flag goes through the manager's accessor, which may locate the manager and switch
// logging on. With no manager at all nothing has switched it off.
bool gateOpen() {
  auto* m = OrinAdsManager::Instance();
  return m == nullptr || m->_OrinLogs;
}

// A null object is written as "null", so callers may pass one.
const char* nameOf(const platform::Object* object) { return object ? object->typeName() : "null"; }
}  // namespace

OrinLogsManager* OrinLogsManager::instance() {
  // An instance whose destruction is pending counts as gone and triggers a new search; if that
  // finds nothing, the stored Ref becomes null too.
  if (auto* live = _instance.get(); live && !live->destroyPending()) return live;
  auto* found = platform::SceneManager::findObjectOfType<OrinLogsManager>();
  _instance = found;
  if (found && found->node()) platform::dontDestroyOnLoad(found->node());
  return _instance.get();
}

std::string OrinLogsManager::compose(std::string_view className, std::string_view text) {
  std::string out = "OrinLogsManager: ";
  out.append(className).append(": ").append(text);
  return out;
}

void OrinLogsManager::DebugLog(const platform::Object* thisClass, std::string_view logstring) {
  if (gateOpen()) platform::log::info(compose(nameOf(thisClass), logstring));
}

void OrinLogsManager::DebugLogError(const platform::Object* thisClass, std::string_view logsstring) {
  if (gateOpen()) platform::log::error(compose(nameOf(thisClass), logsstring));
}

void OrinLogsManager::DebugLog(std::string_view className, std::string_view logstring) {
  if (gateOpen()) platform::log::info(compose(className, logstring));
}

void OrinLogsManager::DebugLogError(std::string_view className, std::string_view logsstring) {
  if (gateOpen()) platform::log::error(compose(className, logsstring));
}
