// Splits script text into tokens. The text may hold any bytes: a byte the language has no
// use for is a syntax error at its line and column, never undefined behaviour.
#ifndef ZINSH_LEXER_H
#define ZINSH_LEXER_H

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zinsh {

enum class Tok {
  kEnd,      // end of the text
  kNewline,  // a line end or ';' outside brackets: ends a statement
  kNumber,   // number literal, with its unit in braces when it has one: "2.5 {KG}"
  kString,   // 'text' or "text", quotes removed (a doubled quote stands for one)
  kIdent,    // names, keywords included; may hold '.', &NAME, &<name> and [index]
  kUnit,     // a bare unit after # or ##, or the text of {UNIT} there
  kOp,       // operators and punctuation
  kError,    // a lexical error; text is the message
};

struct Token {
  Tok kind;
  std::string text;
  int line, column;
  uint32_t begin = 0, end = 0;  // byte offsets in the text, end excluded
};

class Lexer;

// The text's tokens, read as the parser asks for them, so a syntax error early in a long
// text costs no reading of the rest. They end with kEnd, or with kError at the first bad
// byte; asking past that gives it again. The text must outlive the stream.
//
// A token stays where it is while the next kKeptTokens are read; older ones are released,
// so a 10 MB line does not hold its millions of tokens at once. Asking for a released one
// gives the oldest still kept. A parser that needs a token after reading what follows it
// (the line of an opening bracket) copies it first.
class TokenStream {
 public:
  static constexpr size_t kKeptTokens = 65536;

  explicit TokenStream(std::string_view text);
  ~TokenStream();
  TokenStream(const TokenStream&) = delete;
  TokenStream& operator=(const TokenStream&) = delete;
  const Token& at(size_t index);

 private:
  std::unique_ptr<Lexer> lexer_;
  std::deque<Token> tokens_;
  size_t first_index_ = 0;  // index of tokens_.front()
};

// A token as a syntax error names it: "'then'", "end of line", "end of input".
std::string describe(const Token& token);

// Joins message parts. Messages are built with this rather than with + on string literals
// and temporaries, which g++ 12 at -O3 mistakes for overlapping copies.
template <typename... Parts>
std::string cat(const Parts&... parts) {
  std::string out;
  ((out += parts), ...);
  return out;
}

// The one form of a report on a script, whether the parser or the run found it:
// "FILE:LINE:COLUMN: error: REASON" and its line end, "syntax error" for the parser's.
enum class ErrorKind { kSyntax, kRuntime };
std::string error_line(ErrorKind kind, const std::string& source, int line, int column,
                       const std::string& reason);

// Bytes as a message shows them: printable ASCII as it stands, others as \xNN, cut after
// max_bytes with "...".
std::string printable(std::string_view bytes, size_t max_bytes = 24);

}  // namespace zinsh

#endif
