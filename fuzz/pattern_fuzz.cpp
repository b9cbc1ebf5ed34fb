// Fuzzes the expression service: the input up to its first NUL byte is the expression, the
// rest the subject. Both interpreters must give the same answer and the same sub-matches,
// the match-or-not automaton the same answer, and every sub-match must lie inside the
// subject. Not part of the default build:
//   clang++ -std=c++20 -fsanitize=fuzzer,address -I. fuzz/pattern_fuzz.cpp services/pattern.cpp
#include <zinvalue/services/pattern.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// The service's hook for choosing an interpreter: 1 the bit-state backtracker (where its
// bitmap fits the subject), 2 the Pike VM, 3 the automaton alone (-1 where there is none).
namespace zv {
int pattern_exec_engine(pat_regexp* compiled, const char* subject, int engine) noexcept;
}

namespace {

struct Result {
  int matched;
  const char* start[10];
  const char* end[10];
};

Result run(pat_regexp* re, const char* subject, int engine) {
  Result r{};
  r.matched = zv::pattern_exec_engine(re, subject, engine);
  std::memcpy(r.start, re->startp, sizeof r.start);
  std::memcpy(r.end, re->endp, sizeof r.end);
  return r;
}

void check_inside(const Result& r, const char* subject, size_t len) {
  for (int i = 0; i < 10; ++i) {
    if ((r.start[i] == nullptr) != (r.end[i] == nullptr)) std::abort();
    if (r.start[i] == nullptr) continue;
    if (r.start[i] < subject || r.end[i] < r.start[i] || r.end[i] > subject + len) std::abort();
  }
  if (r.matched && r.start[0] == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(bytes, '\0', size);
  const size_t split = nul ? static_cast<const char*>(nul) - bytes : size;
  const std::string expression(bytes, split);
  std::string subject = split < size ? std::string(bytes + split + 1, size - split - 1) : std::string();
  subject = subject.substr(0, std::strlen(subject.c_str()));  // the subject ends at its own NUL

  pat_regexp* first = pat_regcomp(expression.c_str());
  if (first == nullptr) {
    if (pat_get_regerr()[0] == '\0') std::abort();
    return 0;
  }
  pat_regexp* re = pat_regcomp(expression.c_str());  // a reuse: the program gains its automaton
  if (re == nullptr) std::abort();
  pat_regfree(first);
  const Result bits = run(re, subject.c_str(), 1);
  const Result pike = run(re, subject.c_str(), 2);
  check_inside(bits, subject.c_str(), subject.size());
  if (std::memcmp(&bits, &pike, sizeof bits) != 0) std::abort();
  const int automaton = zv::pattern_exec_engine(re, subject.c_str(), 3);
  if (automaton >= 0 && automaton != bits.matched) std::abort();
  if (pat_regexec(re, subject.c_str()) != bits.matched) std::abort();
  pat_regfree(re);
  return 0;
}
