// A list parameter grown in place by a script stays in its table entry: a host reading the
// table during the run sees what the script sees.
#include <string>

#include <gtest/gtest.h>
#include <zinvalue/zinvalue.h>

#include "interp.h"
#include "model.h"
#include "shell.h"

namespace {

std::string printed(Value* v) {
  zinpipe text = zinpipe_create_memory();
  value_print(text, v);
  std::string out = zinpipe_memory_text(text);
  zindestroy(text);
  return out;
}

std::string table_holds(const char* name) {
  Value v;
  value_init(&v);
  param_read(name, &v, nullptr, nullptr);
  std::string out = printed(&v);
  value_destroy(&v);
  return out;
}

TEST(StoredLists, TheTableHoldsWhatTheScriptGrew) {
  zinsh::Model model;
  std::string error;
  ASSERT_TRUE(model.load(zinsh::kBuiltinModel, zinsh::kBuiltinModelName, error)) << error;
  zinpipe out = zinpipe_create_memory();
  {
    zinsh::Interpreter interp(model, out);
    ASSERT_TRUE(zinsh::run_text(interp, "L = [1]\nfor I in 2 .. 4 do L = L // [I * 10] end\n", "t"));
    EXPECT_EQ(table_holds("L"), "[ 1 , 20 , 30 , 40 ]");
    // Read by position after the host looked, and after a new value replaced the list.
    ASSERT_TRUE(zinsh::run_text(interp, "print elem(L, 4)\nL = ['a']\nL = L // ['b']\nprint elem(L, 2)\n", "t"));
    EXPECT_EQ(table_holds("L"), "[ a , b ]");
    EXPECT_STREQ(zinpipe_memory_text(out), "40\nb\n");
    ASSERT_TRUE(zinsh::run_text(interp, "undef L\n", "t"));
  }
  zindestroy(out);
}

}  // namespace
