#include "platform/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/registry.h"
#include "platform/render/render_module.h"

namespace platform::render {

CameraView viewOf(const Camera& camera, float aspect) {
  const Node& node = *camera.node();
  CameraView view;
  view.eye = node.position();
  // The camera looks down its forward axis (+z); glm's look-at wants the point looked at.
  // glm's look-at is right-handed: it puts forward x up on the screen's left. The engine's axes
  // are left-handed (+x is to the right of +z), so the view mirrors x to put +x on the right;
  // the renderer culls with the winding turned round while the view mirrors.
  view.view = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1)) *
              glm::lookAt(view.eye, view.eye + node.forward(), node.up());
  view.projection = glm::perspective(glm::radians(camera.fieldOfView), aspect > 0 ? aspect : 1.0f,
                                     camera.nearClipPlane, camera.farClipPlane);
  return view;
}

void registerRenderTypes(Engine& engine) {
  registerType<Camera>();
  engine.addLoadCheck([](const Component& c) -> std::string {
    const auto* camera = dynamic_cast<const Camera*>(&c);
    if (!camera) return {};
    // The negated comparisons also reject NaN, which fails every ordered comparison and would slip
    // past a plain "below 1 or above 179" test.
    if (!(camera->fieldOfView >= 1 && camera->fieldOfView <= 179)) return "fieldOfView: must be 1 to 179 degrees";
    if (!(camera->nearClipPlane > 0)) return "nearClipPlane: must be above 0";
    if (!(camera->farClipPlane > camera->nearClipPlane)) return "farClipPlane: must be beyond nearClipPlane";
    return {};
  });
}

}  // namespace platform::render
