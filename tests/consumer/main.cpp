// Exits 0 only when the installed libraries behave: values are built, copied, printed
// into a memory pipe and read back.
#include <cstdio>
#include <cstring>
#include <string>

#include <zinvalue/services/zinpipe.h>
#include <zinvalue/zinvalue.h>

int main() {
  if (zinvalue_version_number() != ZINVALUE_VERSION_NUMBER ||
      std::strcmp(zinvalue_version(), ZINVALUE_VERSION) != 0) {
    std::fprintf(stderr, "consumer: library %s, headers %s\n", zinvalue_version(), ZINVALUE_VERSION);
    return 1;
  }
  Value a, b;
  value_init(&a);
  value_init(&b);
  value_assign_string(&a, strdup("hello"));
  value_copy(&a, &b);
  value_destroy(&a);

  zinpipe memory = zinpipe_create_memory();
  value_print(memory, &b);
  std::string printed = zinpipe_memory_text(memory);
  zindestroy(memory);
  value_destroy(&b);

  if (printed != "hello") {
    std::fprintf(stderr, "consumer: printed \"%s\", expected \"hello\"\n", printed.c_str());
    return 1;
  }
  std::puts("consumer: ok");
  return 0;
}
