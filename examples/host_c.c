/* A host written in C11: the library's records and functions are plain C, only the
 * evaluation context is C++, so a C host passes a null context and resolves its names
 * through parameters instead. Exits 1 when the library answers other than it should. */
#define _POSIX_C_SOURCE 200809L /* strdup: texts a value takes over come from the C heap */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zinvalue/zinvalue.h>

static int failures = 0;

/* Prints the value after the label and checks its printed form against the expected one. */
static void show(zinpipe out, const char* label, Value* v, const char* expected) {
  zinpipe memory = zinpipe_create_memory();
  value_print(memory, v);
  zinprintf(out, "%s%s\n", label, zinpipe_memory_text(memory));
  if (strcmp(zinpipe_memory_text(memory), expected) != 0) {
    fprintf(stderr, "host_c: %s gave '%s', expected '%s'\n", label, zinpipe_memory_text(memory), expected);
    ++failures;
  }
  zindestroy(memory);
}

static const char* kind(int ptype) {
  switch (ptype) { /* the ptype codes are integer constants in C too */
    case PTYPE_MASS: return "a mass";
    case PTYPE_MASS_FLOW: return "a mass flow";
    case PTYPE_UNTYPED: return "untyped";
    default: return "something else";
  }
}

int main(void) {
  if (zinvalue_version_number() != ZINVALUE_VERSION_NUMBER) return 1;
  zinpipe out = zinpipe_create_stream(stdout, "stdout");
  Value text, mass, unit, r;
  value_init(&text);
  value_init(&mass);
  value_init(&unit);
  value_init(&r);

  value_assign_string(&text, strdup("2.5 {KG}")); /* heap text: the value frees it */
  value_coerce(&text, &mass, VALUE_NUMBER, NULL);
  zinprintf(out, "'2.5 {KG}' is %s of %g kg\n", kind(mass.number.ptype), mass.number.rval);
  value_assign_string(&unit, strdup("LB"));
  value_change_uom(&mass, &unit, &r, NULL);
  show(out, "in pounds: ", &r, "5.51156 {LB}");

  /* A name the host knows, kept as a global parameter: the library reads it back. */
  value_assign_string(&text, strdup("3 {KG/S}"));
  param_set("FEED", &text, NULL, NULL);
  param_read("FEED", &text, NULL, NULL);
  value_coerce(&text, &r, VALUE_NUMBER, NULL);
  zinprintf(out, "FEED is %s\n", kind(r.number.ptype));
  value_assign_string(&text, strdup("1 {H}"));
  value_mult(&r, &text, &unit, NULL);
  show(out, "FEED * 1 h: ", &unit, "10800 {KG}");
  param_undef("FEED", NULL);

  /* A script message is caught by lending the history pipe a memory pipe. */
  zinpipe saved = zinHisDev, caught = zinpipe_create_memory();
  zinHisDev = caught;
  value_assign_string(&unit, strdup("FURLONG"));
  value_change_uom(&mass, &unit, &r, NULL);
  zinHisDev = saved;
  zinprintf(out, "caught: %s", zinpipe_memory_text(caught));
  if (strstr(zinpipe_memory_text(caught), "!! unknown UOM FURLONG") == NULL) ++failures;
  zindestroy(caught);

  value_destroy(&text);
  value_destroy(&mass);
  value_destroy(&unit);
  value_destroy(&r);
  zindestroy(out);
  return failures == 0 ? 0 : 1;
}
