#include "base/json/json_node.h"

#include <cctype>

namespace base {

namespace {
using Json = nlohmann::ordered_json;

struct TooDeep {};

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

const char* JsonNode::typeName() const {
  if (isObject()) return "an object";
  if (isArray()) return "an array";
  if (isString()) return "a string";
  if (isNumber()) return "a number";
  if (isBool()) return "a boolean";
  return "null";
}

JsonNode JsonNode::parse(std::string_view text, std::string* error) {
  if (error) error->clear();
  // The parser itself keeps its own stack, but everything after it (destroying, printing,
  // walking a copy) recurses per level; refuse hostile depth before building it.
  auto limitDepth = [](int depth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxDepth)
      throw TooDeep{};
    return true;
  };
  try {
    auto doc = std::make_shared<Json>(Json::parse(text.begin(), text.end(), limitDepth));
    const Json* root = doc.get();
    return JsonNode(std::move(doc), root);
  } catch (const TooDeep&) {
    if (error) *error = "JSON nesting is deeper than " + std::to_string(kMaxDepth) + " levels";
  } catch (const Json::exception& e) {
    if (error) *error = e.what();
  } catch (const std::exception& e) {  // out of memory on a huge document
    if (error) *error = std::string("JSON could not be parsed: ") + e.what();
  }
  return {};
}

bool JsonNode::isNull() const { return !value_ || value_->is_null(); }
bool JsonNode::isObject() const { return value_ && value_->is_object(); }
bool JsonNode::isArray() const { return value_ && value_->is_array(); }
bool JsonNode::isString() const { return value_ && value_->is_string(); }
bool JsonNode::isNumber() const { return value_ && value_->is_number(); }
bool JsonNode::isBool() const { return value_ && value_->is_boolean(); }

JsonNode JsonNode::operator[](std::string_view key) const {
  if (!isObject()) return {};
  // ordered_json looks keys up by std::string; a linear scan over the members avoids the copy
  // and keeps the first-seen position semantics of the text.
  for (const auto& [name, value] : value_->items())
    if (name == key) return JsonNode(doc_, &value);
  return {};
}

JsonNode JsonNode::operator[](size_t index) const {
  if (!isArray() || index >= value_->size()) return {};
  return JsonNode(doc_, &(*value_)[index]);
}

size_t JsonNode::count() const { return (isArray() || isObject()) ? value_->size() : 0; }

std::vector<std::string> JsonNode::keys() const {
  std::vector<std::string> out;
  if (!isObject()) return out;
  out.reserve(value_->size());
  for (const auto& item : value_->items()) out.push_back(item.key());
  return out;
}

bool JsonNode::has(std::string_view key) const {
  if (!isObject()) return false;
  for (const auto& item : value_->items())
    if (item.key() == key) return true;
  return false;
}

std::string JsonNode::asText() const {
  if (isNull()) return {};
  if (value_->is_string()) return value_->get_ref<const std::string&>();
  // Replace rather than throw on bad UTF-8: the parser already refused it, this is belt and braces.
  return value_->dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool JsonNode::asBool() const {
  if (isBool()) return value_->get<bool>();
  const std::string value = asText();
  if (equalsNoCase(value, "true")) return true;
  if (equalsNoCase(value, "false")) return false;
  return !value.empty();
}

std::optional<double> JsonNode::asNumber() const {
  if (!isNumber()) return std::nullopt;
  return value_->get<double>();
}

}  // namespace base
