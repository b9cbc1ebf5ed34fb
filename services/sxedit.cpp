// Name rules and case conversion work on ASCII bytes alone, so that no locale can change
// which names a script may use.
#include <zinvalue/services/sxedit.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_tail(char c) { return is_upper(c) || is_digit(c) || c == '_'; }

// Length of the name segment at text (a capital, then capitals, digits and '_'), 0 if none.
size_t segment_length(const char* text) {
  if (!is_upper(*text)) return 0;
  size_t n = 1;
  while (is_name_tail(text[n])) ++n;
  return n;
}

bool valid_name(const char* text) {
  size_t n = segment_length(text);
  return n > 0 && text[n] == '\0';
}

bool zin_name(const char* text) {
  for (;;) {
    size_t n = segment_length(text);
    if (n == 0) return false;
    text += n;
    if (*text == '\0') return true;
    if (*text != '.') return false;
    ++text;
  }
}

// Every character outside a class that the expression syntax would read as an operator.
bool is_expression_special(char c) { return std::strchr("^$.[?*+|()\\", c) != nullptr; }

// Where the class opened at glob[0] == '[' closes, or null when it never does. A ']' right
// after the opening (or after its negation mark) belongs to the class.
const char* class_end(const char* glob) {
  const char* p = glob + 1;
  if (*p == '!' || *p == '^') ++p;
  if (*p == ']') ++p;
  return std::strchr(p, ']');
}

std::string glob_to_regexp(const char* glob) {
  std::string out = "^";
  for (const char* p = glob; *p != '\0'; ++p) {
    if (*p == '*') {
      out += ".*";
    } else if (*p == '?') {
      out += '.';
    } else if (const char* end = *p == '[' ? class_end(p) : nullptr) {
      // Inside a class the expression syntax takes every byte literally but a leading '^'
      // and ranges, which the two notations share; only the glob's '!' needs changing.
      out += '[';
      ++p;
      if (*p == '!' || *p == '^') {
        out += '^';
        ++p;
      }
      out.append(p, end + 1);
      p = end;
    } else {
      if (is_expression_special(*p)) out += '\\';
      out += *p;
    }
  }
  out += '$';
  return out;
}

void map_ascii(char* text, bool (*from)(char), int shift) {
  for (; *text != '\0'; ++text) {
    if (from(*text)) *text = static_cast<char>(*text + shift);
  }
}

}  // namespace

extern "C" {

int sx_valid_name(const char* text) noexcept { return text != nullptr && valid_name(text); }

int sx_zin_name(const char* text) noexcept { return text != nullptr && zin_name(text); }

void sx_write_id(zinpipe pipe, const char* text) noexcept {
  if (text != nullptr) zinwrite(pipe, text, std::strlen(text));
}

char* sx_glob_to_regexp(const char* glob) noexcept {
  if (glob == nullptr) return nullptr;
  try {
    return strdup(glob_to_regexp(glob).c_str());
  } catch (...) {  // an exhausted heap gives null, as strdup would
    return nullptr;
  }
}

void sx_upper_case(char* text) noexcept {
  if (text != nullptr) map_ascii(text, is_lower, 'A' - 'a');
}

void sx_lower_case(char* text) noexcept {
  if (text != nullptr) map_ascii(text, is_upper, 'a' - 'A');
}

}  // extern "C"
