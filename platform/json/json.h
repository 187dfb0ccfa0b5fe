// The engine's name for the JSON reader. The reader itself lives below every layer
// (base/json/json_node.h: nlohmann-json only), so the SDK's engine-free core reads with the same
// code; see that header for what it offers.
#pragma once

#include "base/json/json_node.h"

namespace platform {
using JsonNode = base::JsonNode;
}  // namespace platform
