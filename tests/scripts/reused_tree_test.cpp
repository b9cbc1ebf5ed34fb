// A parsed text keeps, in its nodes, where each name was found. Run again by another
// interpreter (the benchmarks run one tree many times), every node must find that
// interpreter's parameters, never the first one's, even while the first one still lives and
// its scopes went through the same changes.
#include <string>

#include <gtest/gtest.h>
#include <zinvalue/zinvalue.h>

#include "interp.h"
#include "model.h"
#include "parser.h"

namespace {

struct Case {
  const char* label;
  const char* text;
  const char* printed;
};

// Locals at the top level, in a loop and in a call, and a global grown in place.
const Case kCases[] = {
    {"a local of the text", "local X = 0\nfor I in 1 .. 3 do X = X + I end\nprint X\n", "6\n"},
    {"a local of a loop's round",
     "for I in 1 .. 2 do\n  local Y = I * 10\n  Y = Y + 1\n  print Y\nend\n", "11\n21\n"},
    {"a local of a call",
     "function F(N)\n  local T = N\n  T = T * 2\n  return T\nend\nprint F(4), F(5)\n", "8 10\n"},
    {"units and texts", "local P = 2 ## 'BARG'\nlocal S = 'ab'\nS = S // 'c'\nprint P # BAR, S\n",
     "3.01325 {BAR} abc\n"},
};

std::string run(zinsh::Interpreter& interp, const zinsh::ParseResult& parsed, zinpipe out) {
  interp.run(parsed, "t");
  std::string text = zinpipe_memory_text(out);
  zinpipe_memory_clear(out);
  return text;
}

TEST(ReusedTree, EachInterpreterReadsItsOwnParameters) {
  zinsh::Model model;
  std::string error;
  ASSERT_TRUE(model.load(zinsh::kBuiltinModel, zinsh::kBuiltinModelName, error)) << error;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    zinsh::ParseResult parsed = zinsh::parse(c.text);
    ASSERT_TRUE(parsed.ok) << parsed.message;
    zinpipe out = zinpipe_create_memory();
    {
      zinsh::Interpreter first(model, out);
      EXPECT_EQ(run(first, parsed, out), c.printed);
      {
        zinsh::Interpreter second(model, out);
        EXPECT_EQ(run(second, parsed, out), c.printed);
      }
      // And after the second one is gone, the first one again.
      EXPECT_EQ(run(first, parsed, out), c.printed);
    }
    zindestroy(out);
  }
}

}  // namespace
