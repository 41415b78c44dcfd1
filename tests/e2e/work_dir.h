// The old name of the shared temporary working folder.
#pragma once

#include "support/temp_folder.h"

namespace kestrane::testing {

using WorkDir = test::TempFolder;

} // namespace kestrane::testing
