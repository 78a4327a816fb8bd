// The library's own depth-buffer operations (mesa_depth.cpp).
#pragma once

#include "vgadriver/mesa/driver_ops.h"

// Fills DriverOps slots 27-32 with them.
void mesaInstallDepthOperations(DriverOps* ops);
