// Run-time settings of the SDK that a host sets instead of editing the SDK's source: the
// package name (the application identifier in the ads server's file names and in the launch
// event), the version (the "VersionNo-" event), and the base address behind each ads-server
// domain. Unset values are the packaged defaults: the host application's identifier and
// version (platform::Application), and the base addresses of OrinConstants.
//
// Set them before the first scene loads, by call or from a settings text:
//     {"packageName": "com.studio.game", "version": "2.1.0",
//      "domains": {"TALVERA_DOT_COM": "https://ads.studio.example/"}}
// Every key is optional; an unknown key is ignored. A base address is checked as
// normaliseAdsBaseUrl does (orin_constants.h). The package name goes into addresses, so it must
// have the Android package form (letters, digits and '_', in at least two dot-separated parts
// that start with a letter); the version is printable text of at most 64 bytes. A refused
// value logs one error naming it and leaves the setting as it was. --ads-base-url (the
// override) still wins over a domain's address.
//
// Kept in the SDK's run state (sdk_state.h): a new engine starts from the defaults. Main thread.
#pragma once

#include <optional>
#include <string>

#include "sdk/core/orin_ad_types.h"

namespace sdk {

std::string packageName();
std::string appVersion();
// The base address the settings give `domain` (no override applied), empty for NONE.
std::string domainBaseUrl(DomainName domain);

bool setPackageName(const std::string& name);
bool setAppVersion(const std::string& version);
bool setDomainBaseUrl(DomainName domain, const std::string& url);
// Applies a settings text (above). Returns false, with *error naming what was wrong, when the
// text is no JSON object or one of its values is refused; the other values are still applied.
bool applySettings(const std::string& text, std::string* error = nullptr);

// Replaces the base address behind whichever DomainName the host chose (the domain NONE still
// means "no domain"). The address is checked as normaliseAdsBaseUrl does (orin_constants.h);
// a refused one logs one error line naming the value and keeps the previous state. An option of
// the current run kept with the engine's settings ("ads.baseUrl"). Returns whether it was taken.
bool setAdsBaseUrlOverride(std::string url);
void clearAdsBaseUrlOverride();
std::optional<std::string> adsBaseUrlOverride();

}  // namespace sdk
