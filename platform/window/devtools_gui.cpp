/*
 * Draws an ImGui window over the game with frame timings, the live scene tree and one tab for each
 * published panel. create() starts the ImGui context and its two backends, and the destructor
 * takes them down in reverse. While open, event() feeds SDL input to ImGui and tells the caller
 * whether to withhold it from the game, and draw() builds and renders one whole ImGui frame.
 * Timings and panels come from a JSON snapshot kept in data_, which toggle() drops on closing,
 * while the scene tree is read straight from the nodes.
 */
#include "platform/window/devtools_gui.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <string>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "platform/devtools/devtools.h"
#include "platform/window/window.h"

namespace platform {

namespace {
using Json = nlohmann::ordered_json;
// Limits the snapshot only: at 60 fps it is taken about every 15th frame.
constexpr auto kRefresh = std::chrono::milliseconds(250);

// Strings are taken as they are, because dump() would add quotes and escapes.
std::string scalarText(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// An element's label: its own name where it has one, else its index.
std::string elementLabel(const Json& e, size_t index) {
  // Keys are tried in this order, and one whose value is not a string is passed over: {"name": 5,
  // "path": "a/b"} is labelled a/b.
  if (e.is_object())
    for (const char* key : {"name", "placement", "network", "path"})
      if (auto it = e.find(key); it != e.end() && it->is_string()) return it->get<std::string>();
  return "[" + std::to_string(index) + "]";
}

// Objects and arrays become tree nodes and recurse only while open; anything else is one line of
// text.
void drawValue(const std::string& label, const Json& v) {
  if (v.is_object() || v.is_array()) {
    const std::string title = v.is_array() ? label + " (" + std::to_string(v.size()) + ")" : label;
    // The tree node's ID comes from the label without the count, so an array growing from 3 to 4
    // elements stays open.
    if (!ImGui::TreeNode(label.c_str(), "%s", title.c_str())) return;
    size_t i = 0;
    for (auto it = v.begin(); it != v.end(); ++it, ++i) {
      // Elements may share a label, so the index keeps their IDs apart; otherwise opening one
      // would open its namesakes too.
      ImGui::PushID(static_cast<int>(i));
      drawValue(v.is_array() ? elementLabel(*it, i) : it.key(), *it);
      ImGui::PopID();
    }
    ImGui::TreePop();
    return;
  }
  ImGui::TextWrapped("%s: %s", label.c_str(), scalarText(v).c_str());
}

// The live tree, walked while drawing: a component's fields are written only while it is open
// (the dump's view, scene_data::inspectComponents). Pointers live inside this call only.
void drawNode(const Node& n) {
  const bool active = n.activeInHierarchy();
  if (!active) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // The node's address is the ID, so siblings of the same name open separately.
  const bool opened = ImGui::TreeNode(&n, "%s", n.name().c_str());
  // Popped before the early return, so a closed node leaves the style stack balanced and the grey
  // covers this label alone.
  if (!active) ImGui::PopStyleColor();
  if (!opened) return;
  for (const auto& c : n.components()) {
    if (!ImGui::TreeNode(c.get(), "%s", c->typeName())) continue;
    Json fields = scene_data::writeFields(*c, true);
    if (auto* b = dynamic_cast<const Behaviour*>(c.get())) fields["enabled"] = b->enabled();
    for (auto f = fields.begin(); f != fields.end(); ++f) drawValue(f.key(), *f);
    ImGui::TreePop();
  }
  for (const auto& child : n.children()) drawNode(*child);
  ImGui::TreePop();
}

// A missing or non-numeric entry reads as 0, so the timing lines still draw.
double number(const Json& frame, const char* key) {
  auto it = frame.find(key);
  return it != frame.end() && it->is_number() ? it->get<double>() : 0.0;
}
}  // namespace

std::unique_ptr<InspectorGui> InspectorGui::create(Window& window) {
  if (window.offscreen()) return nullptr;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // nothing written beside the game
  ImGui::StyleColorsDark();
  if (!ImGui_ImplSDL2_InitForOpenGL(window.sdlWindow(), window.glContext())) {
    ImGui::DestroyContext();
    log::info("inspector: ImGui's SDL backend did not start; F1 does nothing in this run");
    return nullptr;
  }
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    // No InspectorGui exists yet to clean up in its destructor, so each failure undoes by hand
    // what had started.
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    log::info("inspector: ImGui's OpenGL backend did not start; F1 does nothing in this run");
    return nullptr;
  }
  return std::unique_ptr<InspectorGui>(new InspectorGui());
}

// The context goes last, since both backends keep their state in it.
InspectorGui::~InspectorGui() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

void InspectorGui::toggle() {
  open_ = !open_;
  refreshed_ = {};  // a fresh picture as soon as it opens
  if (!open_) data_ = nullptr;
}

bool InspectorGui::event(const SDL_Event& e) {
  if (!open_) return false;
  // ImGui gets every event while open, even those the game will also receive.
  ImGui_ImplSDL2_ProcessEvent(&e);
  const ImGuiIO& io = ImGui::GetIO();
  // Releases always reach the game too: a button, key or on-screen stick held in the game and
  // let go over the inspector must not stay held.
  switch (e.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
      // ImGui works out its capture flags in NewFrame, so this answer reflects the last frame
      // drawn.
      return io.WantCaptureMouse;
    case SDL_KEYDOWN:
      // F1 always reaches the game's input: it is what closes the inspector.
      return io.WantCaptureKeyboard && e.key.keysym.sym != SDLK_F1;
    case SDL_TEXTINPUT:
      return io.WantCaptureKeyboard;
    default:
      return false;
  }
}

void InspectorGui::draw() {
  if (!open_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - refreshed_ >= kRefresh) {
    data_ = {{"frame", inspector::frame()}, {"panels", inspector::panels()}};
    refreshed_ = now;
  }
  // The backends go first: they supply the display size, time and input that ImGui::NewFrame
  // reads.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  // With no ini file this applies once per run; after that, the window stays where it was dragged,
  // even across closing and reopening.
  ImGui::SetNextWindowPos({16, 16}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({560, 640}, ImGuiCond_FirstUseEver);
  bool keepOpen = true;
  if (ImGui::Begin("Inspector (F1)", &keepOpen)) {
    const Json& f = data_["frame"];
    ImGui::Text("%.1f fps   work %.2f ms a frame", number(f, "fps"), number(f, "frameMs"));
    ImGui::Text("update %.2f ms   physics %.2f ms   render %.2f ms", number(f, "updateMs"), number(f, "physicsMs"),
                number(f, "renderMs"));
    ImGui::Text("%.0f frames drawn   %.0f steps run   %.2f steps a frame", number(f, "framesDrawn"), number(f, "steps"),
                number(f, "stepsPerFrame"));
    if (ImGui::BeginTabBar("views")) {
      if (ImGui::BeginTabItem("Scene")) {
        for (Scene* scene : SceneManager::loadedScenes()) {
          if (!ImGui::TreeNodeEx(scene, ImGuiTreeNodeFlags_DefaultOpen, "%s", scene->name().c_str())) continue;
          for (const auto& root : scene->roots()) drawNode(*root);
          ImGui::TreePop();
        }
        ImGui::EndTabItem();
      }
      for (auto p = data_["panels"].begin(); p != data_["panels"].end(); ++p) {
        // True for the selected tab alone, so the other panels cost only their tab.
        if (!ImGui::BeginTabItem(p.key().c_str())) continue;
        for (auto field = p->begin(); field != p->end(); ++field) drawValue(field.key(), *field);
        ImGui::EndTabItem();
      }
      ImGui::EndTabBar();
    }
  }
  // End is due even when Begin returned false for a collapsed window, unlike the tree and tab
  // calls, which are closed only if they opened.
  ImGui::End();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  // Closing waits until here because toggle() clears data_, which the drawing above reads by
  // reference.
  if (!keepOpen) toggle();
}

}  // namespace platform
