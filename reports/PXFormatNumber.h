#pragma once

#include <cstdint>
#include <string>

// The decimal text of `value` with "," between groups of three digits counted
// from the right; a minus sign stays in front ("1,234,567", "-1,234", "999").
// The bounty texts of the wanted-person screens are written with it.
std::string PXFormatNumber(int32_t value);
