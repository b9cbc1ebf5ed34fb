// A first host: builds a few values, prints them, copies a list and shows that the copy
// stands on its own once the original is gone.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zinvalue/zinvalue.h>

namespace {

void show(zinpipe out, const char* label, Value* v) {
  zinprintf(out, "%-22s", label);
  value_print(out, v);
  zinwrite(out, "\n", 1);
}

Value* heap_value() {
  Value* v = static_cast<Value*>(std::malloc(sizeof(Value)));
  value_init(v);
  return v;
}

}  // namespace

int main() {
  zinpipe out = zinpipe_create_stream(stdout, "stdout");

  Value count, mass, name, flag, span;
  for (Value* v : {&count, &mass, &name, &flag, &span}) value_init(v);
  value_assign_int(&count, 42);
  value_assign_string(&name, strdup("FEED"));
  value_assign_logical(&flag, 1);
  value_assign_range(&span, 1, 10);

  // A number with a unit is read from text: the magnitude is held in SI, shown in its unit.
  Value text;
  value_init(&text);
  value_assign_string(&text, strdup("2.5 {LB}"));
  value_coerce(&text, &mass, VALUE_NUMBER, nullptr);
  value_destroy(&text);

  show(out, "integer:", &count);
  show(out, "mass (shown in LB):", &mass);
  zinprintf(out, "%-22s%.9g kg\n", "mass held in SI:", mass.number.rval);
  show(out, "string:", &name);
  show(out, "logical:", &flag);
  show(out, "range:", &span);

  chain items = ch_create();
  for (Value* item : {&count, &mass, &name}) {
    Value* copy = heap_value();
    value_copy(item, copy);
    ch_addtoend(items, copy);
  }
  Value list, copy;
  value_init(&list);
  value_init(&copy);
  value_assign_list(&list, items);
  value_copy(&list, &copy);
  value_destroy(&list);  // the copy owns its own items
  show(out, "copied list:", &copy);

  Value type;
  value_init(&type);
  value_copy(&mass, &type);
  value_typeof(&type, nullptr);
  show(out, "typeof mass:", &type);

  for (Value* v : {&count, &mass, &name, &flag, &span, &copy, &type}) value_destroy(v);
  zindestroy(out);
  return 0;
}
