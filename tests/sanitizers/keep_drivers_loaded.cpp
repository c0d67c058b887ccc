// Preloaded into the programs the window tests start under AddressSanitizer (see keep_drivers_loaded.h).
#include "keep_drivers_loaded.h"

__attribute__((constructor)) static void keepDriversLoadedAtStart() { testing_support::keepDriversLoaded(); }
