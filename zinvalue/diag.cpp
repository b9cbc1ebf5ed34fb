// The places that report: assertion lines and the few other lines on standard error, and
// script diagnostics on the history pipe.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "internal.h"

namespace zv {

void assertion_line(const char* message, const char* module, int line) noexcept {
  std::fprintf(stderr, "Assertion '%s' failed in %s:%d\n", message, module, line);
}

void error_line(const char* text) noexcept { std::fputs(text, stderr); }

void history(const char* format, ...) noexcept {
  // Formatted here, then handed to the pipe service's printf as one piece: a message is
  // always a zinprintf on the history pipe, read afresh, whatever the host put there.
  va_list args;
  va_start(args, format);
  char small[256];
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) {
    va_end(args);
    return;
  }
  if (static_cast<size_t>(needed) < sizeof small) {
    zinprintf(zinHisDev, "%s", small);
  } else {
    // From the C heap, which answers an exhausted heap with null rather than an exception.
    char* big = static_cast<char*>(std::malloc(static_cast<size_t>(needed) + 1));
    if (big != nullptr) {
      std::vsnprintf(big, static_cast<size_t>(needed) + 1, format, args);
      zinprintf(zinHisDev, "%s", big);
      std::free(big);
    }
  }
  va_end(args);
}

void history_write(const char* bytes, size_t count) noexcept { zinwrite(zinHisDev, bytes, count); }

}  // namespace zv
