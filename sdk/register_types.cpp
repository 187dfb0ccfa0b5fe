/*
 * Runs the ads, analytics and cross-promotion registrations, in that order.
 */
#include "sdk/register_types.h"

namespace sdk {
void registerTypes() {
  registerAdsTypes();
  registerAnalyticsTypes();
  registerCrossPromoTypes();
}
}  // namespace sdk
