/*
 * Turns an exception caught during a raise into one log line that names the subscriber.
 */
#include "platform/core/event.h"

#include <cxxabi.h>

#include "platform/core/log.h"

namespace platform::detail {
namespace {
// "OrinAdsManager" from a type_info, for log lines.
std::string readableTypeName(const std::type_info& type) {
  int status = 0;
  char* text = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // If demangling fails, the raw mangled name is used.
  std::string name = status == 0 && text ? text : type.name();
  // The demangler allocates with malloc; free accepts the null of a failure.
  std::free(text);
  return name;
}
}  // namespace

void logHandlerError(Handle owner, const std::type_info* type, const void* key, const char* what) {
  std::string who;
  // Null if the handler destroyed its own subscriber before throwing; the type then names it.
  if (Object* object = ObjectTable::resolve(owner))
    who = object->describe();
  else if (type)
    who = readableTypeName(*type);
  else
    who = "the function keyed " + std::to_string(reinterpret_cast<std::uintptr_t>(key));
  log::error("Exception in an event handler of " + who + ": " + what);
}
}  // namespace platform::detail
