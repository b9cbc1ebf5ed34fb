// A host that only says which two libraries it runs on: built once as usual and once with a
// services library of another version ahead of the real one.
#include <zinvalue/version.h>

#include <cstdio>

int main() {
  std::printf("libzinvalue %s, libzinservices %s\n", zinvalue_version(), zinservices_version());
  return 0;
}
