// Editor-set fields.
//
// Each component describes its fields once, in `void fields(FieldVisitor& v)`:
//
//     void fields(FieldVisitor& v) override {
//       v("_timerText", _timerText);     // Ref<Text>: a node path in the scene file
//       v("_levelsParms", _levelsParms); // std::vector<Ref<Node>>
//       v("cutSceneTime", cutSceneTime); // int32_t
//     }
//
// The scene loader reads those fields from scene data and `--dump` writes them, so a field
// listed here is both settable in a scene file and visible in the developer tools. Supported kinds:
// bool, int32_t, float, double, std::string, enums (as integers), glm vectors, Color, Sprite,
// AudioClip, Ref<Node>, Ref<AnyComponent>, std::vector of any of these, std::optional of a
// value, and records (structs with their own `fields(FieldVisitor&)`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/assets.h"
#include "platform/core/object.h"

namespace platform {

class Node;

// An RGBA colour, components 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

// How a reference field finds its target on a node, and the node of a target.
struct RefTarget {
  const char* typeName;
  Handle (*fromNode)(Node* node);
  Node* (*toNode)(Handle handle);
};

template <class T>
const RefTarget& refTargetOf();

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  template <class T>
  void operator()(const char* name, T& value);

  // `name` is null for the elements of an array.
  virtual void visit(const char* name, bool& value) = 0;
  virtual void visit(const char* name, int32_t& value) = 0;
  virtual void visit(const char* name, float& value) = 0;
  virtual void visit(const char* name, double& value) = 0;
  virtual void visit(const char* name, std::string& value) = 0;
  virtual void visit(const char* name, glm::vec2& value) = 0;
  virtual void visit(const char* name, glm::vec3& value) = 0;
  virtual void visit(const char* name, glm::vec4& value) = 0;
  virtual void visit(const char* name, Color& value) = 0;
  virtual void visit(const char* name, Sprite& value) = 0;
  virtual void visit(const char* name, AudioClip& value) = 0;
  virtual void visitRef(const char* name, Handle& handle, const RefTarget& target) = 0;
  // Arrays: the reader sets `count` from the data; returns false when the field is absent.
  virtual bool beginArray(const char* name, size_t& count) = 0;
  virtual void endArray() = 0;
  virtual bool beginRecord(const char* name) = 0;
  virtual void endRecord() = 0;
  // Optional values: the reader sets `present`; returns whether to visit the value.
  virtual bool beginOptional(const char* name, bool& present) = 0;
  virtual void endOptional() {}
};

namespace fields_internal {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace fields_internal

template <class T>
void FieldVisitor::operator()(const char* name, T& value) {
  using namespace fields_internal;
  if constexpr (std::is_enum_v<T>) {
    auto raw = static_cast<int32_t>(value);
    visit(name, raw);
    value = static_cast<T>(raw);
  } else if constexpr (IsRef<T>::value) {
    visitRef(name, value.rawHandle(), refTargetOf<typename IsRef<T>::Element>());
  } else if constexpr (IsVector<T>::value) {
    static_assert(!std::is_same_v<T, std::vector<bool>>, "use std::vector<char> for flags");
    size_t count = value.size();
    if (beginArray(name, count)) {
      if (count != value.size()) value.resize(count);
      for (auto& element : value) (*this)(nullptr, element);
      endArray();
    }
  } else if constexpr (IsOptional<T>::value) {
    bool present = value.has_value();
    if (beginOptional(name, present)) {
      if (!value) value.emplace();
      (*this)(nullptr, *value);
    } else if (!present) {
      value.reset();
    }
    endOptional();
  } else if constexpr (requires { value.fields(*this); }) {
    if (beginRecord(name)) {
      value.fields(*this);
      endRecord();
    }
  } else {
    visit(name, value);
  }
}

}  // namespace platform
