/*
 * Checks, stores and reads back the SDK's run-time settings. The public setters and applySettings
 * share the Impl functions, so a value meets the same checks by either way; the setters only log a
 * refusal, while applySettings also reports the first one to its caller. Values live in the
 * settings of state(), where an empty string means unset, and the getters choose between the
 * stored value and the default on each call.
 */
#include "sdk/sdk_settings.h"

#include <cctype>
#include <optional>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/json/json.h"
#include "sdk/core/orin_constants.h"
#include "sdk/core/orin_log_text.h"
#include "sdk/sdk_state.h"

namespace sdk {
namespace {
// Returns false in every case so that a caller can log and fail in one statement. The log gets
// every refusal, but *error keeps the first, which is why applySettings clears it before starting.
bool refuse(const std::string& what, std::string* error) {
  platform::log::error("OrinSDK settings: " + what);
  if (error && error->empty()) *error = what;
  return false;
}

// partStart is true while the next character must open a part. "com.studio.game" counts three
// parts and passes; "com..game" fails at the second dot, "com.2d" at the digit, "com.studio." at
// the end because a part is still awaited, and "game" because it has only one part.
bool isPackageName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  int parts = 0;
  bool partStart = true;
  for (char c : name) {
    // The character functions take values in the unsigned char range; a negative char would be
    // undefined behaviour.
    const auto u = static_cast<unsigned char>(c);
    if (c == '.') {
      if (partStart) return false;
      partStart = true;
      continue;
    }
    if (partStart ? !std::isalpha(u) : !(std::isalnum(u) || c == '_')) return false;
    if (partStart) ++parts;
    partStart = false;
  }
  return !partStart && parts >= 2;
}

bool isVersion(const std::string& version) {
  if (version.empty() || version.size() > 64) return false;
  for (unsigned char c : version)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

// Points into the current state, so use it at once and do not keep it: without a registered engine
// the next state() call resets what it points to. Null means that the domain has no address to
// set.
std::string* domainSlot(DomainName domain) {
  auto& s = state().settings;
  switch (domain) {
    case DomainName::TALVERA_DOT_COM: return &s.talvera;
    case DomainName::BRENHOLT_DOT_COM: return &s.brenholt;
    case DomainName::MOSSVALE_DOT_COM: return &s.mossvale;
    case DomainName::KESTROW_DOT_COM: return &s.kestrow;
    default: return nullptr;
  }
}

bool setPackageNameImpl(const std::string& name, std::string* error) {
  if (!isPackageName(name))
    return refuse("package name " + orin_log::quoteForLog(name) + " refused: use the form com.studio.game", error);
  state().settings.packageName = name;
  return true;
}

bool setAppVersionImpl(const std::string& version, std::string* error) {
  if (!isVersion(version))
    return refuse("version " + orin_log::quoteForLog(version) + " refused: printable text without spaces, at most 64 bytes",
                  error);
  state().settings.version = version;
  return true;
}

bool setDomainBaseUrlImpl(DomainName domain, const std::string& url, std::string* error) {
  std::string* slot = domainSlot(domain);
  if (!slot) return refuse(std::string("domain ") + enumName(domain) + " has no base address", error);
  std::string why;
  auto checked = normaliseAdsBaseUrl(url, &why);
  // The slot is written only after the check succeeds, and it receives the normalised address, not
  // the text as passed.
  if (!checked) return refuse(why, error);
  *slot = *checked;
  return true;
}
}  // namespace

// The setter refuses an empty name, so a stored name can be replaced through it but not unset.
std::string packageName() {
  const auto& s = state().settings;
  return s.packageName.empty() ? platform::Application::identifier() : s.packageName;
}

std::string appVersion() {
  const auto& s = state().settings;
  return s.version.empty() ? platform::Application::version() : s.version;
}

std::string domainBaseUrl(DomainName domain) {
  const std::string* set = domainSlot(domain);
  if (!set) return {};
  if (!set->empty()) return *set;
  // Reached only for a domain that has a slot, so a domain added to domainSlot needs its default
  // here too, or it yields an empty address while unset.
  switch (domain) {
    case DomainName::TALVERA_DOT_COM: return OrinConstants::KEY_TALVERA_DOT_COM;
    case DomainName::BRENHOLT_DOT_COM: return OrinConstants::KEY_BRENHOLT_DOT_COM;
    case DomainName::MOSSVALE_DOT_COM: return OrinConstants::KEY_MOSSVALE_DOT_COM;
    case DomainName::KESTROW_DOT_COM: return OrinConstants::KEY_KESTROW_DOT_COM;
    default: return {};
  }
}

bool setPackageName(const std::string& name) { return setPackageNameImpl(name, nullptr); }
bool setAppVersion(const std::string& version) { return setAppVersionImpl(version, nullptr); }
bool setDomainBaseUrl(DomainName domain, const std::string& url) { return setDomainBaseUrlImpl(domain, url, nullptr); }

bool applySettings(const std::string& text, std::string* error) {
  if (error) error->clear();
  std::string parseError;
  const platform::JsonNode root = platform::JsonNode::parse(text, &parseError);
  // Covers both text that does not parse and valid JSON of another type, such as an array.
  if (!root.isObject())
    return refuse("settings are no JSON object" + (parseError.empty() ? "" : " (" + parseError + ")"), error);
  bool ok = true;
  // The text of a string value, by value: `root[key]` is a temporary, gone after the call.
  auto text_of = [&](const char* key, const platform::JsonNode& v) -> std::optional<std::string> {
    if (v.isString()) return v.asText();
    ok = refuse(std::string("\"") + key + "\" is " + v.typeName() + ", expected a string", error);
    return std::nullopt;
  };
  // The setter stands left of && so that it runs even after an earlier refusal; with ok first, one
  // bad value would stop the later ones from being applied.
  if (root.has("packageName"))
    if (auto v = text_of("packageName", root["packageName"])) ok = setPackageNameImpl(*v, error) && ok;
  if (root.has("version"))
    if (auto v = text_of("version", root["version"])) ok = setAppVersionImpl(*v, error) && ok;
  if (root.has("domains")) {
    const platform::JsonNode domains = root["domains"];
    // Returns at once, but a package name and version accepted above stay applied.
    if (!domains.isObject()) return refuse("\"domains\" is " + std::string(domains.typeName()) + ", expected an object", error);
    for (const std::string& name : domains.keys()) {
      // NONE doubles as "no match", so a key spelled like NONE's own name is refused as unknown as
      // well.
      DomainName domain = DomainName::NONE;
      for (auto d : {DomainName::TALVERA_DOT_COM, DomainName::BRENHOLT_DOT_COM, DomainName::MOSSVALE_DOT_COM,
                     DomainName::KESTROW_DOT_COM})
        if (name == enumName(d)) domain = d;
      if (domain == DomainName::NONE) {
        ok = refuse("\"domains\" names an unknown domain " + orin_log::quoteForLog(name), error);
        continue;
      }
      const platform::JsonNode url = domains[name];
      // A named local, since text_of receives only a pointer to its characters; an error then
      // reads like "domains/KESTROW_DOT_COM".
      const std::string key = "domains/" + name;
      if (auto v = text_of(key.c_str(), url)) ok = setDomainBaseUrlImpl(domain, *v, error) && ok;
    }
  }
  return ok;
}

}  // namespace sdk
