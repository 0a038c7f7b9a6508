#pragma once

namespace kit {

// The address that opens the desktop's location settings. Application's
// canOpenURL says yes only where the installed URL handler knows such a page.
inline constexpr char kOpenLocationSettingsURLString[] = "location-settings:";

}  // namespace kit
