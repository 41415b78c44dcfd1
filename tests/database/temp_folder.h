// Moved to the shared test support.
#pragma once

#include "support/temp_folder.h"
