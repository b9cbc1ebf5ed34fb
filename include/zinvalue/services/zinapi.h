// Visibility marker shared by every public header: the libraries are built with hidden
// visibility, so only declarations carrying ZIN_API are reachable from a host.
#ifndef ZIN_SERVICES_ZINAPI_H
#define ZIN_SERVICES_ZINAPI_H

#if defined(__GNUC__)
#define ZIN_API __attribute__((visibility("default")))
#else
#define ZIN_API
#endif

// The declarations are written once for C++ and C11. For a C host `noexcept` means
// nothing (nothing is thrown through a C frame either way), and the
// layout checks use C11's static_assert from <assert.h>.
#ifndef __cplusplus
#include <assert.h>
#define noexcept
#endif

#ifdef __cplusplus
extern "C" {
#endif
// The version of the services library that is running, as ZINVALUE_VERSION (zinvalue/version.h)
// was when it was built. The value library reads the services' list nodes in place, so it
// only runs beside a services library of its own version: it compares the two when it is
// loaded, and on a mismatch writes one line naming both versions to standard error and aborts.
ZIN_API const char* zinservices_version(void) noexcept;
#ifdef __cplusplus
}
#endif

#endif
