/*
 * Turns script text into tokens on demand. TokenStream::at() pulls from Lexer::next() until the
 * index asked for is there, keeps a sliding window of tokens, and stops pulling at kEnd or kError.
 * next() skips blanks and comments, then picks a reader by the first byte. Each token is built by
 * make(), which also sets the state the next call depends on: whether a unit is due after # or ##,
 * and whether the word help came just before. The bracket depth kept by next() decides whether a
 * line end counts as a blank.
 */
#include "lexer.h"

#include <cstdio>

#include "operators.h"

namespace zinsh {
namespace {

// Punctuation read as one token: the operators' texts, brackets, the comma and '='.
constexpr const char* kTwoByteOps[] = {"//", "##", "==", "<>", "<=", ">=", ".."};
constexpr std::string_view kOneByteOps = "+-*/^#<>=()[],";

// Run by the compiler: a symbol operator added to the table but to neither list above stops the
// build, instead of turning up as an unexpected character in a script.
constexpr bool lexes_every_operator() {
  for (const Operator& row : kOperators) {
    if (is_word_operator(row)) continue;  // read as names
    std::string_view text = row.text;
    bool read = text.size() == 1 && kOneByteOps.find(text[0]) != std::string_view::npos;
    for (std::string_view two : kTwoByteOps) read = read || text == two;
    if (!read) return false;
  }
  return true;
}
static_assert(lexes_every_operator(), "an operator of the table that the lexer does not read");

// Plain ASCII ranges rather than <cctype>, whose functions do not accept the negative values a
// char above 0x7f may have.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_upper_run(char c) { return (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
// Ends a bare unit after #: blanks, line ends and the punctuation that closes an operand.
bool ends_unit(char c) {
  // '\0' is here because at() gives it past the end, so loops that run up to a unit's end also
  // stop at the end of the text.
  return is_blank(c) || c == '\n' || c == ',' || c == ';' || c == ')' || c == ']' || c == '\0';
}

}  // namespace

class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {}

  // The order of the tests matters. A due unit comes before everything else, so a line end right
  // after # is an error and not a kNewline. Numbers come before operators, so .5 is a number while
  // the .. in 1..3 is an operator. Two-byte operators come before one-byte ones, or <= would be
  // read as < and =.
  Token next() {
    skip_blanks_and_comments();
    start_ = pos_;
    int line = line_, col = column();
    if (!more()) return make(Tok::kEnd, "", line, col);
    char c = cur();
    if (unit_for_) return unit_after_hash(line, col);
    if (c == '\n' || c == ';') {
      advance();
      return make(Tok::kNewline, c == ';' ? ";" : "\n", line, col);
    }
    if (is_digit(c) || (c == '.' && is_digit(at(pos_ + 1)))) return number(line, col);
    if (c == '\'' || c == '"') return string(line, col);
    if (is_alpha(c) || c == '&') return identifier(line, col);
    for (const char* op : kTwoByteOps) {
      if (c == op[0] && at(pos_ + 1) == op[1]) {
        advance(2);
        return make(Tok::kOp, op, line, col);
      }
    }
    if (kOneByteOps.find(c) != std::string_view::npos) {
      if (c == '(' || c == '[') ++depth_;
      // A stray closing bracket leaves the depth at 0. Were it to go to -1, the next ( would only
      // bring it back to 0 and a line end inside that bracket would end the statement.
      if ((c == ')' || c == ']') && depth_ > 0) --depth_;
      advance();
      return make(Tok::kOp, std::string(1, c), line, col);
    }
    return make(Tok::kError, cat("unexpected character '", printable(std::string_view(&c, 1)), "'"),
                line, col);
  }

 private:
  // Past the end this gives '\0', so looking ahead needs no bounds check. A NUL byte in the text
  // looks the same; only more() tells the two apart.
  char at(size_t i) const { return i < s_.size() ? s_[i] : '\0'; }
  char cur() const { return at(pos_); }
  bool more() const { return pos_ < s_.size(); }
  // The one place that moves pos_, so line_ and line_start_ stay in step with it. It stops at the
  // end of the text even when n is larger.
  void advance(size_t n = 1) {
    for (size_t i = 0; i < n && more(); ++i, ++pos_) {
      if (s_[pos_] == '\n') {
        ++line_;
        line_start_ = pos_ + 1;
      }
    }
  }
  int column() const { return static_cast<int>(pos_ - line_start_) + 1; }
  // To be called once the token's bytes are consumed, since pos_ becomes its end. Line and column
  // are passed in because advance() has moved past them by then.
  Token make(Tok kind, std::string text, int line, int col) {
    // After the word help, # and ## are topics, not operators waiting for a unit.
    bool after_help = after_help_;
    after_help_ = kind == Tok::kIdent && text == "help";
    // Cleared for every token, so only the one directly after # or ## is read as a unit.
    unit_for_ = nullptr;
    if (kind == Tok::kOp && !after_help) {
      const Operator* row = operator_written(text, false);
      if (row && row->shape == Shape::kInfixUnit) unit_for_ = row->text;
    }
    return Token{kind, std::move(text), line, col, static_cast<uint32_t>(start_),
                 static_cast<uint32_t>(pos_)};
  }

  void skip_blanks_and_comments() {
    for (;;) {
      while (more() && (is_blank(cur()) || (cur() == '\n' && depth_ > 0))) advance();
      // The comment's line end is left in place: outside brackets it still has to end the
      // statement, inside them the next round skips it.
      if (cur() == '-' && at(pos_ + 1) == '-') {
        while (more() && cur() != '\n') advance();
        continue;
      }
      return;
    }
  }

  Token number(int line, int col) {
    size_t start = pos_;
    while (is_digit(cur())) advance();
    // The point belongs to the number only when a digit follows, so 1..3 gives 1, .. and 3.
    if (cur() == '.' && is_digit(at(pos_ + 1))) {
      advance();
      while (is_digit(cur())) advance();
    }
    char e = cur();
    if (e == 'e' || e == 'E' || e == 'd' || e == 'D') {
      size_t digits = pos_ + 1;
      if (at(digits) == '+' || at(digits) == '-') ++digits;
      // Without a digit the letter is not an exponent and stays unread: 2e5 is one number, 2ex is
      // 2 and then the name ex.
      if (is_digit(at(digits))) {
        advance(digits - pos_);
        while (is_digit(cur())) advance();
      }
    }
    std::string text(s_.substr(start, pos_ - start));
    // Looks past the blanks without consuming them; they are taken only if a unit follows. Both
    // 2.5{KG} and 2.5   {KG} become the text "2.5 {KG}".
    size_t after = pos_;
    while (at(after) == ' ' || at(after) == '\t') ++after;
    if (at(after) == '{') {
      advance(after - pos_);
      std::string unit;
      if (!braced(unit)) return make(Tok::kError, "unterminated unit, expected '}'", line, col);
      text += " {" + unit + "}";
    }
    return make(Tok::kNumber, std::move(text), line, col);
  }

  // At '{': reads up to the closing '}' on the same line into unit.
  bool braced(std::string& unit) {
    size_t close = pos_ + 1;
    while (close < s_.size() && s_[close] != '}' && s_[close] != '\n') ++close;
    // False leaves pos_ at the '{' and unit untouched.
    if (at(close) != '}') return false;
    unit.assign(s_.substr(pos_ + 1, close - pos_ - 1));
    advance(close + 1 - pos_);
    return true;
  }

  Token string(int line, int col) {
    char quote = cur();
    advance();
    std::string text;
    for (;;) {
      if (!more() || cur() == '\n') return make(Tok::kError, "unterminated string", line, col);
      char c = cur();
      if (c == '\0') {
        // Reported at the byte itself, unlike an unterminated string, which is reported at its
        // opening quote.
        return make(Tok::kError, "unexpected character '\\x00' in a string", line_, column());
      }
      advance();
      if (c == quote) {
        // A quote followed by another stands for one: in 'it''s' the second is skipped and the
        // first appended, giving it's. A single one ends the string.
        if (cur() != quote) break;
        advance();
      }
      text += c;
    }
    return make(Tok::kString, std::move(text), line, col);
  }

  // A point joins the name only before a letter, digit, _ or &, so FEED.T is one name while A..B
  // is A, .. and B.
  Token identifier(int line, int col) {
    size_t start = pos_;
    for (;;) {
      char c = cur();
      if (is_alpha(c) || is_digit(c)) {
        advance();
      } else if (c == '.' && (is_alpha(at(pos_ + 1)) || is_digit(at(pos_ + 1)) ||
                              at(pos_ + 1) == '&')) {
        advance();
      } else if (c == '&') {
        advance();
        if (cur() == '<') {
          while (more() && cur() != '>' && !ends_unit(cur())) advance();
          if (cur() == '>') advance();
        } else {
          while (is_upper_run(cur())) advance();
        }
      } else {
        break;
      }
    }
    // An index written straight after a name, as in TRAY.T[3] or TRAY.T[1..5], belongs to it.
    if (cur() == '[') {
      size_t close = pos_ + 1;
      while (is_digit(at(close)) || at(close) == '.') ++close;
      // Only digits and points between the brackets are taken. For X[N] or X[] nothing is
      // consumed, and [ comes next as an operator that raises the depth.
      if (close > pos_ + 1 && at(close) == ']') advance(close + 1 - pos_);
    }
    return make(Tok::kIdent, std::string(s_.substr(start, pos_ - start)), line, col);
  }

  Token unit_after_hash(int line, int col) {
    char c = cur();
    if (c == '\'' || c == '"' || c == '(') {
      // A quoted or bracketed operand is read as ordinary tokens. The flag has to be cleared
      // first, or next() would come straight back here.
      unit_for_ = nullptr;
      return next();
    }
    if (c == '{') {
      std::string unit;
      if (!braced(unit)) return make(Tok::kError, "unterminated unit, expected '}'", line, col);
      return make(Tok::kUnit, std::move(unit), line, col);
    }
    // A bare unit runs on through signs such as / and ^, so KG/S is one token; a comment's -- ends
    // it.
    size_t start = pos_;
    while (!ends_unit(cur()) && !(cur() == '-' && at(pos_ + 1) == '-')) advance();
    if (pos_ == start) {
      std::string op = unit_for_;
      unit_for_ = nullptr;
      if (c == '\n' || c == ';' || !more()) return make(Tok::kError, cat("expected a unit after '", op, "'"), line, col);
      return make(Tok::kError, cat("expected a unit after '", op, "', found '",
                                   printable(std::string_view(&c, 1)), "'"),
                  line, col);
    }
    return make(Tok::kUnit, std::string(s_.substr(start, pos_ - start)), line, col);
  }

  std::string_view s_;
  size_t pos_ = 0, line_start_ = 0;
  int line_ = 1;
  size_t start_ = 0;  // where the token being read begins
  bool after_help_ = false;
  int depth_ = 0;     // open ( and [: line ends inside them do not end a statement
  // The operator just read when it takes a unit on its right (# and ##), whose text a bare
  // unit then is.
  const char* unit_for_ = nullptr;
};

TokenStream::TokenStream(std::string_view text) : lexer_(std::make_unique<Lexer>(text)) {}
// Defined here, where Lexer is a complete type, as the unique_ptr needs to delete it.
TokenStream::~TokenStream() = default;

const Token& TokenStream::at(size_t index) {
  while (first_index_ + tokens_.size() <= index &&
         (tokens_.empty() || (tokens_.back().kind != Tok::kEnd && tokens_.back().kind != Tok::kError))) {
    tokens_.push_back(lexer_->next());
    // At 131072 tokens the older 65536 go and first_index_ rises by as much, so the parser's
    // indexes keep their meaning.
    if (tokens_.size() == 2 * kKeptTokens) {
      tokens_.erase(tokens_.begin(), tokens_.begin() + kKeptTokens);
      tokens_.shrink_to_fit();
      first_index_ += kKeptTokens;
    }
  }
  if (index < first_index_) return tokens_.front();
  index -= first_index_;
  // Past the end the last token is the kEnd or kError that stopped the loop, so the window is
  // never empty here.
  return index < tokens_.size() ? tokens_[index] : tokens_.back();
}

std::string error_line(ErrorKind kind, const std::string& source, int line, int column,
                       const std::string& reason) {
  // As C strings, as the reports have always been written.
  return cat(std::string_view(source.c_str()), ":", std::to_string(line), ":", std::to_string(column),
             kind == ErrorKind::kSyntax ? ": syntax error: " : ": error: ",
             std::string_view(reason.c_str()), "\n");
}

std::string printable(std::string_view bytes, size_t max_bytes) {
  std::string out;
  size_t n = 0;
  // Unsigned, so that byte 0xff prints as \xff and not as a sign-extended int.
  for (unsigned char c : bytes) {
    // Counts input bytes, not characters written: with the default of 24, exactly 24 bytes show
    // whole and a 25th becomes "...".
    if (n++ == max_bytes) {
      out += "...";
      break;
    }
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

std::string describe(const Token& token) {
  switch (token.kind) {
    case Tok::kEnd: return "end of input";
    case Tok::kNewline: return token.text == ";" ? "';'" : "end of line";
    case Tok::kString: return cat("string '", printable(token.text), "'");
    default: return cat("'", printable(token.text), "'");
  }
}

}  // namespace zinsh
