// Desktop side of the Java bridge: a small table of stand-in classes instead of a Java VM.
// Failures are reported the way the interop reports them on a phone (an AndroidJavaException
// line naming the Java exception) so a log from desktop reads like one from a device.
#include "platform/android/java_bridge.h"

#include <exception>
#include <functional>
#include <map>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/ui/canvas.h"

namespace platform::android {

namespace detail {
struct Instance {
  std::string className;
};
}  // namespace detail

namespace {
constexpr std::string_view kActivityClass = "android.app.Activity";
constexpr std::string_view kContextClass = "android.content.Context";

const std::vector<std::string> kNoAlerts;

// The alerts of the current engine; null when none runs (an alert then only reaches the log).
AlertsModule* alerts() { return Engine::currentModule<AlertsModule>(); }

// The alert as UI nodes on the overlay canvas, above every scene ("/Overlay/NativeAlert"): the
// window draws it with the rest of the UI, its dimmer stops presses to what is below, the dump
// shows it, and a person or an input script presses its OK ("click text=OK"). An engine without
// the UI module gets it as a root kept across scene loads.
Ref<Node> makeAlertNode(const std::string& message) {
  if (!Engine::current()) return {};
  auto* ui = Engine::currentModule<UiModule>();
  Node* overlay = ui ? ui->overlay() : nullptr;
  Node* root = Node::create("NativeAlert", overlay);
  if (!overlay) dontDestroyOnLoad(root);
  addRectTransform(root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  root->addComponent<Image>()->color = {0, 0, 0, 0.6f};
  Node* box = Node::create("Box", root);
  addRectTransform(box, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 400});
  box->addComponent<Image>()->color = {0.95f, 0.95f, 0.95f, 1};
  Node* text = Node::create("Message", box);
  addRectTransform(text, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {820, 220});
  auto* label = text->addComponent<Text>();
  label->text = message;
  label->color = {0.1f, 0.1f, 0.1f, 1};
  Node* ok = Node::create("OK", box);
  addRectTransform(ok, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -130}, {240, 90});
  ok->addComponent<Image>();
  auto* button = ok->addComponent<Button>();
  Node* okLabel = Node::create("Label", ok);
  addRectTransform(okLabel, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  okLabel->addComponent<Text>()->text = "OK";
  const Ref<Node> self(root);
  button->addListener([self] {
    AlertsModule* a = alerts();
    for (size_t i = 0; a && i < a->nodes.size(); ++i)
      if (a->nodes[i] == self) {
        dismissAlert(i);
        return;
      }
  });
  return self;
}

void javaError(std::string_view exception, std::string_view detail) {
  log::error("AndroidJavaException: " + std::string(exception) + ": " + std::string(detail));
}

std::string oneLine(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}

std::string signature(const std::vector<JavaValue>& args) {
  std::string out = "(";
  for (size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + args[i].typeName();
  return out + ")";
}

JavaObject makeInstance(std::string_view className);

// The running activity and its application context live for the whole process, as on a phone.
const JavaObject& theActivity() {
  static const JavaObject activity = makeInstance(kActivityClass);
  return activity;
}
const JavaObject& theContext() {
  static const JavaObject context = makeInstance(kContextClass);
  return context;
}

bool isContext(const JavaValue& v) {
  const auto* obj = std::get_if<JavaObject>(&v.storage());
  if (!obj || obj->isNull()) return false;
  const std::string cls = obj->className();
  return cls == kContextClass || cls == kActivityClass;  // an activity is a context too
}

using Method = std::function<std::optional<JavaValue>(const std::vector<JavaValue>&)>;  // nullopt: no such signature

struct ClassDef {
  bool constructible = false;  // with no arguments
  std::map<std::string, std::function<JavaValue()>, std::less<>> statics;
  std::map<std::string, Method, std::less<>> methods;
};

const std::map<std::string, ClassDef, std::less<>>& classes() {
  static const auto table = [] {
    std::map<std::string, ClassDef, std::less<>> t;
    t[std::string(kPlayerClass)].statics["currentActivity"] = [] { return JavaValue(theActivity()); };
    t[std::string(kActivityClass)].methods["getApplicationContext"] =
        [](const std::vector<JavaValue>& args) -> std::optional<JavaValue> {
      if (!args.empty()) return std::nullopt;
      return JavaValue(theContext());
    };
    t[std::string(kContextClass)];
    auto& popup = t[std::string(kNativePopupClass)];
    popup.constructible = true;
    popup.methods["showAlertBox"] = [](const std::vector<JavaValue>& args) -> std::optional<JavaValue> {
      if (args.size() != 2 || !isContext(args[0])) return std::nullopt;
      const auto* msg = std::get_if<std::string>(&args[1].storage());
      if (!msg) return std::nullopt;
      if (AlertsModule* a = alerts()) {
        a->messages.push_back(*msg);
        a->nodes.push_back(makeAlertNode(*msg));
      }
      log::info("Alert: " + oneLine(*msg));
      return JavaValue();
    };
    return t;
  }();
  return table;
}

const ClassDef* findClass(std::string_view name) {
  auto it = classes().find(name);
  return it == classes().end() ? nullptr : &it->second;
}
}  // namespace

// ---- JavaObject / JavaValue ----

std::string JavaObject::className() const { return instance_ ? instance_->className : std::string(); }

bool JavaValue::isNull() const {
  if (std::holds_alternative<std::monostate>(v_)) return true;
  if (const auto* obj = std::get_if<JavaObject>(&v_)) return obj->isNull();
  return false;
}

std::string JavaValue::typeName() const {
  struct Visitor {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool) const { return "boolean"; }
    std::string operator()(int) const { return "int"; }
    std::string operator()(double) const { return "double"; }
    std::string operator()(const std::string&) const { return "java.lang.String"; }
    std::string operator()(const JavaObject& o) const { return o.isNull() ? "null" : o.className(); }
  };
  return std::visit(Visitor{}, v_);
}

namespace {
JavaObject makeInstance(std::string_view className) {
  std::vector<JavaValue> none;
  // newObject is the friend that may fill the handle; the class table is consulted there.
  return newObject(className, none);
}
}  // namespace

JavaObject newObject(std::string_view className, const std::vector<JavaValue>& args) {
  JavaObject obj;
  try {
    const ClassDef* def = findClass(className);
    if (!def) {
      javaError("java.lang.ClassNotFoundException", className);
      return obj;
    }
    // The activity and context stand-ins are built here once; callers cannot construct them.
    const bool internalOnly = className == kActivityClass || className == kContextClass;
    if ((!def->constructible && !internalOnly) || !args.empty()) {
      javaError("java.lang.NoSuchMethodError", "no constructor " + std::string(className) + signature(args));
      return obj;
    }
    obj.instance_ = std::make_shared<detail::Instance>(detail::Instance{std::string(className)});
  } catch (const std::exception& e) {
    javaError("java.lang.Error", e.what());
  }
  return obj;
}

JavaValue callMethod(const JavaObject& target, std::string_view method, const std::vector<JavaValue>& args) {
  try {
    if (target.isNull()) {
      javaError("java.lang.NullPointerException",
                "Attempt to invoke method \"" + std::string(method) + "\" on a null object reference");
      return {};
    }
    const std::string cls = target.className();
    const ClassDef* def = findClass(cls);
    if (def) {
      if (auto it = def->methods.find(method); it != def->methods.end())
        if (auto result = it->second(args)) return *result;
    }
    javaError("java.lang.NoSuchMethodError",
              "no method " + cls + "." + std::string(method) + signature(args));
  } catch (const std::exception& e) {
    javaError("java.lang.Error", e.what());
  }
  return {};
}

JavaValue getStaticField(std::string_view className, std::string_view field) {
  try {
    const ClassDef* def = findClass(className);
    if (!def) {
      javaError("java.lang.ClassNotFoundException", className);
      return {};
    }
    auto it = def->statics.find(field);
    if (it == def->statics.end()) {
      javaError("java.lang.NoSuchFieldError", "no static field " + std::string(field) + " in class " + std::string(className));
      return {};
    }
    return it->second();
  } catch (const std::exception& e) {
    javaError("java.lang.Error", e.what());
  }
  return {};
}

// ---- JavaClass ----

JavaClass::JavaClass(std::string_view className) : name_(className), found_(detail::classExists(className)) {}

namespace detail {
bool classExists(std::string_view className) {
  if (findClass(className)) return true;
  javaError("java.lang.ClassNotFoundException", className);
  return false;
}

namespace {
template <class T>
T convertTo(const JavaValue& value, std::string_view what) {
  if (const auto* v = std::get_if<T>(&value.storage())) return *v;
  if (!value.isNull())
    javaError("java.lang.ClassCastException", "result of " + std::string(what) + " is " + value.typeName());
  return T{};
}
}  // namespace

template <>
JavaObject convert<JavaObject>(const JavaValue& value, std::string_view what) {
  return convertTo<JavaObject>(value, what);
}
template <>
std::string convert<std::string>(const JavaValue& value, std::string_view what) {
  return convertTo<std::string>(value, what);
}
template <>
bool convert<bool>(const JavaValue& value, std::string_view what) {
  return convertTo<bool>(value, what);
}
template <>
int convert<int>(const JavaValue& value, std::string_view what) {
  return convertTo<int>(value, what);
}
template <>
double convert<double>(const JavaValue& value, std::string_view what) {
  return convertTo<double>(value, what);
}
}  // namespace detail

// ---- Alerts ----

const std::vector<std::string>& openAlerts() { return alerts() ? alerts()->messages : kNoAlerts; }

bool dismissAlert(size_t index) {
  AlertsModule* a = alerts();
  const size_t open = a ? a->messages.size() : 0;
  if (index >= open) {
    log::error("Alert: dismissAlert(" + std::to_string(index) + ") ignored: only " + std::to_string(open) +
               " alert(s) are open");
    return false;
  }
  log::info("Alert dismissed: " + oneLine(a->messages[index]));
  a->messages.erase(a->messages.begin() + static_cast<std::ptrdiff_t>(index));
  destroy(a->nodes[index].get());
  a->nodes.erase(a->nodes.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

namespace internal {
void resetAlerts() {
  AlertsModule* a = alerts();
  if (!a) return;
  a->messages.clear();
  for (auto& n : a->nodes) destroy(n.get());
  a->nodes.clear();
}
}  // namespace internal

}  // namespace platform::android
