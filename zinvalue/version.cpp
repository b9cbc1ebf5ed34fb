// The version the library was built as; the header's macros are the version a host was built
// against. The library also refuses, when it is loaded, to run beside a services library of
// another version.
#include <zinvalue/version.h>

#include <cstdlib>

#include "internal.h"
#include "version_check.h"

extern "C" const char* zinvalue_version(void) noexcept { return ZINVALUE_VERSION; }

extern "C" int zinvalue_version_number(void) noexcept { return ZINVALUE_VERSION_NUMBER; }

std::string zv::version_refusal(const char* values, const char* services) {
  if (services != nullptr && std::strcmp(values, services) == 0) return {};
  return std::string("zinvalue: libzinvalue ") + values + " cannot run with libzinservices " +
         (services != nullptr ? services : "of no version") + ": the two libraries must be of one version\n";
}

namespace {

// Run by the loader before the host's code; in a program that links this source statically
// the services are linked from the same tree and always agree. A library cannot fail its own
// load, and returning would leave the host running over a misread layout, so a mismatch ends
// the process the way a failed load does, with the reason on standard error. abort rather
// than exit: no atexit handler or static destructor of the host runs over libraries that
// are half set up, and a debugger or core file shows where it stopped.
[[gnu::constructor]] void refuse_other_services() {
  const std::string refusal = zv::version_refusal(ZINVALUE_VERSION, zinservices_version());
  if (refusal.empty()) return;
  zv::error_line(refusal.c_str());
  std::abort();
}

}  // namespace
