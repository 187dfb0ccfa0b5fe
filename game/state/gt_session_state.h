// GTSessionState: shows the game's run state in the dump.
//
// The session's level index (game_session.h) and the static instances live off the nodes, so a
// dump would not see them. Each scene carries one node with this component; its inspect() reports,
// read at the moment of the dump:
//   _selectedLvl                 GTSessionManager's level index (0-based)
//   VELevelParameters.instance   the current level root, or null
//   GTSoundManager.instance_     the live sound manager's node, or null
//   SwitchState.instance         the live switchboard's node, or null
// It has no scene fields, changes nothing and runs no hooks (a plain component, so the frame
// loop never visits it). Main thread only.
#pragma once

#include "platform/core/node.h"

class GTSessionState final : public platform::Component {
  BD_TYPE(GTSessionState)
 public:
  void inspect(platform::FieldVisitor& v) override;
};
