// The Java bridge: Java classes by name, their static fields, objects constructed by class name
// and method calls on them, with values passed as JavaValue.
//
//   JavaClass player(kPlayerClass);
//   JavaObject activity = player.getStatic<JavaObject>("currentActivity");
//   JavaObject context = activity.call<JavaObject>("getApplicationContext");
//   JavaObject popup(kNativePopupClass);
//   popup.call("showAlertBox", context, message);
//
// On desktop there is no Java VM: a few classes resolve to desktop stand-ins (below). Any other
// class, method or field writes the interop's own error to the log ("AndroidJavaException:
// java.lang.ClassNotFoundException: <name>" and the like) and gives an empty value; nothing is
// thrown, so the caller goes on. Calls on a null object log a NullPointerException the same way.
//
// Desktop stand-ins:
//   kPlayerClass        static field "currentActivity": the running activity
//   "android.app.Activity"   method "getApplicationContext"(): the application context
//   kNativePopupClass   constructor (); method "showAlertBox"(context, String): shows the message
//                       as an in-game alert with an OK button: it joins openAlerts() (the window
//                       draws it, the dump lists it) and is logged as "Alert: <message>".
//
// JavaObject and JavaClass are cheap shared handles; copies refer to the same object. Objects
// live while a handle does. Main thread only.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/node.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform::android {

// The engine's Android player class, whose static "currentActivity" is the running activity.
inline constexpr std::string_view kPlayerClass = "platform.engine.Player";
inline constexpr std::string_view kNativePopupClass = "com.orin.delmar.orinnativepopup.OrinNativePopup";

class JavaValue;

namespace detail {
struct Instance;
}

class JavaObject {
 public:
  JavaObject() = default;  // the null object
  // Constructs an object of the class with the given constructor arguments.
  template <class... A>
  explicit JavaObject(std::string_view className, A&&... args);

  bool isNull() const { return !instance_; }
  std::string className() const;  // empty for null

  // Calls an instance method. R = void discards the result; otherwise the result converted to R
  // (JavaObject, std::string, bool, int, double), or R{} when the call failed.
  template <class R = void, class... A>
  R call(std::string_view method, A&&... args) const;

  // Same object (not merely equal contents); two nulls are the same.
  friend bool operator==(const JavaObject& a, const JavaObject& b) { return a.instance_ == b.instance_; }

 private:
  friend JavaObject newObject(std::string_view, const std::vector<JavaValue>&);
  std::shared_ptr<detail::Instance> instance_;
};

class JavaValue {
 public:
  using Storage = std::variant<std::monostate, bool, int, double, std::string, JavaObject>;

  JavaValue() = default;
  JavaValue(bool v) : v_(v) {}
  JavaValue(int v) : v_(v) {}
  JavaValue(double v) : v_(v) {}
  JavaValue(const char* v) : v_(std::string(v ? v : "")) {}
  JavaValue(std::string v) : v_(std::move(v)) {}
  JavaValue(std::string_view v) : v_(std::string(v)) {}
  JavaValue(JavaObject v) : v_(std::move(v)) {}

  bool isNull() const;  // no value, or a null object
  const Storage& storage() const { return v_; }
  // Java type name for messages: "boolean", "int", "double", "java.lang.String", a class name, "null".
  std::string typeName() const;

 private:
  Storage v_;
};

// The untyped core that the templates forward to.
JavaObject newObject(std::string_view className, const std::vector<JavaValue>& args);
JavaValue callMethod(const JavaObject& target, std::string_view method, const std::vector<JavaValue>& args);
JavaValue getStaticField(std::string_view className, std::string_view field);

namespace detail {
// Converts a call's result; a value of another type logs a ClassCastException and gives T{}.
template <class T>
T convert(const JavaValue& value, std::string_view what);
template <>
JavaObject convert<JavaObject>(const JavaValue& value, std::string_view what);
template <>
std::string convert<std::string>(const JavaValue& value, std::string_view what);
template <>
bool convert<bool>(const JavaValue& value, std::string_view what);
template <>
int convert<int>(const JavaValue& value, std::string_view what);
template <>
double convert<double>(const JavaValue& value, std::string_view what);
bool classExists(std::string_view className);  // logs ClassNotFoundException when it doesn't
}  // namespace detail

class JavaClass {
 public:
  // Looks the class up; an unknown class is logged once here and the handle stays null.
  explicit JavaClass(std::string_view className);

  bool isNull() const { return !found_; }
  const std::string& name() const { return name_; }

  template <class T>
  T getStatic(std::string_view field) const {
    if (!found_) return T{};
    return detail::convert<T>(getStaticField(name_, field), field);
  }

 private:
  std::string name_;
  bool found_ = false;
};

template <class... A>
JavaObject::JavaObject(std::string_view className, A&&... args)
    : JavaObject(newObject(className, std::vector<JavaValue>{JavaValue(std::forward<A>(args))...})) {}

template <class R, class... A>
R JavaObject::call(std::string_view method, A&&... args) const {
  JavaValue result = callMethod(*this, method, std::vector<JavaValue>{JavaValue(std::forward<A>(args))...});
  if constexpr (std::is_void_v<R>) {
    return;
  } else {
    return detail::convert<R>(result, method);
  }
}

// ---- Desktop alerts (the popup plugin's stand-in) ---------------------------------------

// The alerts on screen belong to the engine's AlertsModule: each message (unchanged from
// showAlertBox) with its "NativeAlert" node on the overlay canvas (platform/ui/canvas.h; kept
// across scene loads: a dimmer, the message and an OK button that dismisses it). Without the module an alert only reaches the log.
class AlertsModule final : public Module {
 public:
  const char* name() const override { return "alerts"; }
  std::vector<std::string> messages;  // oldest first
  std::vector<Ref<Node>> nodes;       // parallel to messages
};

// Messages of the alerts on screen, oldest first.
const std::vector<std::string>& openAlerts();
// The player pressed OK on alert `index`. Returns false (and logs why) for a bad index.
bool dismissAlert(size_t index);

namespace internal {
void resetAlerts();
}

}  // namespace platform::android
