// Visibility marker shared by every public header: the libraries are built with hidden
// visibility, so only declarations carrying ZIN_API are reachable from a host.
#ifndef ZIN_SERVICES_ZINAPI_H
#define ZIN_SERVICES_ZINAPI_H

#if defined(__GNUC__)
#define ZIN_API __attribute__((visibility("default")))
#else
#define ZIN_API
#endif

#endif
