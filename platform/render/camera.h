// Cameras for the 3D pass.
//
// A Camera on a node looks down the node's forward axis (+z) with a vertical field of view in
// degrees and clip planes in metres. The main camera is the first active and enabled Camera on
// a node tagged "MainCamera", else the first active and enabled one; the world is drawn through
// it alone (none: the frame shows the sky and the UI).
//
// The type is registered for every run (registerRenderTypes, called by the standard modules),
// so scene data may carry cameras in a headless run too; a window run's RenderModule learns of
// them from the engine's live-tree hooks (module.h), whichever of the two was made first.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/render/mesh.h"

namespace platform::render {

class Camera final : public Behaviour {
  BD_TYPE(Camera)
 public:
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  void fields(FieldVisitor& v) override {
    v("fieldOfView", fieldOfView);
    v("nearClipPlane", nearClipPlane);
    v("farClipPlane", farClipPlane);
  }

 private:
  friend class RenderModule;
  bool tracked_ = false;  // in the render module's list
};

// The view and perspective projection of `camera` for a screen of this aspect (width / height).
CameraView viewOf(const Camera& camera, float aspect);

// Registers Camera and the load check of its fields (a field of view of 1..179 degrees,
// 0 < near < far).
void registerRenderTypes(Engine& engine);

}  // namespace platform::render
