// Stands in for a services library of another version: linked ahead of the real one, its
// version is the one the value library finds when it is loaded.
#include <zinvalue/services/zinapi.h>

extern "C" const char* zinservices_version(void) noexcept { return ZV_OTHER_SERVICES_VERSION; }
