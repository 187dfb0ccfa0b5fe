// AppDetails: one promoted app of the cross-promotion catalogue, with its picture as the
// engine's sprite (so it stays in the binding; the rest of the ads vocabulary is the core's,
// sdk/core/orin_ad_types.h). Plain data; main thread, like the sprite.
#pragma once

#include <string>
#include <utility>

#include "platform/core/assets.h"
#include "platform/core/fields.h"

// One promoted app of the cross-promotion catalogue.
struct AppDetails {
  std::string url;          // store address
  std::string packageName;  // package identifier
  platform::Sprite icon;

  AppDetails() = default;
  AppDetails(std::string url_, platform::Sprite icon_, std::string packageName_)
      : url(std::move(url_)), packageName(std::move(packageName_)), icon(std::move(icon_)) {}

  void fields(platform::FieldVisitor& v) {
    v("url", url);
    v("packageName", packageName);
    v("icon", icon);
  }
};
