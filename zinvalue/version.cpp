// The version the library was built as; the header's macros are the version a host was built
// against.
#include <zinvalue/version.h>

extern "C" const char* zinvalue_version(void) noexcept { return ZINVALUE_VERSION; }

extern "C" int zinvalue_version_number(void) noexcept { return ZINVALUE_VERSION_NUMBER; }
