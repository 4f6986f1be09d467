#pragma once
// The MLD dictionary writer of the build tools, for the tests.

#include "tools/MldWriter.h"
