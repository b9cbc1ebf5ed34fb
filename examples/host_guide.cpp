// The host guide's program (docs/host-guide.md).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <zinvalue/zinvalue.h>

// The library's state is the whole process's: a host with threads makes every call holding
// one lock of its own.
std::mutex library;

// The smallest useful context: it knows FEED, a mass flow of 2 kg/s, and nothing else.
struct Plant final : EvalContext {
  void resolve_identifier(const char* name, Value* result) override {
    if (std::strcmp(name, "FEED") == 0) value_assign_double(result, 2.0, PTYPE_MASS_FLOW, 1);
  }
};

int main() {
  if (zinvalue_version_number() != ZINVALUE_VERSION_NUMBER) return 1;  // wrong library loaded
  zinpipe out = zinpipe_create_stream(stdout, "stdout");  // borrows stdout, never closes it
  auto show = [out](const char* label, Value* v) {
    zinprintf(out, "%s", label);
    value_print(out, v);  // no line end of its own
    zinwrite(out, "\n", 1);
  };
  Value mass, a, b, r;
  for (Value* v : {&mass, &a, &b, &r}) value_init(v);  // every record starts cleared

  value_assign_string(&a, strdup("2.5 {KG}"));  // the value takes over the heap text
  value_coerce(&a, &mass, VALUE_NUMBER, nullptr);  // rval is 2.5 (SI); shown in KG
  int ptype, lb;
  zinuom_locate("LB", &ptype, &lb);
  zinprintf(out, "in pounds: %g\n", zinuom_si2pair(mass.number.rval, ptype, lb));
  value_assign_string(&b, strdup("LB"));
  value_change_uom(&mass, &b, &r, nullptr);  // mass # 'LB'
  show("shown in LB: ", &r);
  value_assign_string(&a, strdup("500 {G}"));
  value_add(&mass, &a, &r, nullptr);
  show("mass + 500 g: ", &r);

  Plant plant;
  value_assign_id(&a, strdup("FEED"));
  value_assign_string(&b, strdup("1 {H}"));
  value_mult(&a, &b, &r, &plant);  // FEED is resolved through the context
  show("FEED * 1 h: ", &r);
  zinpipe memory = zinpipe_create_memory();
  value_print(memory, &r);
  zinprintf(out, "in memory: %s\n", zinpipe_memory_text(memory));
  zindestroy(memory);

  chain items = ch_create();
  for (Value* v : {&mass, &r}) {
    auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));  // items live on the C heap
    value_init(item);
    value_copy(v, item);
    ch_addtoend(items, item);
  }
  value_assign_list(&a, items);  // a now owns the list and every item
  value_copy(&a, &b);            // a deep copy
  show("copied list: ", &b);

  {
    // The swap, the calls and the restore under the one lock: no other thread's messages
    // land in this pipe, and none of these in another's.
    std::lock_guard<std::mutex> hold(library);
    zinpipe saved = zinHisDev, caught = zinpipe_create_memory();
    zinHisDev = caught;  // script messages land here now
    value_assign_string(&b, strdup("FURLONG"));
    value_change_uom(&mass, &b, &r, nullptr);
    zinHisDev = saved;
    zinprintf(out, "caught: %s", zinpipe_memory_text(caught));
    zindestroy(caught);
  }

  for (Value* v : {&mass, &a, &b, &r}) value_destroy(v);
  zindestroy(out);
}
