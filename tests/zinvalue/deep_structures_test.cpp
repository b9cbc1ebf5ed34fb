// Lists and tees nested a million deep: validated, copied, compared, printed and released
// without overflowing the machine stack, and with the answers a shallow nesting gives.
#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/capture.h"
#include "support/values.h"

namespace {

using zvtest::Val;

constexpr int kDeep = 1000000;

// [[[ ... [innermost] ... ]]], depth lists around one integer.
void nest(Value* v, int depth, int innermost) {
  value_assign_int(v, innermost);
  for (int i = 0; i < depth; ++i) {
    auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
    *item = *v;
    chain list = ch_create();
    ch_addtoend(list, item);
    value_init(v);
    value_assign_list(v, list);
  }
}

Value* innermost_of(Value* v) {
  while (v->type == VALUE_LIST) {
    ch_top(v->list);
    v = static_cast<Value*>(ch_get(v->list));
  }
  return v;
}

std::string nested_text(int depth, const std::string& innermost) {
  std::string text;
  text.reserve(static_cast<size_t>(depth) * 4 + innermost.size());
  for (int i = 0; i < depth; ++i) text += "[ ";
  text += innermost;
  for (int i = 0; i < depth; ++i) text += " ]";
  return text;
}

std::string memory_text(zinpipe pipe) { return std::string(zinpipe_memory_text(pipe), zinpipe_memory_size(pipe)); }

TEST(DeepLists, AMillionDeepListIsValidatedCopiedComparedPrintedAndReleased) {
  zvtest::StderrCapture err;
  zvtest::HistoryCapture history;
  Val deep;
  nest(deep.get(), kDeep, 7);
  EXPECT_EQ(value_okay(deep.get()), 1);

  Val copy;
  value_copy(deep.get(), copy.get());
  ASSERT_EQ(copy->type, VALUE_LIST);
  EXPECT_NE(copy->list, deep->list);
  EXPECT_EQ(value_okay(copy.get()), 1);
  Value* copied_innermost = innermost_of(copy.get());
  EXPECT_NE(copied_innermost, innermost_of(deep.get()));
  EXPECT_EQ(copied_innermost->number.ival, 7);

  struct Case {
    const char* label;
    int innermost;
    int equal;
  } cases[] = {{"same innermost", 7, 1}, {"other innermost", 8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    value_assign_int(copied_innermost, c.innermost);
    Val result;
    value_equal(deep.get(), copy.get(), result.get(), nullptr);
    ASSERT_EQ(result->type, VALUE_LOGICAL);
    EXPECT_EQ(result->logical, c.equal);
  }

  zinpipe out = zinpipe_create_memory();
  value_print(out, deep.get());
  EXPECT_TRUE(memory_text(out) == nested_text(kDeep, "7")) << "the printed form differs";
  zindestroy(out);

  value_destroy(deep.get());
  value_destroy(copy.get());
  EXPECT_EQ(deep->type, VALUE_UNDEFINED);
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(history.text(), "");
}

// A list deep enough to need the walk's own stack on the heap, and one of two lists of
// unequal length at the bottom: the shallow answers.
TEST(DeepLists, NestingAnswersAsAtOneLevel) {
  struct Case {
    const char* label;
    int depth;
  } cases[] = {{"one level", 1}, {"inside the walk's own frames", 10}, {"beyond them", 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val left, right;
    nest(left.get(), c.depth, 1);
    nest(right.get(), c.depth, 1);
    Value* bottom = innermost_of(right.get());
    Val two;
    zvtest::make_list(two.get(), {[](Value* v) { value_assign_int(v, 1); }, [](Value* v) { value_assign_int(v, 2); }});
    value_copy(two.get(), bottom);  // right's innermost becomes [ 1 , 2 ]
    EXPECT_EQ(zvtest::printed(right.get()), nested_text(c.depth, "[ 1 , 2 ]"));
    Val result;
    value_equal(left.get(), right.get(), result.get(), nullptr);
    ASSERT_EQ(result->type, VALUE_LOGICAL);
    EXPECT_EQ(result->logical, 0);
    Val copy;
    value_copy(right.get(), copy.get());
    value_equal(copy.get(), right.get(), result.get(), nullptr);
    EXPECT_EQ(result->logical, 1);
    EXPECT_EQ(zvtest::printed(copy.get()), zvtest::printed(right.get()));
  }
}

// An invalid item at the bottom is found through every level, and each release reports it
// as a shallow one would.
TEST(DeepLists, AnInvalidItemAtTheBottomIsFound) {
  Val deep;
  nest(deep.get(), 100000, 1);
  Value* bottom = innermost_of(deep.get());
  bottom->type = VALUE_LOGICAL;
  bottom->logical = 2;
  EXPECT_EQ(value_okay(deep.get()), 0);
  bottom->logical = 1;
  EXPECT_EQ(value_okay(deep.get()), 1);
  value_destroy(deep.get());
}

// Lines of stderr that are exactly the assertion line of message, and lines that are not.
struct LineCount {
  size_t matching = 0;
  size_t other = 0;
};
LineCount count_lines(const std::string& text, const std::string& message) {
  const std::string head = "Assertion '" + message + "' failed in zinvalue/zinvalue:";
  LineCount count;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const bool numbered = line.size() > head.size() && line.compare(0, head.size(), head) == 0 &&
                          line.find_first_not_of("0123456789", head.size()) == std::string::npos;
    ++(numbered ? count.matching : count.other);
    start = end + 1;
  }
  return count;
}

// A list 100 000 deep whose innermost item is invalid fails the test at every level: printing,
// copying and releasing it report every level once, as they report a shallow one, and
// neither recurse nor test each level's items over again.
TEST(DeepLists, AnInvalidListAtDepthIsReportedAtEveryLevel) {
  constexpr int kLevels = 100000;
  Val deep;
  nest(deep.get(), kLevels, 0);
  Value* bottom = innermost_of(deep.get());
  bottom->type = VALUE_LOGICAL;
  bottom->logical = 2;
  {
    SCOPED_TRACE("print");
    zvtest::StderrCapture err;
    zinpipe out = zinpipe_create_memory();
    value_print(out, deep.get());
    EXPECT_TRUE(memory_text(out) == nested_text(kLevels, "TRUE")) << "the printed form differs";
    zindestroy(out);
    const LineCount lines = count_lines(err.text(), "!!! value_print: bad value type");
    EXPECT_EQ(lines.matching, static_cast<size_t>(kLevels) + 1);
    EXPECT_EQ(lines.other, 0u);
  }
  Val copy;
  {
    SCOPED_TRACE("copy");
    zvtest::StderrCapture err;
    value_copy(deep.get(), copy.get());
    ASSERT_EQ(copy->type, VALUE_LIST);
    EXPECT_EQ(innermost_of(copy.get())->logical, 2);  // copied as it stands
    const LineCount lines = count_lines(err.text(), "!!! value_copy: src is bad value");
    EXPECT_EQ(lines.matching, static_cast<size_t>(kLevels) + 1);
    EXPECT_EQ(lines.other, 0u);
  }
  for (Value* v : {deep.get(), copy.get()}) {
    SCOPED_TRACE("release");
    zvtest::StderrCapture err;
    value_destroy(v);
    EXPECT_EQ(v->type, VALUE_UNDEFINED);
    const LineCount lines = count_lines(err.text(), "!!! value_destroy: bad value type");
    EXPECT_EQ(lines.matching, static_cast<size_t>(kLevels) + 1);
    EXPECT_EQ(lines.other, 0u);
  }
}

TEST(DeepTees, AMillionDeepTeeIsPrintedThroughAndReleased) {
  zvtest::HistoryCapture history;
  zinpipe memory = zinpipe_create_memory();
  zinpipe view = clonePipe(memory);
  Val tee;
  value_assign_pipe(tee.get(), memory);
  for (int i = 0; i < kDeep; ++i) {
    chain items = ch_create();
    auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
    *item = *tee.get();
    value_init(tee.get());
    ch_addtoend(items, item);
    value_assign_list(tee.get(), items);
    value_opentee(tee.get());
    ASSERT_EQ(tee->type, VALUE_PIPE);
  }
  Val text;
  value_assign_string(text.get(), strdup("through a million tees"));
  value_print(tee->pipe, text.get());
  EXPECT_EQ(memory_text(view), "through a million tees");
  EXPECT_EQ(zinpipe_flush(tee->pipe), 0);
  value_destroy(tee.get());
  EXPECT_EQ(memory_text(view), "through a million tees");
  zindestroy(view);
  EXPECT_EQ(history.text(), "");
}

// T = opentee(T, T) forty times, as a script would write it: ten doublings, then refusals.
TEST(DeepTees, OpenteeOfItselfEndsInRefusals) {
  zvtest::HistoryCapture history;
  zinpipe memory = zinpipe_create_memory();
  zinpipe view = clonePipe(memory);
  Val t;
  value_assign_pipe(t.get(), memory);
  int made = 0;
  for (int i = 0; i < 40; ++i) {
    Val a, b;
    value_copy(t.get(), a.get());
    value_copy(t.get(), b.get());
    chain items = ch_create();
    for (Value* v : {a.get(), b.get()}) {
      auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
      *item = *v;
      value_init(v);
      ch_addtoend(items, item);
    }
    value_assign_list(t.get(), items);
    value_opentee(t.get());
    if (t->type == VALUE_PIPE) ++made;
  }
  EXPECT_EQ(made, 10);
  EXPECT_EQ(t->type, VALUE_UNDEFINED);
  EXPECT_EQ(history.text(), "!! tee refused: it would reach 2048 pipes, more than 1024\n");
  zindestroy(view);
}

}  // namespace
