// Parses a whole script (or one interactive entry) into statements before anything runs.
#ifndef ZINSH_PARSER_H
#define ZINSH_PARSER_H

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ast.h"

namespace zinsh {

// Brackets, operators and blocks nest at most this deep; deeper text is a syntax error,
// so no script can exhaust the stack of the parser or of the evaluator.
inline constexpr int kMaxNesting = 200;
// A chain of operators (1 + 1 + 1 ...) builds a tree as deep as it is long; the evaluator
// walks it recursively, so its depth is bounded too.
inline constexpr int kMaxExpressionDepth = 1000;

struct ParseResult {
  Block statements;
  bool ok = true;
  // The text ended inside a block or bracket: interactive use reads another line.
  bool incomplete = false;
  int line = 0, column = 0;
  std::string message;  // "expected 'end' to close 'if' on line 1, found end of input"
  // The text parsed: expressions point into it by offset.
  std::shared_ptr<const std::string> text;
};

// known_function answers for names that earlier texts defined as functions: a call of a
// name that is neither a built-in, nor a function of this text, nor known is an error.
ParseResult parse(std::string_view text,
                  const std::function<bool(const std::string&)>& known_function = {});

// Words of the language that are never names (the statements' and the word operators'),
// and the two logical literals.
bool is_keyword(const std::string& word);
std::span<const char* const> keywords();
inline constexpr const char* kLogicals[] = {"TRUE", "FALSE"};

}  // namespace zinsh

#endif
