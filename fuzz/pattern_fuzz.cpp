// Fuzzes the expression service: the input up to its first NUL byte is the expression, the
// rest the subject. Both interpreters must give the same answer and the same sub-matches,
// the match-or-not automaton the same answer, and every sub-match must lie inside the
// subject. Where the C library's POSIX matcher also accepts the expression (translated to
// its notation), both must agree on whether there is a match and where the leftmost match
// starts; where they end may differ, since POSIX takes the longest match and this service
// the one a backtracking matcher finds. Inputs are kept short, which bounds the time the C
// library's matcher may take.
//   cmake --preset fuzz && cmake --build build/fuzz --target pattern_fuzz
//   build/fuzz/fuzz/pattern_fuzz -timeout=10 fuzz/corpus/pattern
#include <zinvalue/services/pattern.h>

#include <regex.h>

#include <cctype>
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

// The expression in POSIX extended notation, or false where the two notations cannot say
// the same thing. Braces are ordinary here but intervals there; a quoted letter or digit is
// the letter itself here but may be a GNU operator or a back-reference there; bracketed
// character classes ([:alpha:]) exist only there; and the C library gives anchors inside a
// branch meanings of its own.
bool to_posix(const std::string& expression, std::string* out) {
  out->clear();
  for (size_t i = 0; i < expression.size(); ++i) {
    const char c = expression[i];
    if (c == '\\') {
      if (++i == expression.size()) return false;
      const unsigned char q = static_cast<unsigned char>(expression[i]);
      if (std::isalnum(q)) {
        *out += static_cast<char>(q);
      } else if (std::strchr("`'<>{}", q)) {
        *out += '[';
        *out += static_cast<char>(q);
        *out += ']';
      } else {
        *out += '\\';
        *out += static_cast<char>(q);
      }
    } else if (c == '^' && i > 0 && !std::strchr("(|", expression[i - 1])) {
      return false;  // the C library reads an anchor inside a branch its own way ("$^." matches "\n")
    } else if (c == '$' && i + 1 < expression.size() && !std::strchr(")|", expression[i + 1])) {
      return false;
    } else if (c == '{' || c == '}') {
      *out += '[';
      *out += c;
      *out += ']';
    } else if (c == '[') {
      // Copied through to its closing ']', which may be the first member.
      size_t j = i + 1;
      if (j < expression.size() && expression[j] == '^') ++j;
      if (j < expression.size() && expression[j] == ']') ++j;
      while (j < expression.size() && expression[j] != ']') {
        if (expression[j] == '[') return false;
        ++j;
      }
      if (j == expression.size()) return false;
      out->append(expression, i, j - i + 1);
      i = j;
    } else {
      *out += c;
    }
  }
  return true;
}

void check_against_posix(const std::string& expression, const std::string& subject, const Result& ours) {
  std::string posix;
  if (expression.size() > 48 || subject.size() > 128 || !to_posix(expression, &posix)) return;
  regex_t re;
  if (regcomp(&re, posix.c_str(), REG_EXTENDED) != 0) return;
  regmatch_t m[1];
  const int theirs = regexec(&re, subject.c_str(), 1, m, 0) == 0;
  regfree(&re);
  if (theirs != ours.matched) std::abort();
  if (theirs && ours.start[0] - subject.c_str() != m[0].rm_so) std::abort();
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
  check_against_posix(expression, subject, bits);
  pat_regfree(re);
  return 0;
}
