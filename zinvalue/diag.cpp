// The two places that report: assertion lines on standard error and script diagnostics on
// the history pipe.
#include <cstdarg>
#include <cstdio>

#include <zinvalue/internal.h>

namespace zv {

void assertion_line(const char* message, const char* module, int line) noexcept {
  std::fprintf(stderr, "Assertion '%s' failed in %s:%d\n", message, module, line);
}

void history(const char* format, ...) noexcept {
  // Formatting here and writing through zinwrite keeps one path to the pipe, which may be
  // replaced by the host between two messages.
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
    zinwrite(zinHisDev, small, static_cast<size_t>(needed));
  } else {
    std::vector<char> big(static_cast<size_t>(needed) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    zinwrite(zinHisDev, big.data(), static_cast<size_t>(needed));
  }
  va_end(args);
}

void history_write(const char* bytes, size_t count) noexcept { zinwrite(zinHisDev, bytes, count); }

}  // namespace zv
