// The version of the zinvalue headers a host is built with. zinvalue_version() and
// zinvalue_version_number() give the version of the library that is actually running, so a
// host can check that the two agree:
//
//   if (zinvalue_version_number() != ZINVALUE_VERSION_NUMBER) { /* mismatched install */ }
//
// This file is where the project's version is set: the build reads the four macros below for
// the libraries' file names and SONAME, the packages and the CMake package's version, and
// stops when the text and the three numbers disagree.
#ifndef ZINVALUE_VERSION_H
#define ZINVALUE_VERSION_H

#include <zinvalue/services/zinapi.h>

#define ZINVALUE_VERSION "0.1.0"
#define ZINVALUE_VERSION_MAJOR 0
#define ZINVALUE_VERSION_MINOR 1
#define ZINVALUE_VERSION_PATCH 0
#define ZINVALUE_VERSION_NUMBER \
  (ZINVALUE_VERSION_MAJOR * 10000 + ZINVALUE_VERSION_MINOR * 100 + ZINVALUE_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif
// The running library's version text, as ZINVALUE_VERSION was when it was built.
ZIN_API const char* zinvalue_version(void) noexcept;
// The running library's major*10000 + minor*100 + patch.
ZIN_API int zinvalue_version_number(void) noexcept;
#ifdef __cplusplus
}
#endif

#endif
