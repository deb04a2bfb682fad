#pragma once

// The base address (on Windows the module handle) of the library or program this code is
// linked into; null when it cannot be found.
const void* getModuleBase();
