// Fuzzes the reading of number text: the input up to its first NUL byte is the text. The
// one-pass reader must find the same form as the three number expressions matched by the
// expression service, with the same number and unit spans, and every span inside the text.
// Neither is a call a host can make, so this target alone is given the value library's
// private headers (fuzz/CMakeLists.txt).
//   cmake --preset fuzz && cmake --build build/fuzz --target number_text_fuzz
//   build/fuzz/fuzz/number_text_fuzz fuzz/corpus/number_text
#include "numtext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // c_str() stops at a NUL
  const zv::NumberShape fast = zv::number_shape(text.c_str());
  const zv::NumberShape slow = zv::number_shape_by_expressions(text.c_str());
  if (!(fast == slow)) std::abort();
  if (fast.form == zv::NumberForm::kWithUnit) {
    const size_t length = std::string(text.c_str()).size();
    if (!(fast.number_end < fast.unit_start && fast.unit_start <= fast.unit_end && fast.unit_end < length))
      std::abort();
  }
  return 0;
}
