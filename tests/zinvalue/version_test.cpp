#include "version_check.h"

#include <gtest/gtest.h>

#include <cstring>

#include <zinvalue/version.h>

namespace {

TEST(VersionRefusal, OnlyTheSameVersionTextRuns) {
  struct Row {
    const char* values;
    const char* services;
    const char* refusal;
  };
  const Row rows[] = {
      {"0.1.0", "0.1.0", ""},
      {"2.10.3", "2.10.3", ""},
      {"0.1.0", "0.2.0",
       "zinvalue: libzinvalue 0.1.0 cannot run with libzinservices 0.2.0: the two libraries must be of one version\n"},
      // A patch release may change the node layout too: only the whole version agrees.
      {"0.1.0", "0.1.1",
       "zinvalue: libzinvalue 0.1.0 cannot run with libzinservices 0.1.1: the two libraries must be of one version\n"},
      {"1.0.0", "0.1.0",
       "zinvalue: libzinvalue 1.0.0 cannot run with libzinservices 0.1.0: the two libraries must be of one version\n"},
      // One version the start of the other is still another version.
      {"0.1.0", "0.1.01",
       "zinvalue: libzinvalue 0.1.0 cannot run with libzinservices 0.1.01: the two libraries must be of one version\n"},
      {"0.1.0", "",
       "zinvalue: libzinvalue 0.1.0 cannot run with libzinservices : the two libraries must be of one version\n"},
      {"0.1.0", nullptr,
       "zinvalue: libzinvalue 0.1.0 cannot run with libzinservices of no version: the two libraries must be of one "
       "version\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(zv::version_refusal(row.values, row.services), row.refusal)
        << row.values << " beside " << (row.services != nullptr ? row.services : "(null)");
  }
}

// The two halves of one build report one version, the header's.
TEST(VersionRefusal, OneBuildReportsOneVersion) {
  EXPECT_STREQ(zinvalue_version(), ZINVALUE_VERSION);
  EXPECT_STREQ(zinservices_version(), ZINVALUE_VERSION);
  EXPECT_EQ(zinvalue_version_number(), ZINVALUE_VERSION_NUMBER);
  EXPECT_EQ(zv::version_refusal(zinvalue_version(), zinservices_version()), "");
}

}  // namespace
