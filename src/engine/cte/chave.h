#pragma once
// The access-key rule is shared with the MDF-e: see chavedfe.h.

#include "engine/common/chavedfe.h"
