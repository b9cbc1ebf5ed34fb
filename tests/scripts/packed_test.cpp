// Packed list items come back as the records that went in, field for field, in order, and
// nested lists as lists of their own items.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zinvalue/zinvalue.h>

#include "packed.h"

namespace {

// A record's content as text that tells every field apart: the Number's fields, the text,
// the logical, a list's items.
std::string describe(const Value* v) {
  // A null gets a text of its own, so a record that unpack failed to give shows up as a mismatch
  // instead of a crash.
  if (v == nullptr) return "null";
  switch (v->type) {
    case VALUE_NUMBER: {
      const Number& n = v->number;
      return "number(" + std::to_string(n.ival) + "," + std::to_string(n.rval) + "," +
             std::to_string(n.ptype) + "," + std::to_string(n.uom) + "," +
             std::to_string(n.is_integer) + "," + std::to_string(n.is_bad) + ")";
    }
    case VALUE_LOGICAL: return "logical(" + std::to_string(v->logical) + ")";
    case VALUE_STRING: return "string(" + std::string(v->text) + ")";
    case VALUE_IDENTIFIER: return "id(" + std::string(v->text) + ")";
    case VALUE_LIST: {
      std::string out = "[";
      // Walking the list moves its own cursor, even through a const Value. Each item ends in ';',
      // which keeps an empty list, "[]", apart from a list holding one empty list, "[[];]".
      for (ch_top(v->list); !ch_end(v->list); ch_next(v->list)) {
        out += describe(static_cast<Value*>(ch_get(v->list)));
        out += ";";
      }
      return out + "]";
    }
    default: return "type " + std::to_string(v->type);
  }
}

// Makes a number by coercing text, so a unit or an overflow goes through the library's own
// reading. The result is returned by value and is the caller's to destroy.
Value number(const char* text) {
  Value s, n;
  value_init(&s);
  value_init(&n);
  value_assign_string(&s, strdup(text));
  value_coerce(&s, &n, VALUE_NUMBER, nullptr);
  value_destroy(&s);
  return n;
}

// Each record is described before it is destroyed, since the callback has to release what unpack
// hands it.
std::vector<std::string> unpacked(const zinsh::PackedItems& packed) {
  std::vector<std::string> out;
  packed.unpack([&](Value* v) {
    out.push_back(describe(v));
    if (v) value_destroy_list_item(v);
  });
  return out;
}

TEST(PackedItems, GiveBackWhatWentIn) {
  std::vector<Value> items(8);
  for (Value& v : items) value_init(&v);
  // Written as a subtraction because 2147483648 does not fit an int, so negating it would not be
  // an int expression.
  value_assign_int(&items[0], -2147483647 - 1);
  items[1] = number("2.5 {KG}");
  items[2] = number("1e999");  // bad
  value_assign_logical(&items[3], 1);
  value_assign_string(&items[4], strdup(""));
  value_assign_string(&items[5], strdup("it's a 'text'"));
  value_assign_id(&items[6], strdup("FEED.T"));
  value_assign_logical(&items[7], 0);
  // Makes sure the overflowing text really gave a bad number; otherwise that case would go
  // untested.
  ASSERT_EQ(items[2].number.is_bad, 1);

  zinsh::PackedItems inner, empty, outer;
  std::vector<std::string> expected;
  for (Value& v : items) {
    ASSERT_TRUE(outer.add(v)) << describe(&v);
    ASSERT_TRUE(inner.add(v));
    expected.push_back(describe(&v));
  }
  outer.add_list(inner);
  outer.add_list(empty);
  zinsh::PackedItems nested;
  // inner is packed a second time here, so adding it to outer must have left its items in place.
  nested.add_list(inner);
  outer.add_list(nested);
  outer.add(items[0]);  // after the lists, still in its place
  std::string inner_text = "[";
  for (const std::string& e : expected) inner_text += e + ";";
  inner_text += "]";
  expected.push_back(inner_text);
  expected.push_back("[]");
  expected.push_back("[" + inner_text + ";]");
  expected.push_back(describe(&items[0]));
  outer.shrink();

  // Lists count as one item each: 8 records, 3 lists and the repeated first record make 12.
  EXPECT_EQ(outer.size(), expected.size());
  EXPECT_EQ(unpacked(outer), expected);
  // Unpacking must leave the packed items as they were.
  EXPECT_EQ(unpacked(outer), expected) << "a second unpacking differs";
  for (Value& v : items) value_destroy(&v);
}

TEST(PackedItems, RefuseWhatTheyCannotHold) {
  Value list, undefined, text_less;
  value_init(&list);
  value_init(&undefined);
  value_init(&text_less);
  value_assign_list(&list, ch_create());
  text_less.type = VALUE_STRING;  // a string without its text
  text_less.text = nullptr;
  zinsh::PackedItems packed;
  for (const Value* v : {&list, &undefined, &text_less}) EXPECT_FALSE(packed.add(*v)) << describe(v);
  // A refused value must leave no partial record behind.
  EXPECT_EQ(packed.size(), 0u);
  EXPECT_TRUE(unpacked(packed).empty());
  value_destroy(&list);
}

}  // namespace
