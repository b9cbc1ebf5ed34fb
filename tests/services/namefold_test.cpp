#include <zinvalue/services/namefold.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> drain(nf_iter* iter) {
  std::vector<std::string> out;
  while (const char* path = nf_next(iter)) out.push_back(path);
  EXPECT_EQ(nf_next(iter), nullptr);  // stays exhausted
  nf_destroy(iter);
  return out;
}

// The name is handed over in a heap copy that is wiped and freed straight after the call.
nf_iter* call_with_copy(nf_iter* (*make)(const char*), const std::string& name) {
  char* copy = strdup(name.c_str());
  nf_iter* iter = make(copy);
  std::memset(copy, '#', name.size());
  std::free(copy);
  return iter;
}

// A temporary directory holding files whose names differ only in case.
class NameFold : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/namefold_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* file : {"FEED.TXT", "Feed.txt", "feed.txt", "FEED.TXT.BAK", "other"}) make(file);
    ASSERT_EQ(mkdir((dir_ + "/SUB").c_str(), 0700), 0);
  }
  void TearDown() override {
    for (const std::string& file : made_) std::remove(file.c_str());
    rmdir((dir_ + "/SUB").c_str());
    rmdir(dir_.c_str());
  }
  void make(const std::string& name) {
    std::string path = dir_ + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    made_.push_back(path);
  }
  std::string dir_;
  std::vector<std::string> made_;
};

TEST_F(NameFold, ExistingGivesTheExactNameFirstThenTheOthersInByteOrder) {
  const std::string d = dir_ + "/";
  struct Case {
    const char* last;
    std::vector<std::string> entries;
  } cases[] = {
      {"FEED.TXT", {"FEED.TXT", "Feed.txt", "feed.txt"}},
      {"feed.txt", {"feed.txt", "FEED.TXT", "Feed.txt"}},
      {"fEeD.tXt", {"FEED.TXT", "Feed.txt", "feed.txt"}},  // no exact one
      {"OTHER", {"other"}},
      {"sub", {"SUB"}},                                    // every kind of entry
      {"FEED", {}},                                        // a prefix is no match
      {"MISSING", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    std::vector<std::string> expected;
    for (const std::string& entry : c.entries) expected.push_back(d + entry);
    EXPECT_EQ(drain(call_with_copy(nf_existing, d + c.last)), expected);
  }
}

TEST_F(NameFold, ExistingFoldsOnlyTheLastComponent) {
  std::string upper_dir = dir_;
  for (char& ch : upper_dir) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(drain(nf_existing((upper_dir + "/FEED.TXT").c_str())), std::vector<std::string>{});
  EXPECT_EQ(drain(nf_existing((dir_ + "/missing_dir/FEED.TXT").c_str())), std::vector<std::string>{});
}

TEST_F(NameFold, ExistingWithoutDirectoryLooksInTheWorkingDirectory) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  std::vector<std::string> found = drain(nf_existing("OTHER"));
  std::vector<std::string> none = drain(nf_existing(""));
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(found, std::vector<std::string>{"other"});
  EXPECT_EQ(none, std::vector<std::string>{});
}

TEST_F(NameFold, NoCandidateSaysWhyInErrno) {
  struct Case {
    const char* label;
    std::string name;
    int error;
  } cases[] = {
      {"no such name", dir_ + "/MISSING", ENOENT},
      {"no such folder", dir_ + "/missing_dir/X", ENOENT},
      {"a file as the folder", dir_ + "/other/X", ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    errno = 0;
    nf_iter* iter = nf_existing(c.name.c_str());
    EXPECT_EQ(errno, c.error);
    errno = 0;  // a caller may have done other things since
    EXPECT_EQ(nf_next(iter), nullptr);
    EXPECT_EQ(errno, c.error);
    nf_destroy(iter);
  }
  // Candidates that run out leave errno to the caller's last attempt.
  nf_iter* iter = nf_existing((dir_ + "/OTHER").c_str());
  ASSERT_NE(nf_next(iter), nullptr);
  errno = EACCES;
  EXPECT_EQ(nf_next(iter), nullptr);
  EXPECT_EQ(errno, EACCES);
  nf_destroy(iter);
}

// A file of the name in any case is the one written, the same that nf_existing gives
// first; a new name is made only when there is none.
TEST_F(NameFold, NewFileTakesTheFileThatExistingGivesFirst) {
  const std::string d = dir_ + "/";
  struct Case {
    const char* last;
    std::vector<std::string> paths;
  } cases[] = {
      {"FEED.TXT", {"FEED.TXT"}},
      {"feed.txt", {"feed.txt"}},
      {"fEeD.tXt", {"FEED.TXT"}},  // no exact one: the first in byte order
      {"OTHER", {"other"}},
      {"NEW.TXT", {"new.txt", "NEW.TXT"}},
      {"SUB", {"sub", "SUB"}},  // a directory is no file to write
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    std::vector<std::string> expected;
    for (const std::string& path : c.paths) expected.push_back(d + path);
    EXPECT_EQ(drain(call_with_copy(nf_newfile, d + c.last)), expected);
  }
}

TEST(NameFoldNewFile, LowerCaseFirstThenAsGiven) {
  struct Case {
    const char* name;
    std::vector<std::string> paths;
  } cases[] = {
      {"FEED.TXT", {"feed.txt", "FEED.TXT"}},
      {"OUT/DIR/Res_1.CSV", {"OUT/DIR/res_1.csv", "OUT/DIR/Res_1.CSV"}},
      {"already.low", {"already.low"}},
      {"/abs/X", {"/abs/x", "/abs/X"}},
      {"dir/", {"dir/"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drain(call_with_copy(nf_newfile, c.name)), c.paths);
  }
}

TEST(NameFoldNull, NullNameAndIteratorAreQuiet) {
  EXPECT_EQ(nf_existing(nullptr), nullptr);
  EXPECT_EQ(nf_newfile(nullptr), nullptr);
  EXPECT_EQ(nf_next(nullptr), nullptr);
  nf_destroy(nullptr);
}

TEST(NameFoldNull, AnIteratorDestroyedEarlyReleasesItsPaths) {
  nf_iter* iter = nf_newfile("ABC");
  EXPECT_STREQ(nf_next(iter), "abc");
  nf_destroy(iter);  // one path left unread: valgrind sees it freed
}

}  // namespace
