// OrinAllPluginsDonotDestroy: the SDK's persistent host. It sits on the first scene's SDK node,
// keeps that node alive across scene loads and holds the ads-server domain the whole SDK uses
// (`_domianNameURL`, scene-set; NONE = no domain chosen, and downloads are then skipped).
//
// `instance()` is null when no host is live; otherwise the lookup rule of the log gate applies
// (stored Ref if live, else the live host found in the loaded scenes, node pinned). Read
// `_domianNameURL` through it on each use; it is never written at run time. Main thread only.
#pragma once

#include "platform/core/node.h"
#include "sdk/core/orin_ad_types.h"

namespace sdk {
class SdkState;
}

class OrinAllPluginsDonotDestroy final : public platform::Behaviour {
  BD_TYPE(OrinAllPluginsDonotDestroy)
 public:
  static OrinAllPluginsDonotDestroy* instance();

  DomainName _domianNameURL = DomainName::NONE;

  void fields(platform::FieldVisitor& v) override { v("_domianNameURL", _domianNameURL); }

 protected:
  void start() override;

 private:
  friend class sdk::SdkState;  // clears it when the engine goes (sdk/sdk_state.h)
  static inline platform::Ref<OrinAllPluginsDonotDestroy> _instance;
};
