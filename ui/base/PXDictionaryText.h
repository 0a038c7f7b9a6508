#pragma once

// The dictionary readers live in core/kit, below the request chains that use
// them; screens may still include them from here.
#include "core/kit/PXDictionaryText.h"
