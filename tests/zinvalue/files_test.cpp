/*
 * Exercises the calls that turn a value into a file pipe or a tee, describe a pipe, and close the
 * files the library opened, using real files in a temporary folder. An opener works in place: the
 * record goes in as a path, an identifier or a list with a mode word, and comes out as a pipe or,
 * on most refusals, undefined. Writes are buffered, so tests destroy the value or close all files
 * before they read a file back. Failures to open or write are expected in the history, while
 * malformed records are reported on stderr. The Files fixture also compares the number of open
 * descriptors before and after each test.
 */
#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/context_double.h"
#include "support/values.h"

namespace {

namespace fs = std::filesystem;
using zvtest::lines_are;
using zvtest::Make;
using zvtest::make_list;
using zvtest::Val;

using Opener = void (*)(Value*);

// Captures a copy of the text, since most paths here are temporaries that are gone by the time the
// Make runs.
Make str(const std::string& text) {
  return [text](Value* v) { value_assign_string(v, strdup(text.c_str())); };
}
Make id(const std::string& text) {
  return [text](Value* v) { value_assign_id(v, strdup(text.c_str())); };
}
// Builds the two-item list the openers expect: the file first, then the mode word as an
// identifier. A string in the second place is refused, as the list tests show.
Make with_mode(const Make& file, const std::string& word) {
  return [file, word](Value* v) { make_list(v, {file, id(word)}); };
}

// Counts the entries of /proc/self/fd, so it works on Linux only. The descriptor used for the
// listing is itself counted, which makes the number useful only when compared with another result
// of this function.
size_t open_descriptors() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A file that cannot be opened reads as an empty string, so an expected "" would not prove that
// the file exists.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces earlier contents. The temporary stream is closed at the end of the statement, so the
// text is on disk when the function returns.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A kind's description followed by a path, without literal + temporary (which g++ 12 at -O3
// mistakes for an overlapping copy).
std::string on(const char* kind, const std::string& path) { return std::string(kind).append(path); }

// The type is tested first because v->pipe means something only in a pipe record. Another type
// yields its number, so a failed comparison shows what the opener left behind.
std::string desc(Value* v) {
  if (v->type != VALUE_PIPE) return std::string("<type ").append(std::to_string(v->type)).append(">");
  return zindesc(v->pipe);
}

// Every test works in a fresh temporary folder and must leave no stream open.
class Files : public ::testing::Test {
 protected:
  // mkdtemp writes the generated name over the X's, so it needs a writable array and not a
  // literal. The descriptor baseline is taken here, after the capture members were constructed, so
  // whatever they hold open is already included.
  void SetUp() override {
    char pattern[] = "/tmp/zvfiles_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    descriptors_ = open_descriptors();
  }
  // Runs after the locals of the test body are gone, so values that went out of scope have
  // released their pipes before the count. Owner permissions are added back first, because a
  // folder made with mode 0555 would otherwise keep remove_all from deleting a file inside it.
  void TearDown() override {
    EXPECT_EQ(open_descriptors(), descriptors_) << "a stream was left open";
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Receives the "!!!" lines about malformed records; tests that expect none compare it with the
  // empty string.
  zvtest::StderrCapture err;
  // Receives the messages about files that could not be opened or written. Tests that loop over
  // cases clear it before a case when they compare its whole text.
  zvtest::HistoryCapture history;
  std::string dir_;
  size_t descriptors_ = 0;
};

// A bare path string means WRITE for both openers, and the old contents are dropped. The file is
// read only after value_destroy, because that closes the stream and flushes the formatted text.
TEST_F(Files, APathStringIsOpenedForWriting) {
  struct Case {
    const char* label;
    Opener open;
    const char* kind;
  } cases[] = {
      {"text", value_openfile, "text file pipe on "},
      {"binary", value_openbinary, "binary file pipe on "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = path(std::string(c.label) + ".out");
    write_file(file, "old contents");
    Val v;
    value_assign_string(v.get(), strdup(file.c_str()));
    c.open(v.get());
    ASSERT_EQ(desc(v.get()), c.kind + file);
    zinprintf(v->pipe, "T=%d\n", 300);
    value_destroy(v.get());
    EXPECT_EQ(read_file(file), "T=300\n");
  }
  EXPECT_EQ(history.text(), "");
  EXPECT_EQ(err.text(), "");
}

// Mode words are matched exactly: "write", "WRITE " with a blank and the empty word are refused
// without a message, and the file keeps "old". Only value_openfile knows the BINARY_ words;
// value_openbinary is binary already and refuses them.
TEST_F(Files, ModeWords) {
  struct Case {
    Opener open;
    const char* word;
    const char* kind;      // null: the word is refused
    const char* contents;  // after "X" is written to a file that held "old"
    bool refuses_writes;   // a reading stream: the "X" fails when it is flushed at the close
  } cases[] = {
      {value_openfile, "READ", "text file pipe on ", "old", true},
      {value_openfile, "WRITE", "text file pipe on ", "X", false},
      {value_openfile, "APPEND", "text file pipe on ", "oldX", false},
      {value_openfile, "BINARY_READ", "binary file pipe on ", "old", true},
      {value_openfile, "BINARY_WRITE", "binary file pipe on ", "X", false},
      {value_openfile, "BINARY_APPEND", "binary file pipe on ", "oldX", false},
      {value_openbinary, "READ", "binary file pipe on ", "old", true},
      {value_openbinary, "WRITE", "binary file pipe on ", "X", false},
      {value_openbinary, "APPEND", "binary file pipe on ", "oldX", false},
      {value_openbinary, "BINARY_READ", nullptr, "old", false},
      {value_openbinary, "BINARY_WRITE", nullptr, "old", false},
      {value_openbinary, "BINARY_APPEND", nullptr, "old", false},
      {value_openfile, "write", nullptr, "old", false},
      {value_openbinary, "write", nullptr, "old", false},
      {value_openfile, "WRITE ", nullptr, "old", false},
      {value_openfile, "", nullptr, "old", false},
  };
  const std::string file = path("data.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.open == value_openfile ? "openfile " : "openbinary ") + c.word);
    // Restores the file for each case, since a WRITE or APPEND row changes it and the expected
    // contents assume it held "old".
    write_file(file, "old");
    history.clear();
    Val v;
    with_mode(str(file), c.word)(v.get());
    c.open(v.get());
    if (c.kind) {
      ASSERT_EQ(desc(v.get()), c.kind + file);
      // The result is not checked here: on a stream opened for reading the byte goes into the
      // buffer, and the error appears only when value_destroy flushes it.
      zinwrite(v->pipe, "X", 1);
      value_destroy(v.get());
    } else {
      zvtest::expect_value(v.get(), zvtest::kNothing);
    }
    EXPECT_EQ(read_file(file), c.contents);
    // For a reading stream the flush fails with EBADF, and the message names the pipe by the same
    // description desc gives. Other rows must leave the history empty.
    const std::string told = c.refuses_writes
                                 ? on("!! write to ", c.kind + file).append(" failed: ").append(std::strerror(EBADF)) + "\n"
                                 : "";
    EXPECT_EQ(history.text(), told);
  }
}

// Any other list shape ends undefined and is refused silently. Both the count and the order
// matter, the word must be an identifier, and the file must be a string or an identifier, so a
// glob does not do.
TEST_F(Files, ListsThatAreNotAFileAndAModeWord) {
  const std::string file = path("never.txt");
  struct Case {
    const char* label;
    Make make;
  } cases[] = {
      {"one item", [file](Value* v) { make_list(v, {str(file)}); }},
      {"three items", [file](Value* v) { make_list(v, {str(file), id("WRITE"), id("WRITE")}); }},
      {"empty", [](Value* v) { make_list(v, {}); }},
      {"number as the file", with_mode([](Value* v) { value_assign_int(v, 3); }, "WRITE")},
      {"glob as the file", with_mode([file](Value* v) { value_assign_glob(v, strdup(file.c_str())); }, "WRITE")},
      {"string as the word", [file](Value* v) { make_list(v, {str(file), str("WRITE")}); }},
      {"word first", [file](Value* v) { make_list(v, {id("WRITE"), str(file)}); }},
  };
  for (Opener open : {value_openfile, value_openbinary}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      Val v;
      c.make(v.get());
      open(v.get());
      zvtest::expect_value(v.get(), zvtest::kNothing);
    }
  }
  // The path appears in most of the lists, so its absence shows that none of the refused lists
  // created the file along the way.
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(history.text(), "");
}

// The two openers differ on a value that is no file: value_openfile makes the number undefined,
// while value_openbinary leaves the 5 in place. Neither writes a message to the history.
TEST_F(Files, OtherTypes) {
  Val a;
  value_assign_int(a.get(), 5);
  value_openfile(a.get());
  zvtest::expect_value(a.get(), zvtest::kNothing);
  Val b;
  value_assign_int(b.get(), 5);
  value_openbinary(b.get());  // left as it was
  ASSERT_EQ(b->type, VALUE_NUMBER);
  EXPECT_EQ(b->number.ival, 5);
  EXPECT_EQ(history.text(), "");
}

// For an identifier the lower-case file name is used when a new file is made: OUT.TXT becomes
// out.txt. Only the last part of the path changes case; the folder name stays as given.
TEST_F(Files, IdentifierFilesGoThroughTheirCandidates) {
  write_file(path("data.txt"), "lower only");
  // A folder named res.txt cannot be opened for writing, so RES.TXT has to fall through to its
  // upper-case candidate. The failed first attempt must not show in the history.
  ASSERT_EQ(mkdir(path("res.txt").c_str(), 0700), 0);  // the first candidate cannot open
  struct Case {
    const char* label;
    Opener open;
    Make make;
    std::string pipe;
  } cases[] = {
      {"new file, lower case", value_openfile, id(path("OUT.TXT")), on("text file pipe on ", path("out.txt"))},
      {"new binary file", value_openbinary, id(path("BIN.DAT")), on("binary file pipe on ", path("bin.dat"))},
      {"existing file found in another case", value_openfile, with_mode(id(path("DATA.TXT")), "READ"),
       on("text file pipe on ", path("data.txt"))},
      {"existing file, binary", value_openfile, with_mode(id(path("Data.Txt")), "BINARY_READ"),
       on("binary file pipe on ", path("data.txt"))},
      {"new file with a mode word", value_openbinary, with_mode(id(path("NEW.TXT")), "APPEND"),
       on("binary file pipe on ", path("new.txt"))},
      {"second candidate opens", value_openfile, id(path("RES.TXT")), on("text file pipe on ", path("RES.TXT"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val v;
    c.make(v.get());
    c.open(v.get());
    EXPECT_EQ(desc(v.get()), c.pipe);
  }
  EXPECT_EQ(history.text(), "");
  EXPECT_TRUE(fs::exists(path("out.txt")));
  // Relies on a file system that tells upper from lower case, as do the other tests of candidate
  // names.
  EXPECT_FALSE(fs::exists(path("OUT.TXT")));
}

// message is the full history text, newline included. keeps_string marks the one outcome where the
// record stays a string with its path; otherwise it must end undefined.
struct Failure {
  const char* label;
  Opener open;
  Make make;
  std::string message;
  bool keeps_string;
};

class FileFailures : public Files {
 protected:
  // Each failure writes exactly its message, leaves the record as stated and no stream open.
  void check(const std::vector<Failure>& cases) {
    for (const Failure& c : cases) {
      SCOPED_TRACE(c.label);
      history.clear();
      // Counted per case, so a stream left open by a failed open is blamed on the row that caused
      // it and not just on the whole test.
      const size_t before = open_descriptors();
      Val v;
      c.make(v.get());
      // Keeps the text from before the call, because the opener changes v in place and a kept
      // string has to be compared with what it was.
      Val original;
      value_copy(v.get(), original.get());
      errno = EBADF;  // stale: no case fails for this reason
      c.open(v.get());
      EXPECT_EQ(history.text(), c.message);
      if (c.keeps_string) {
        ASSERT_EQ(v->type, VALUE_STRING);
        EXPECT_STREQ(v->text, original->text);
      } else {
        zvtest::expect_value(v.get(), zvtest::kNothing);
      }
      EXPECT_EQ(open_descriptors(), before);
    }
  }
};

// A path given as a string is named in the message together with the mode word, while an
// identifier gives only the reason. "binary file" appears only for a listed string passed to
// value_openbinary; with a bare string that opener says "file" and leaves the record as it was.
TEST_F(FileFailures, EachMessageCarriesTheSystemsReason) {
  const std::string missing = path("missing/out.txt");
  const std::string absent = path("absent.txt");
  // An ordinary file used as if it were a folder: looking up plain/X fails with ENOTDIR instead of
  // ENOENT, so the reason is seen to come from the system.
  write_file(path("plain"), "");
  const std::string enoent = std::strerror(ENOENT);
  check({
      {"path string", value_openfile, str(missing), "Unable to open file " + missing + " for WRITE: " + enoent + "\n",
       false},
      {"binary path string stays", value_openbinary, str(missing),
       "Unable to open file " + missing + " for WRITE: " + enoent + "\n", true},
      {"a folder as the path", value_openfile, str(dir_),
       "Unable to open file " + dir_ + " for WRITE: " + std::strerror(EISDIR) + "\n", false},
      {"identifier", value_openfile, id(path("missing/OUT.TXT")), "Unable to open file: " + enoent + "\n", false},
      {"binary identifier", value_openbinary, id(path("missing/OUT.TXT")), "Unable to open file: " + enoent + "\n",
       false},
      {"listed string", value_openfile, with_mode(str(missing), "APPEND"),
       "Unable to open file " + missing + " for APPEND: " + enoent + "\n", false},
      {"listed string to read", value_openfile, with_mode(str(absent), "BINARY_READ"),
       "Unable to open file " + absent + " for BINARY_READ: " + enoent + "\n", false},
      {"listed binary string", value_openbinary, with_mode(str(missing), "WRITE"),
       "Unable to open binary file " + missing + " for WRITE: " + enoent + "\n", false},
      {"listed identifier with no file to read", value_openfile, with_mode(id(path("ABSENT.TXT")), "READ"),
       "Unable to open file: " + enoent + "\n", false},
      {"listed identifier in a folder that is a file", value_openbinary, with_mode(id(path("plain/X")), "READ"),
       std::string("Unable to open file: ").append(std::strerror(ENOTDIR)).append("\n"), false},
      {"listed identifier to write", value_openfile, with_mode(id(path("missing/X")), "BINARY_WRITE"),
       "Unable to open file: " + enoent + "\n", false},
  });
}

TEST_F(FileFailures, AReadOnlyFolder) {
  const std::string folder = path("ro");
  ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
  std::string target = folder + "/out.txt";
  // A process that may write anywhere (root) cannot fail here; /sys refuses new files to it.
  for (const std::string& candidate : {target, std::string("/sys/zinvalue_out.txt")}) {
    target = candidate;
    // Tries the folder for real instead of asking for the user id. If the open fails, target keeps
    // that path and the loop ends; if it succeeds, the file is removed and target is emptied, so
    // an empty target after the loop means that no candidate refused.
    std::FILE* probe = std::fopen(target.c_str(), "w");
    if (probe == nullptr) break;
    std::fclose(probe);
    std::remove(target.c_str());
    target.clear();
  }
  if (target.empty()) GTEST_SKIP() << "no folder refuses this process a new file";
  // The expected reason is taken from an actual failed fopen, since it depends on which folder was
  // chosen and may differ between them.
  errno = 0;
  ASSERT_EQ(std::fopen(target.c_str(), "w"), nullptr);
  const std::string reason = std::strerror(errno);
  // Keeps the folder and swaps the file name: "/sys/zinvalue_out.txt" has its last slash at index
  // 4 and becomes "/sys/OUT.TXT".
  const std::string upper = target.substr(0, target.rfind('/')) + "/OUT.TXT";
  check({
      {"path string", value_openfile, str(target), "Unable to open file " + target + " for WRITE: " + reason + "\n",
       false},
      {"listed binary", value_openbinary, with_mode(str(target), "APPEND"),
       "Unable to open binary file " + target + " for APPEND: " + reason + "\n", false},
      {"identifier", value_openfile, id(upper), "Unable to open file: " + reason + "\n", false},
  });
}

// With only DATA.TXT on disk, WRITE and APPEND of the identifier DATA.TXT take that file,
// and READ gives back what they wrote; with none, WRITE makes the file READ then finds.
TEST_F(Files, WriteAndReadOfAnIdentifierShareOneFile) {
  struct Case {
    const char* label;
    const char* on_disk;  // null: no file yet
    const char* word;
    const char* made;     // the one file in the folder afterwards
    const char* contents;
  } cases[] = {
      {"WRITE, upper case on disk", "DATA.TXT", "WRITE", "DATA.TXT", "new"},
      {"APPEND, upper case on disk", "DATA.TXT", "APPEND", "DATA.TXT", "oldnew"},
      {"WRITE, mixed case on disk", "Data.Txt", "WRITE", "Data.Txt", "new"},
      {"WRITE, nothing on disk", nullptr, "WRITE", "data.txt", "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Empties the folder, because a file left by the previous case would be found as a candidate
    // and change which name is taken.
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    if (c.on_disk) write_file(path(c.on_disk), "old");
    const std::string name = path("DATA.TXT");
    Val out;
    with_mode(id(name), c.word)(out.get());
    value_openfile(out.get());
    ASSERT_EQ(out->type, VALUE_PIPE);
    EXPECT_EQ(desc(out.get()), on("text file pipe on ", path(c.made)));
    zinwrite(out->pipe, "new", 3);
    // Closes the writing stream before the same file is opened to read; until then "new" may still
    // sit in the buffer.
    value_destroy(out.get());
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path().filename().string());
    // Comparing the whole listing also rules out a second file that differs only in case.
    EXPECT_EQ(files, std::vector<std::string>{c.made});
    Val in;
    with_mode(id(name), "READ")(in.get());
    value_openfile(in.get());
    ASSERT_EQ(in->type, VALUE_PIPE);
    EXPECT_EQ(desc(in.get()), on("text file pipe on ", path(c.made)));
    value_destroy(in.get());
    EXPECT_EQ(read_file(path(c.made)), c.contents);
  }
  EXPECT_EQ(history.text(), "");
}

// A file whose last bytes could not be written is no file closed: the close-all counts only
// the others, and the failure names the pipe as devinfo describes it.
TEST_F(Files, CloseAllCountsNoStreamWhoseCloseFailed) {
  const std::string good = path("good.txt");
  Val full, kept, described;
  // On Linux /dev/full opens normally but answers writes with ENOSPC. Because the pipe buffers,
  // zinwrite still reports 5 bytes, and the error comes out only at the close.
  value_assign_string(full.get(), strdup("/dev/full"));
  value_openfile(full.get());
  value_assign_string(kept.get(), strdup(good.c_str()));
  value_openfile(kept.get());
  ASSERT_EQ(full->type, VALUE_PIPE);
  ASSERT_EQ(kept->type, VALUE_PIPE);
  EXPECT_EQ(zinwrite(full->pipe, "lost\n", 5), 5);  // into the stream's buffer
  EXPECT_EQ(zinwrite(kept->pipe, "kept\n", 5), 5);
  // value_devinfo replaces the record with text, so it is given a copy and full keeps its pipe for
  // the checks below.
  value_copy(full.get(), described.get());
  value_devinfo(described.get(), nullptr);
  ASSERT_EQ(described->type, VALUE_STRING);
  EXPECT_EQ(value_close_all_files_opened_by_zinvalue(), 1);
  EXPECT_EQ(history.text(), std::string("!! write to ") + described->text + " failed: " + std::strerror(ENOSPC) + "\n");
  // The reason stays readable on the pipe after its stream has been closed, and further writes
  // return -1.
  EXPECT_EQ(zinpipe_error(full->pipe), ENOSPC);
  EXPECT_EQ(zinwrite(full->pipe, "x", 1), -1);
  value_destroy(full.get());
  value_destroy(kept.get());
  EXPECT_EQ(read_file(good), "kept\n");
  EXPECT_EQ(value_close_all_files_opened_by_zinvalue(), 0);
}

TEST_F(Files, TeeOfPipes) {
  zinpipe left = zinpipe_create_memory();
  zinpipe right = zinpipe_create_memory();
  // Second handles on the memory pipes: the first ones go into the list and then the tee, so after
  // the tee is destroyed only these still reach the text.
  zinpipe left_view = clonePipe(left);
  zinpipe right_view = clonePipe(right);
  Val v;
  make_list(v.get(), {[left](Value* i) { value_assign_pipe(i, left); },
                      [right](Value* i) { value_assign_pipe(i, right); }});
  value_opentee(v.get());
  ASSERT_EQ(desc(v.get()), "tee of 2 pipes");
  zinprintf(v->pipe, "%s=%d\n", "T", 1);
  value_destroy(v.get());  // the members live on only inside the tee
  EXPECT_STREQ(zinpipe_memory_text(left_view), "T=1\n");
  EXPECT_STREQ(zinpipe_memory_text(right_view), "T=1\n");
  zindestroy(left_view);
  zindestroy(right_view);

  // An empty list is accepted and gives a tee without members, not an undefined value.
  Val empty;
  make_list(empty.get(), {});
  value_opentee(empty.get());
  EXPECT_EQ(desc(empty.get()), "tee of 0 pipes");
  EXPECT_EQ(err.text(), "");
}

TEST_F(Files, ATeeOfAnythingButPipesDestroysThePipes) {
  const std::string file = path("member.txt");
  struct Case {
    const char* label;
    Make beside;
  } cases[] = {
      {"a string beside the pipe", str("not a pipe")},
      {"an undefined item", [](Value*) {}},
      {"a list of pipes", [](Value* i) { make_list(i, {[](Value* p) { value_assign_pipe(p, zinpipe_create_memory()); }}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val v;
    make_list(v.get(), {str(file), c.beside});
    // The comma operator fixes the order: ch_top moves the list to its first item, then ch_get
    // returns it. The item is opened inside the list, so the file pipe already belongs to v.
    Value* first = static_cast<Value*>((ch_top(v->list), ch_get(v->list)));
    value_openfile(first);
    ASSERT_EQ(first->type, VALUE_PIPE);
    // These bytes stay in the stream's buffer, so finding them in the file afterwards shows that
    // the refused tee really closed the pipe.
    zinwrite(first->pipe, "buffered", 8);
    value_opentee(v.get());
    zvtest::expect_value(v.get(), zvtest::kNothing);
    EXPECT_EQ(read_file(file), "buffered") << "the file pipe was destroyed, closing its stream";
  }
  Val text;
  value_assign_string(text.get(), strdup("x"));
  value_opentee(text.get());
  zvtest::expect_value(text.get(), zvtest::kNothing);
}

TEST_F(Files, DevinfoDescribesAndLeavesNoPipe) {
  const std::string file = path("described.txt");
  zvtest::ContextDouble context;
  Val named;
  value_assign_pipe(named.get(), zinpipe_create_memory());
  // Lets the identifier OUT resolve to the memory pipe; the same identifier without a context ends
  // undefined.
  context.define("OUT", named.get());
  struct Case {
    const char* label;
    Make make;
    EvalContext* context;
    const char* text;  // null: undefined
  } cases[] = {
      {"memory pipe", [](Value* v) { value_assign_pipe(v, zinpipe_create_memory()); }, nullptr, "memory pipe"},
      {"identifier resolved to a pipe", id("OUT"), &context, "memory pipe"},
      {"identifier without a context", id("OUT"), nullptr, nullptr},
      {"number", [](Value* v) { value_assign_int(v, 1); }, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val v;
    c.make(v.get());
    value_devinfo(v.get(), c.context);
    if (c.text) {
      ASSERT_EQ(v->type, VALUE_STRING);
      EXPECT_STREQ(v->text, c.text);
    } else {
      zvtest::expect_value(v.get(), zvtest::kNothing);
    }
  }
  // A file pipe's last handle goes with the call: its stream is closed and flushed.
  Val v;
  value_assign_string(v.get(), strdup(file.c_str()));
  value_openfile(v.get());
  zinwrite(v->pipe, "kept", 4);
  value_devinfo(v.get(), nullptr);
  ASSERT_EQ(v->type, VALUE_STRING);
  EXPECT_EQ(v->text, "text file pipe on " + file);
  EXPECT_EQ(read_file(file), "kept");
}

TEST_F(Files, CloseAllClosesWhatTheLibraryOpenedAndNothingElse) {
  const size_t baseline = open_descriptors();
  Val a, b, c;
  const std::vector<std::pair<Value*, const char*>> opened = {{a.get(), "a.txt"}, {b.get(), "b.txt"}, {c.get(), "c.txt"}};
  for (auto [v, name] : opened) {
    value_assign_string(v, strdup(path(name).c_str()));
    value_openfile(v);
    ASSERT_EQ(v->type, VALUE_PIPE);
    zinwrite(v->pipe, "1", 1);
  }
  Val a_copy;
  value_copy(a.get(), a_copy.get());  // a second handle on the same pipe counts once
  Val tee;
  // Moves c's record into the list by plain assignment. value_init then empties c without
  // releasing the pipe; otherwise two records would hold one handle and both would release it.
  make_list(tee.get(), {[&c](Value* i) { *i = *c; value_init(c.get()); }});
  value_opentee(tee.get());
  ASSERT_EQ(tee->type, VALUE_PIPE);

  // These two streams are opened by the test itself and only wrapped in pipes, so close-all must
  // neither count nor close them.
  std::FILE* host_file = std::fopen(path("host.txt").c_str(), "w");
  zinpipe host_stream = zinpipe_create_stream(host_file, "host");
  std::FILE* kept_file = std::fopen(path("kept.txt").c_str(), "w");
  zinpipe kept = create_ascii_stream_zinpipe(kept_file, "kept", 0);
  // Five streams: a, b, c, host and kept. The copy of a and the tee share existing pipes and open
  // nothing.
  ASSERT_EQ(open_descriptors(), baseline + 5);

  // Counts a, b and c, the last one reached only through the tee. The two remaining descriptors
  // are the host's.
  EXPECT_EQ(value_close_all_files_opened_by_zinvalue(), 3);
  EXPECT_EQ(open_descriptors(), baseline + 2);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(read_file(path(name)), "1") << name;

  // The closed pipes take nothing more; the host's streams carry on.
  EXPECT_EQ(zinwrite(a->pipe, "2", 1), -1);
  EXPECT_EQ(zinprintf(a_copy->pipe, "%d", 3), -1);
  EXPECT_EQ(zinwrite(tee->pipe, "4", 1), -1);
  EXPECT_EQ(desc(b.get()), on("text file pipe on ", path("b.txt")));
  EXPECT_EQ(zinwrite(host_stream, "h", 1), 1);
  EXPECT_EQ(zinwrite(kept, "k", 1), 1);
  EXPECT_EQ(value_close_all_files_opened_by_zinvalue(), 0);

  for (Value* v : {a.get(), a_copy.get(), b.get(), tee.get()}) value_destroy(v);  // closes nothing again
  // The wrapping pipes go before the fclose calls, since they refer to those streams. The
  // unchanged count shows that destroying such a pipe leaves its stream open for its owner to
  // close.
  zindestroy(host_stream);
  zindestroy(kept);
  EXPECT_EQ(open_descriptors(), baseline + 2);
  std::fclose(host_file);
  std::fclose(kept_file);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(read_file(path(name)), "1") << name;
  EXPECT_EQ(read_file(path("host.txt")), "h");
  EXPECT_EQ(read_file(path("kept.txt")), "k");
}

// A logical holding 2 serves as the invalid record. value_openbinary only reports it and leaves it
// alone; the other calls also release it, which adds the value_destroy line and makes it
// undefined.
TEST_F(Files, BadArguments) {
  struct Case {
    const char* label;
    void (*call)(Value*);
    std::vector<std::string> lines;
    bool untouched;
  } cases[] = {
      {"openfile", value_openfile, {"!!! value_openfile: bad argument", "!!! value_destroy: bad value type"}, false},
      {"openbinary", value_openbinary, {"!!! value_openbinary: bad argument"}, true},
      {"opentee", value_opentee, {"!!! value_opentee: bad argument", "!!! value_destroy: bad value type"}, false},
      {"devinfo", [](Value* v) { value_devinfo(v, nullptr); },
       {"!!! value_devinfo: bad argument", "!!! value_coerce: arg is a bad value", "!!! value_destroy: bad value type"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    {
      // The block ends this capture before the next one starts, so the lines of the null call are
      // read on their own.
      zvtest::StderrCapture lines;
      Value bad = zvtest::fresh();
      bad.type = VALUE_LOGICAL;
      bad.logical = 2;
      c.call(&bad);
      EXPECT_TRUE(lines_are(lines.text(), c.lines));
      EXPECT_EQ(bad.type, c.untouched ? VALUE_LOGICAL : VALUE_UNDEFINED);
    }
    zvtest::StderrCapture lines;
    c.call(nullptr);
    // With null only the first line is expected, as these calls stop after reporting it, unlike
    // the string and identifier conversions.
    EXPECT_TRUE(lines_are(lines.text(), {c.lines.front()}));
  }
  EXPECT_EQ(history.text(), "");
}

}  // namespace
