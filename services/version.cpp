// The version the services library was built as, which the value library checks its own
// against when it is loaded.
#include <zinvalue/version.h>

extern "C" const char* zinservices_version(void) noexcept { return ZINVALUE_VERSION; }
