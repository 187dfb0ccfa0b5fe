// OrinLogsManager: the debug-log gate every SDK component writes its diagnostics through.
//
// An entry reaches the platform log only while the ads manager's `_OrinLogs` flag is on (the
// remote configuration switches it), as "OrinLogsManager: <class name>: <text>". The class name
// is the typeName() of the object written on behalf of ("OrinAdsManager", "Node"); plain classes
// such as AdMediationServerController pass their own name as text. When no ads manager exists at
// all nothing has switched logging off, so entries are written.
//
// The operations read no state of the gate object, so they are static: callers need no live
// instance. `instance()` exists for scenes and code that look the gate up (lookup rule: the
// stored Ref if live, else the live behaviour found in the loaded scenes, whose node is then
// kept across scene loads). Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/node.h"

namespace sdk {
class SdkState;
}

class OrinLogsManager final : public platform::Behaviour {
  BD_TYPE(OrinLogsManager)
 public:
  static OrinLogsManager* instance();

  static void DebugLog(const platform::Object* thisClass, std::string_view logstring);
  static void DebugLogError(const platform::Object* thisClass, std::string_view logsstring);
  // For plain classes that are no engine object.
  static void DebugLog(std::string_view className, std::string_view logstring);
  static void DebugLogError(std::string_view className, std::string_view logsstring);

  // The entry text the gate writes (no flag test); shared by the two forms above.
  static std::string compose(std::string_view className, std::string_view text);

 private:
  friend class sdk::SdkState;  // clears it when the engine goes (sdk/sdk_state.h)
  static inline platform::Ref<OrinLogsManager> _instance;
};
