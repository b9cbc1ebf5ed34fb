// The bound on the units of one process, in a process of its own: filling it would leave no
// room for the compounds of the other unit tests.
#include <zinvalue/services/quant.h>
#include <zinvalue/services/zinpipe.h>
#include <zinvalue/services/zinuom.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr int kLimit = 4096;

TEST(ZinuomLimit, TheProcessHoldsAtMost4096CompoundsThenRefusesClearly) {
  const char* lengths[] = {"M", "MM", "CM", "KM", "UM", "IN", "FT", "YD", "MI", "MIL", "DM"};
  const char* masses[] = {"KG", "G", "MG", "T", "LB", "KLB", "OZ", "STON", "LTON"};
  const char* times[] = {"S", "MS", "MIN", "H", "D", "WK", "YR"};
  int made = 0;
  int first_p = 0, first_u = 0;
  std::string first;
  for (int power = 1; power <= 7 && made < kLimit; ++power)
    for (const char* t : times)
      for (const char* m : masses)
        for (const char* l : lengths) {
          if (made == kLimit) break;
          std::string name = std::string(l) + "-" + m + "/" + t + std::to_string(power);
          int p = 0, u = 0;
          ASSERT_EQ(zinuom_locate(name.c_str(), &p, &u), 1) << name;
          if (made == 0) first = name, first_p = p, first_u = u;
          ++made;
        }
  ASSERT_EQ(made, kLimit);
  zinpipe capture = zinpipe_create_memory();
  zinpipe saved = zinHisDev;
  zinHisDev = capture;
  int p = -7, u = -7;
  EXPECT_EQ(zinuom_locate("KG/M2-S9", &p, &u), 0);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(u, 0);
  // A product whose SI compound has no room left is shown as a plain SI magnitude.
  Number kg{0, 2, 5, 1, 0, 0}, area{0, 4, 2, 1, 0, 0}, out;
  ASSERT_EQ(qtDiv(&kg, &area, &out), 1);
  EXPECT_EQ(out.ptype, PTYPE_SI);
  EXPECT_EQ(out.uom, 0);
  zinHisDev = saved;
  EXPECT_STREQ(zinpipe_memory_text(capture),
               "!! unit KG/M2-S9 refused: a process holds at most 4096 compound units\n"
               "!! unit KG/M2 refused: a process holds at most 4096 compound units\n");
  zindestroy(capture);
  // What the process holds stays: the first compound is found as it was, and table units too.
  EXPECT_EQ(zinuom_locate(first.c_str(), &p, &u), 1);
  EXPECT_EQ(p, first_p);
  EXPECT_EQ(u, first_u);
  EXPECT_EQ(zinuom_locate("KG/H", &p, &u), 1);
  EXPECT_STREQ(zinuom_uom_name(p, u), "KG/H");
}

}  // namespace
