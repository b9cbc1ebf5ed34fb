/*
 * Exercises the pipe interface of the value library: memory, stream and tee pipes are made,
 * cloned, written through zinprintf and zinwrite, made to fail and given up. Results are observed
 * from outside the pipe under test, through a Recorder behind a C stream, a second handle on a
 * memory pipe, a file read back, or captured history and standard error text. Handles are counted
 * references to one underlying pipe, so a test keeps a clone wherever it must look at a pipe after
 * handing it to a tee. A list given to a tee belongs to the tee from then on, members included,
 * even when the tee is refused. Failures stay with the pipe and are told once, so the order of
 * write, flush, close and destroy matters in the failure tests.
 */
#include <zinvalue/services/zinpipe.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/capture.h"

namespace {

// A C stream whose bytes and close are recorded, so that tests see exactly what a pipe
// handed to its stream and whether it closed it.
struct Recorder {
  // Appended to in the order the writes arrive, so text from several handles on one stream shows
  // its interleaving.
  std::string bytes;
  // A count and not a flag, so that a second close of the same stream would show as 2.
  int closes = 0;
  // May be set before or after the stream is made, because record_write looks at it on each call.
  bool refuse_writes = false;
};

// A refusal returns -1 and leaves errno untouched, so the stream fails without giving a reason. An
// accepted write takes the whole block, so partial writes do not occur here.
ssize_t record_write(void* cookie, const char* data, size_t size) {
  auto* r = static_cast<Recorder*>(cookie);
  if (r->refuse_writes) return -1;
  r->bytes.append(data, size);
  return static_cast<ssize_t>(size);
}

int record_close(void* cookie) {
  ++static_cast<Recorder*>(cookie)->closes;
  return 0;
}

// The stream holds the bare pointer as its cookie, so the Recorder must outlive the stream, its
// closing included. There are no read or seek callbacks: the stream can be written and closed,
// nothing more.
std::FILE* recording_stream(Recorder* r) {
  cookie_io_functions_t io{nullptr, record_write, nullptr, record_close};
  std::FILE* stream = fopencookie(r, "w", io);
  setvbuf(stream, nullptr, _IONBF, 0);  // every write reaches the recorder at once
  return stream;
}

// Takes the length from the pipe instead of looking for a terminator, so embedded NUL bytes
// survive the copy. The result is a copy and stays valid when the pipe is cleared, grows or is
// destroyed.
std::string memory_text(zinpipe pipe) {
  return std::string(zinpipe_memory_text(pipe), zinpipe_memory_size(pipe));
}

TEST(ZinPipe, ClonesShareOnePipeAndMayBeDestroyedInEitherOrder) {
  // Both orders are run because a pipe released along with its first handle, or tied to the
  // original one, might go wrong in just one of them.
  for (bool original_first : {true, false}) {
    SCOPED_TRACE(original_first ? "original destroyed first" : "clone destroyed first");
    zinpipe original = zinpipe_create_memory();
    zinpipe clone = clonePipe(original);
    ASSERT_NE(clone, nullptr);
    // The clone is a handle of its own, which is why both need a zindestroy although they write to
    // one buffer.
    EXPECT_NE(clone, original);
    zinprintf(original, "a%d", 1);
    zinprintf(clone, "b%d", 2);
    EXPECT_EQ(memory_text(original), "a1b2");
    EXPECT_EQ(memory_text(clone), "a1b2");
    zinpipe first = original_first ? original : clone;
    zinpipe survivor = original_first ? clone : original;
    zindestroy(first);
    // Writing after the other handle is gone shows that the shared buffer is still there and still
    // holds the earlier text.
    EXPECT_EQ(zinwrite(survivor, "c", 1), 1);
    EXPECT_EQ(memory_text(survivor), "a1b2c");
    zindestroy(survivor);
  }
}

TEST(ZinPipe, MemoryPipeKeepsEveryByteAndClears) {
  zinpipe pipe = zinpipe_create_memory();
  EXPECT_STREQ(zinpipe_memory_text(pipe), "");
  EXPECT_EQ(zinwrite(pipe, "x\0y", 3), 3);  // exactly the count, embedded NUL included
  EXPECT_EQ(zinpipe_memory_size(pipe), 3u);
  EXPECT_EQ(memory_text(pipe), std::string("x\0y", 3));
  // The count decides, not the text: with a count of 0 nothing is appended although the pointer
  // leads to seven characters.
  EXPECT_EQ(zinwrite(pipe, "ignored", 0), 0);
  EXPECT_EQ(zinpipe_memory_size(pipe), 3u);
  zinpipe_memory_clear(pipe);
  EXPECT_EQ(zinpipe_memory_size(pipe), 0u);
  EXPECT_STREQ(zinpipe_memory_text(pipe), "");
  // A cleared pipe stays usable, and the new text starts at the front of the buffer instead of
  // after the old one.
  zinprintf(pipe, "%s", "again");
  EXPECT_STREQ(zinpipe_memory_text(pipe), "again");
  EXPECT_STREQ(zindesc(pipe), "memory pipe");
  zindestroy(pipe);
}

TEST(ZinPipe, PrintfFormatsLongTextsWhole) {
  const std::string long_text(100000, 'q');
  zinpipe pipe = zinpipe_create_memory();
  // The 9 is what surrounds the long text: "<", "|", "-7", "|", "2.5" and ">" make 1 + 1 + 2 + 1 +
  // 3 + 1. The return value counts bytes after formatting, not the length of the format.
  EXPECT_EQ(zinprintf(pipe, "<%s|%d|%g>", long_text.c_str(), -7, 2.5),
            static_cast<int>(long_text.size()) + 9);
  EXPECT_EQ(memory_text(pipe), "<" + long_text + "|-7|2.5>");
  zindestroy(pipe);
}

TEST(ZinPipe, PrintfConversionsTheLibraryUses) {
  struct Case {
    const char* label;
    // The call sits in a lambda because the arguments differ in number and type from case to case.
    // The lambdas capture nothing, which lets them convert to a plain function pointer.
    int (*print)(zinpipe);  // returns what zinprintf returned
    const char* text;
  } cases[] = {
      {"%s", [](zinpipe p) { return zinprintf(p, "%s", "text"); }, "text"},
      {"%d", [](zinpipe p) { return zinprintf(p, "%d", -2147483647 - 1); }, "-2147483648"},
      {"%i", [](zinpipe p) { return zinprintf(p, "%i", 42); }, "42"},
      {"%g with a unit", [](zinpipe p) { return zinprintf(p, "%g {%s}", 101325.0, "PA"); }, "101325 {PA}"},
      {"%g small", [](zinpipe p) { return zinprintf(p, "%g", 1.5e-7); }, "1.5e-07"},
      {"%.15g", [](zinpipe p) { return zinprintf(p, "%.15g", 0.1); }, "0.1"},
      {"lines built in pieces", [](zinpipe p) { return zinprintf(p, "a") + zinprintf(p, "b\n"); }, "ab\n"},
      {"empty", [](zinpipe p) { return zinprintf(p, "%s", ""); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zinpipe pipe = zinpipe_create_memory();
    // strlen is enough for the expected count because no case text contains a NUL. For the text
    // built in pieces the two return values add up: 1 + 2 = 3.
    EXPECT_EQ(c.print(pipe), static_cast<int>(std::strlen(c.text)));
    EXPECT_EQ(memory_text(pipe), c.text);
    zindestroy(pipe);
  }
  // Either side of the size at which formatting moves to the heap.
  for (size_t size : {255u, 256u, 257u}) {
    SCOPED_TRACE(size);
    // The sizes 255, 256 and 257 would show a terminator left out of the size reckoning: a text of
    // 256 characters needs 257 bytes when formatted.
    const std::string text(size, 'f');
    zinpipe pipe = zinpipe_create_memory();
    EXPECT_EQ(zinprintf(pipe, "%s", text.c_str()), static_cast<int>(size));
    EXPECT_EQ(memory_text(pipe), text);
    zindestroy(pipe);
  }
}

// %g, %d and %s are formatted in one pass where they can be; what comes out is what printf
// writes, non-finite values, null texts and conversions with flags or widths included.
TEST(ZinPipe, PrintfWritesWhatSnprintfWrites) {
  // The fixed seed gives the same values on each run, so a mismatch can be reproduced.
  std::mt19937_64 random(7);
  // Chosen around the places where %g changes its form: 1e-4 gives 0.0001 but 1e-5 gives 1e-05,
  // and 123456 stays whole while 1234567 becomes 1.23457e+06. 999999.5 rounds up into the exponent
  // form, 1e+06. Negative zero must keep its sign.
  std::vector<double> reals = {0.0, -0.0, 1e-5, 1e-4, 123456, 1234567, 999999.5, 0.1, 2.5, 1e300, 5e-324,
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::nan(""), -std::nan("")};
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = random();
    double x;
    // Copying the bits turns a random integer into a double without converting its value, which
    // spreads the samples over the whole exponent range and may also yield NaNs and subnormals.
    std::memcpy(&x, &bits, sizeof x);
    reals.push_back(x);
    // Random bit patterns are mostly huge or tiny, so this adds numbers of everyday size: up to
    // eight digits divided by a power of ten from 0 to 11. For example 12345678 over 10^5 is
    // 123.45678, which %g rounds to 123.457.
    reals.push_back(static_cast<double>(random() % 100000000) / std::pow(10.0, static_cast<double>(random() % 12)));
  }
  zinpipe pipe = zinpipe_create_memory();
  char expected[512];
  int differ = 0;
  for (double x : reals) {
    // One pipe serves all the values, so it must be emptied first or the text would also hold the
    // earlier results.
    zinpipe_memory_clear(pipe);
    const int n = zinprintf(pipe, "%g {%s}", x, "KG");
    std::snprintf(expected, sizeof expected, "%g {%s}", x, "KG");
    // The increment is reached on a mismatch alone, so differ counts all mismatches while the
    // messages stop after five. Without that limit a general formatting error could print tens of
    // thousands of lines.
    if ((memory_text(pipe) != expected || n != static_cast<int>(std::strlen(expected))) && differ++ < 5)
      ADD_FAILURE() << memory_text(pipe) << " vs " << expected;
  }
  EXPECT_EQ(differ, 0);
  struct Case {
    const char* label;
    // As in the table above, each lambda makes its own zinprintf call, and its return value is
    // checked against the length of the text.
    int (*print)(zinpipe);
    const char* text;
  } cases[] = {
      {"%% and text", [](zinpipe p) { return zinprintf(p, "100%% %s", "sure"); }, "100% sure"},
      {"null text",
       [](zinpipe p) {
         const char* volatile none = nullptr;  // not seen as null at compile time
         return zinprintf(p, "<%s>", none);
       },
       "<(null)>"},
      {"width", [](zinpipe p) { return zinprintf(p, "[%5d]", 42); }, "[   42]"},
      {"%i of the smallest", [](zinpipe p) { return zinprintf(p, "%i : %d", -2147483647 - 1, 7); }, "-2147483648 : 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zinpipe_memory_clear(pipe);
    EXPECT_EQ(c.print(pipe), static_cast<int>(std::strlen(c.text)));
    EXPECT_EQ(memory_text(pipe), c.text);
  }
  zindestroy(pipe);
}

TEST(ZinPipe, WriteTakesExactlyTheCountOnEveryKind) {
  // The counts the value library passes: "TRUE" (4), "FALSE" (5), "[" (1), " , " (3),
  // " ]" (2), a newline, and a text cut short of its terminator.
  const struct {
    const char* bytes;
    size_t count;
  } writes[] = {{"TRUE", 4}, {"FALSE", 5}, {"[", 1}, {" , ", 3}, {" ]", 2}, {"\n", 1}, {"ABCDEF", 3}};
  // The two blanks before "]" are the end of " , " and the start of " ]". The last piece is cut to
  // "ABC", so a write that ran on to the terminator would add "DEF".
  const std::string expected = "TRUEFALSE[ ,  ]\nABC";
  Recorder recorder;
  zinpipe stream = create_ascii_stream_zinpipe(recording_stream(&recorder), "out", 1);
  zinpipe memory = zinpipe_create_memory();
  for (const auto& w : writes) {
    EXPECT_EQ(zinwrite(stream, w.bytes, w.count), static_cast<int>(w.count));
    EXPECT_EQ(zinwrite(memory, w.bytes, w.count), static_cast<int>(w.count));
  }
  EXPECT_EQ(memory_text(memory), expected);
  zindestroy(stream);
  // The stream pipe has been destroyed by now, so this also shows that giving it up adds no bytes.
  // The Recorder is a local of the test and outlives the stream it serves.
  EXPECT_EQ(recorder.bytes, expected);
  zindestroy(memory);
}

TEST(ZinPipe, MemoryPipeCanTakeItsOwnText) {
  // Growing the buffer moves the text that is being written.
  zinpipe pipe = zinpipe_create_memory();
  zinwrite(pipe, "0123456789", 10);
  std::string expected = "0123456789";
  for (int i = 0; i < 8; ++i) {
    // The source pointer leads into the buffer being appended to, and each round doubles the text:
    // 10 bytes become 2560 after eight rounds. A pipe that moved its buffer first and copied from
    // the old address afterwards would read released memory.
    EXPECT_EQ(zinwrite(pipe, zinpipe_memory_text(pipe), zinpipe_memory_size(pipe)), static_cast<int>(expected.size()));
    expected += expected;
  }
  // The source may also start inside the buffer: offset 3 with count 4 picks "3456" from the first
  // ten digits.
  EXPECT_EQ(zinwrite(pipe, zinpipe_memory_text(pipe) + 3, 4), 4);
  expected += "3456";
  EXPECT_EQ(memory_text(pipe), expected);
  zindestroy(pipe);
}

TEST(ZinPipe, TeeWritesToEveryMemberAndOwnsThem) {
  zinpipe left = zinpipe_create_memory();
  zinpipe right = zinpipe_create_memory();
  // Must be taken before the tee is destroyed. The tee gives up the handle left, after which left
  // may no longer be used but left_view still may.
  zinpipe left_view = clonePipe(left);  // outlives the tee's handle on the same pipe
  chain members = ch_create();
  ch_addtoend(members, left);
  ch_addtoend(members, right);
  zinpipe tee = zinpipe_create_tee(members);
  EXPECT_STREQ(zindesc(tee), "tee of 2 pipes");
  // The result is the length of "T=300\n", 6, and not the sum over the two members, which would be
  // 12.
  EXPECT_EQ(zinprintf(tee, "%s=%d\n", "T", 300), 6);
  EXPECT_EQ(memory_text(left_view), "T=300\n");
  // The handle right has no clone, so its text is checked here, while the tee still keeps it
  // alive.
  EXPECT_EQ(memory_text(right), "T=300\n");
  EXPECT_STREQ(zinpipe_memory_text(tee), "");  // a tee keeps nothing itself
  zindestroy(tee);                               // gives up left, right and the list
  EXPECT_EQ(memory_text(left_view), "T=300\n");
  zindestroy(left_view);
}

TEST(ZinPipe, TeeDescriptionsAndEmptyTees) {
  chain one = ch_create();
  ch_addtoend(one, zinpipe_create_memory());
  chain with_null = ch_create();
  ch_addtoend(with_null, nullptr);  // a null member takes nothing and refuses nothing
  struct Case {
    const char* label;
    // Each list is used by one case and handed to the tee, which releases it, so a list must not
    // appear twice in the table.
    chain list;
    const char* desc;
  } cases[] = {
      {"null list", nullptr, "tee of 0 pipes"},
      {"empty list", ch_create(), "tee of 0 pipes"},
      {"one member", one, "tee of 1 pipe"},
      {"null member", with_null, "tee of 1 pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zinpipe tee = zinpipe_create_tee(c.list);
    ASSERT_NE(tee, nullptr);
    EXPECT_STREQ(zindesc(tee), c.desc);
    // With no member to refuse the bytes, the tee reports the full count, just as it does when its
    // members take them.
    EXPECT_EQ(zinwrite(tee, "abc", 3), 3);
    zindestroy(tee);
  }
}

TEST(ZinPipe, TeeReportsAFailingMemberButFeedsTheOthers) {
  Recorder refusing;
  refusing.refuse_writes = true;
  zinpipe memory = zinpipe_create_memory();
  zinpipe view = clonePipe(memory);
  chain members = ch_create();
  // The refusing stream comes first on purpose: if the tee stopped at its first failure, the
  // memory pipe behind it would stay empty.
  ch_addtoend(members, create_ascii_stream_zinpipe(recording_stream(&refusing), "bad", 1));
  ch_addtoend(members, memory);
  zinpipe tee = zinpipe_create_tee(members);
  zvtest::HistoryCapture history;
  // One failing member is enough for -1, so this result does not mean that the bytes reached
  // nobody.
  EXPECT_EQ(zinwrite(tee, "xy", 2), -1);
  EXPECT_EQ(memory_text(view), "xy");
  // The member that failed is named; a stream that gives no reason fails as an I/O error.
  EXPECT_EQ(history.text(), std::string("!! write to text file pipe on bad failed: ") + std::strerror(EIO) + "\n");
  EXPECT_EQ(zinpipe_error(tee), EIO);
  EXPECT_EQ(zinwrite(tee, "z", 1), -1);  // the failed member takes nothing more ...
  EXPECT_EQ(memory_text(view), "xyz");   // ... and the others everything
  zindestroy(tee);
  EXPECT_EQ(refusing.closes, 1);
  zindestroy(view);
}

TEST(ZinPipe, StreamPipesKeepTheirOwnNameAndCloseOnlyWhenOwning) {
  struct Case {
    const char* label;
    // The common shape of the makers. zinpipe_create_stream has no ownership argument, so the
    // table wraps it in a lambda that drops the third one.
    zinpipe (*make)(std::FILE*, const char*, int);
    int owns;
    const char* name;
    const char* desc;
    int closes_after;
  } cases[] = {
      {"text, owned", create_ascii_stream_zinpipe, 1, "out.txt", "text file pipe on out.txt", 1},
      {"text, kept", create_ascii_stream_zinpipe, 0, "out.txt", "text file pipe on out.txt", 0},
      {"binary, owned", create_binary_stream_zinpipe, 1, "data.bin", "binary file pipe on data.bin", 1},
      {"binary, unnamed", create_binary_stream_zinpipe, 1, nullptr, "binary file pipe", 1},
      {"stream", [](std::FILE* s, const char* n, int) { return zinpipe_create_stream(s, n); }, 0,
       "log", "stream pipe on log", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Recorder recorder;
    std::FILE* stream = recording_stream(&recorder);
    // A heap copy, not the literal itself, because the next lines overwrite and free it.
    char* name = c.name ? strdup(c.name) : nullptr;
    zinpipe pipe = c.make(stream, name, c.owns);
    // Overwriting before the free makes a pipe that kept the caller's pointer show "#######" in
    // its description instead of reading freed memory that might still look right.
    if (name) std::memset(name, '#', std::strlen(name));
    std::free(name);  // the caller frees its text straight after the call
    ASSERT_NE(pipe, nullptr);
    EXPECT_STREQ(zindesc(pipe), c.desc);
    zinpipe clone = clonePipe(pipe);
    EXPECT_EQ(zinwrite(pipe, "ab", 2), 2);
    zindestroy(pipe);
    EXPECT_EQ(recorder.closes, 0);  // the clone still holds the stream open
    EXPECT_EQ(zinprintf(clone, "%d", 42), 2);
    EXPECT_STREQ(zindesc(clone), c.desc);
    zindestroy(clone);
    // "ab" came through the first handle and "42" through the clone after the first was given up,
    // so both wrote to the same stream.
    EXPECT_EQ(recorder.bytes, "ab42");
    EXPECT_EQ(recorder.closes, c.closes_after);
    // A stream that the pipe does not own is still open and must be closed here, while its
    // Recorder is in scope.
    if (c.closes_after == 0) std::fclose(stream);
  }
}

TEST(ZinPipe, StreamPipeOverARealFile) {
  std::FILE* file = std::tmpfile();
  zinpipe pipe = create_binary_stream_zinpipe(file, "scratch", 0);
  EXPECT_EQ(zinwrite(pipe, "\x01\x00\x02", 3), 3);
  zindestroy(pipe);
  std::rewind(file);
  char back[4] = {};
  // Four bytes are asked for and three must come back, which shows that nothing follows the data.
  // The NUL in the middle is why the comparison uses memcmp.
  EXPECT_EQ(std::fread(back, 1, sizeof back, file), 3u);
  EXPECT_EQ(std::memcmp(back, "\x01\x00\x02", 3), 0);
  std::fclose(file);
}

TEST(ZinPipe, RefusedWritesReportMinusOne) {
  Recorder recorder;
  recorder.refuse_writes = true;
  zinpipe pipe = create_ascii_stream_zinpipe(recording_stream(&recorder), "full", 1);
  EXPECT_EQ(zinwrite(pipe, "abc", 3), -1);
  // The formatted path reports a refusal the same way as the plain write: -1, not a count of 0.
  EXPECT_EQ(zinprintf(pipe, "%s", "abc"), -1);
  EXPECT_EQ(zinwrite(pipe, nullptr, 2), -1);
  zindestroy(pipe);
}

TEST(ZinPipe, CloseOwnedStreamsClosesExactlyTheOwnedOnes) {
  Recorder owned_a, owned_b, kept, gone;
  zinpipe a = create_ascii_stream_zinpipe(recording_stream(&owned_a), "a", 1);
  zinpipe a_clone = clonePipe(a);
  zinpipe b = create_binary_stream_zinpipe(recording_stream(&owned_b), "b", 1);
  std::FILE* kept_stream = recording_stream(&kept);
  zinpipe k = create_ascii_stream_zinpipe(kept_stream, "k", 0);
  // Two separate pipes on one stream, neither owning it. Both must keep working through the
  // close-all.
  zinpipe s = zinpipe_create_stream(kept_stream, "s");
  zinpipe m = zinpipe_create_memory();
  zindestroy(create_ascii_stream_zinpipe(recording_stream(&gone), "gone", 1));  // closed already
  chain members = ch_create();
  // Clones go into the list because the tee takes over what it is given, and b and m are still
  // used and destroyed directly below.
  ch_addtoend(members, clonePipe(b));
  ch_addtoend(members, clonePipe(m));
  zinpipe tee = zinpipe_create_tee(members);

  // The count goes by streams closed, not by handles: a with its clone is one, and b with its
  // clone in the tee is another. The stream behind "gone" was closed when its pipe was destroyed
  // and is not counted again.
  EXPECT_EQ(zinpipe_close_owned_streams(), 2);
  EXPECT_EQ(owned_a.closes, 1);
  EXPECT_EQ(owned_b.closes, 1);
  EXPECT_EQ(gone.closes, 1);
  EXPECT_EQ(kept.closes, 0);

  // Closed pipes refuse writes and keep their descriptions; the rest carry on.
  EXPECT_EQ(zinwrite(a, "x", 1), -1);
  EXPECT_EQ(zinprintf(a_clone, "%d", 1), -1);
  EXPECT_EQ(zinwrite(b, "x", 1), -1);
  EXPECT_EQ(zinwrite(tee, "t", 1), -1);  // its memory member still gets the byte
  EXPECT_STREQ(zinpipe_memory_text(m), "t");
  EXPECT_STREQ(zindesc(a), "text file pipe on a");
  EXPECT_EQ(zinwrite(k, "k", 1), 1);
  EXPECT_EQ(zinwrite(s, "s", 1), 1);
  EXPECT_EQ(owned_a.bytes, "");
  EXPECT_EQ(kept.bytes, "ks");
  // A second close-all finds nothing left to close, so calling it repeatedly is harmless and
  // leaves the close counts as they were.
  EXPECT_EQ(zinpipe_close_owned_streams(), 0);

  // Closing a stream does not release its pipe: each handle still needs its zindestroy. The tee
  // releases the clones in its list, so those do not appear here.
  for (zinpipe p : {a, a_clone, b, k, s, m, tee}) zindestroy(p);
  EXPECT_EQ(owned_a.closes, 1) << "destruction closes nothing again";
  EXPECT_EQ(owned_b.closes, 1);
  EXPECT_EQ(kept.closes, 0);
  // Has to wait until k and s are gone, since both pipes write to this stream.
  std::fclose(kept_stream);

  // Pipes made after a close-all are tracked as before.
  Recorder later;
  zinpipe l = create_ascii_stream_zinpipe(recording_stream(&later), "later", 1);
  EXPECT_EQ(zinpipe_close_owned_streams(), 1);
  EXPECT_EQ(later.closes, 1);
  zindestroy(l);
  EXPECT_EQ(later.closes, 1);
}

TEST(ZinPipe, CloseOwnedStreamsNeverClosesAStandardStream) {
  // A pipe told it owns standard input keeps it through the close-all (and closes it only
  // with its last handle, which this test never gives up before the end).
  const int descriptor_flags = fcntl(0, F_GETFD);
  zinpipe in = create_ascii_stream_zinpipe(stdin, "stdin", 1);
  EXPECT_EQ(zinpipe_close_owned_streams(), 0);
  EXPECT_EQ(fcntl(0, F_GETFD), descriptor_flags);
  EXPECT_STREQ(zindesc(in), "text file pipe on stdin");
  zindestroy(in);
}

TEST(ZinPipe, HistoryPipeDefaultsToStandardErrorAndIsNeverReleased) {
  // Standard error is captured before the first write, since the default history pipe sends its
  // text there.
  zvtest::StderrCapture err;
  ASSERT_NE(zinHisDev, nullptr);
  EXPECT_STREQ(zindesc(zinHisDev), "stream pipe on stderr");
  zinpipe clone = clonePipe(zinHisDev);
  zinprintf(zinHisDev, "!!! %s\n", "one");
  zindestroy(clone);
  // The clone is given up first, then the default handle itself. The write that follows works
  // because neither call releases the pipe.
  zindestroy(zinHisDev);  // the default pipe ignores being given up
  zinwrite(zinHisDev, "two\n", 4);
  EXPECT_EQ(err.text(), "!!! one\ntwo\n");
}

TEST(ZinPipe, NullPipeIsAQuietNoOp) {
  // A null pipe gives 0, unlike the -1 of a failed pipe, so callers can tell "nowhere to write"
  // from "could not write".
  EXPECT_EQ(zinprintf(nullptr, "%d", 1), 0);
  EXPECT_EQ(zinwrite(nullptr, "abc", 3), 0);
  EXPECT_STREQ(zindesc(nullptr), "no pipe");
  EXPECT_EQ(clonePipe(nullptr), nullptr);
  EXPECT_STREQ(zinpipe_memory_text(nullptr), "");
  EXPECT_EQ(zinpipe_memory_size(nullptr), 0u);
  zinpipe_memory_clear(nullptr);
  zindestroy(nullptr);
  // A null stream gives no pipe at all, and the null result can be passed on to the other calls as
  // above.
  EXPECT_EQ(create_ascii_stream_zinpipe(nullptr, "x", 1), nullptr);
  EXPECT_EQ(create_binary_stream_zinpipe(nullptr, "x", 1), nullptr);
  EXPECT_EQ(zinpipe_create_stream(nullptr, "x"), nullptr);
  EXPECT_EQ(zinpipe_flush(nullptr), 0);
  EXPECT_EQ(zinpipe_error(nullptr), 0);
}

// ---- Failures are kept and told ---------------------------------------------------------------

std::string full_line(const std::string& desc) {
  return "!! write to " + desc + " failed: " + std::strerror(ENOSPC) + "\n";
}

// Every kind of stream pipe on /dev/full: the bytes fit the stream's buffer, so the write
// succeeds and the flush fails; from then on the pipe refuses everything, and the failure
// is told once.
TEST(ZinPipeFailures, DevFullFailsAtTheFlushAndIsToldOnce) {
  struct Case {
    const char* label;
    zinpipe (*make)(std::FILE*);
    const char* desc;
    // True for the kind of pipe that does not own its stream. The others have closed it by the
    // time their last handle is gone, and closing it here again would be an error.
    bool caller_closes;
  } cases[] = {
      {"text file", [](std::FILE* f) { return create_ascii_stream_zinpipe(f, "/dev/full", 1); }, "text file pipe on /dev/full", false},
      {"binary file", [](std::FILE* f) { return create_binary_stream_zinpipe(f, "/dev/full", 1); }, "binary file pipe on /dev/full", false},
      {"kept stream", [](std::FILE* f) { return zinpipe_create_stream(f, "full"); }, "stream pipe on full", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::FILE* stream = std::fopen("/dev/full", "w");
    ASSERT_NE(stream, nullptr);
    zinpipe pipe = c.make(stream);
    zinpipe clone = clonePipe(pipe);
    zvtest::HistoryCapture history;
    // The 6 bytes of "T=300\n" stay in the stream's buffer, so nothing has reached the device yet
    // and there is no error to report.
    EXPECT_EQ(zinprintf(pipe, "T=%d\n", 300), 6);
    EXPECT_EQ(zinpipe_error(pipe), 0);
    EXPECT_EQ(history.text(), "");
    EXPECT_EQ(zinpipe_flush(pipe), -1);
    EXPECT_EQ(zinpipe_error(pipe), ENOSPC);
    EXPECT_EQ(zinpipe_error(clone), ENOSPC);  // kept by the pipe, not by one handle
    EXPECT_EQ(zinwrite(clone, "x", 1), -1);
    EXPECT_EQ(zinprintf(pipe, "%s", "y"), -1);
    // Even an empty write answers -1 once the pipe has failed, so the result depends on the state
    // of the pipe and not just on the bytes.
    EXPECT_EQ(zinwrite(pipe, "", 0), -1);
    EXPECT_EQ(zinpipe_flush(clone), -1);
    zindestroy(pipe);
    zindestroy(clone);
    if (c.caller_closes) std::fclose(stream);  // fails as well, unseen by the pipe
    // Checked after both handles are gone, so that a second message from the refused writes, the
    // repeated flush or the release would be seen too.
    EXPECT_EQ(history.text(), full_line(c.desc));
  }
}

TEST(ZinPipeFailures, AWriteLargerThanTheBufferFailsAtOnce) {
  std::FILE* stream = std::fopen("/dev/full", "w");
  ASSERT_NE(stream, nullptr);
  zinpipe pipe = create_ascii_stream_zinpipe(stream, "/dev/full", 1);
  zvtest::HistoryCapture history;
  // 65536 bytes do not fit the stream's buffer, so the device refuses them during the write itself
  // and no flush is needed to find out.
  const std::string big(1 << 16, 'x');
  EXPECT_EQ(zinwrite(pipe, big.data(), big.size()), -1);
  EXPECT_EQ(zinpipe_error(pipe), ENOSPC);
  EXPECT_EQ(history.text(), full_line("text file pipe on /dev/full"));
  zindestroy(pipe);  // the close fails too, but the failure was told already
  EXPECT_EQ(history.text(), full_line("text file pipe on /dev/full"));
}

TEST(ZinPipeFailures, AFailedCloseIsToldAndNotCounted) {
  char name[] = "/tmp/zvpipe_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // mkstemp is used to reserve a unique name. Its descriptor is not needed, as the file is opened
  // again by name below.
  close(fd);
  std::FILE* good = std::fopen(name, "w");
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_TRUE(good != nullptr && full != nullptr);
  zinpipe good_pipe = create_ascii_stream_zinpipe(good, name, 1);
  zinpipe full_pipe = create_binary_stream_zinpipe(full, "/dev/full", 1);
  zvtest::HistoryCapture history;
  EXPECT_EQ(zinwrite(good_pipe, "kept\n", 5), 5);
  EXPECT_EQ(zinwrite(full_pipe, "lost\n", 5), 5);  // still in the buffer
  // Two streams are owned but the result is 1: closing flushes the buffer, which works for the
  // temporary file and fails for /dev/full.
  EXPECT_EQ(zinpipe_close_owned_streams(), 1);
  EXPECT_EQ(history.text(), full_line("binary file pipe on /dev/full"));
  EXPECT_EQ(zinpipe_error(full_pipe), ENOSPC);
  EXPECT_EQ(zinpipe_error(good_pipe), 0);
  EXPECT_EQ(zinpipe_flush(good_pipe), 0);  // closed, nothing waiting
  // The failure outlives the closing of the stream: this pipe goes on answering -1, while the
  // cleanly closed one answers 0.
  EXPECT_EQ(zinpipe_flush(full_pipe), -1);
  zindestroy(good_pipe);
  zindestroy(full_pipe);
  std::FILE* in = std::fopen(name, "r");
  ASSERT_NE(in, nullptr);
  char text[16] = {};
  // One byte less than the array is read, so the zeroed last byte still ends the text for the
  // comparison below.
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, in), 5u);
  std::fclose(in);
  EXPECT_STREQ(text, "kept\n");
  std::remove(name);
  EXPECT_EQ(history.text(), full_line("binary file pipe on /dev/full"));
}

TEST(ZinPipeFailures, AFailingTeeMemberIsNamedAndTheTeeAnswersForIt) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  zinpipe memory = zinpipe_create_memory();
  zinpipe view = clonePipe(memory);
  chain inner = ch_create();
  // The failing pipe sits one tee further down, so its error has to come up through two tees
  // before the outer one can report it.
  ch_addtoend(inner, create_ascii_stream_zinpipe(full, "/dev/full", 1));
  chain outer = ch_create();
  ch_addtoend(outer, memory);
  ch_addtoend(outer, zinpipe_create_tee(inner));
  zinpipe tee = zinpipe_create_tee(outer);
  zvtest::HistoryCapture history;
  // Succeeds because "ab" is just buffered by the stream. The error of the tee is 0 until the
  // flush reaches the device.
  EXPECT_EQ(zinwrite(tee, "ab", 2), 2);
  EXPECT_EQ(zinpipe_error(tee), 0);
  EXPECT_EQ(zinpipe_flush(tee), -1);
  EXPECT_EQ(zinpipe_error(tee), ENOSPC);
  // The failed member deep inside turns the result into -1, yet the memory pipe in the outer list
  // still gets "cd".
  EXPECT_EQ(zinwrite(tee, "cd", 2), -1);
  EXPECT_EQ(memory_text(view), "abcd");
  EXPECT_EQ(history.text(), full_line("text file pipe on /dev/full"));
  zindestroy(tee);
  EXPECT_EQ(history.text(), full_line("text file pipe on /dev/full"));
  zindestroy(view);
}

// The history pipe's own failure cannot be told on it: it goes to standard error, once,
// and telling it does not loop.
TEST(ZinPipeFailures, TheHistoryPipeFailingIsToldOnStandardError) {
  std::FILE* full_history = std::fopen("/dev/full", "w");
  std::FILE* full_out = std::fopen("/dev/full", "w");
  ASSERT_TRUE(full_history != nullptr && full_out != nullptr);
  // Without a buffer, the message about the other pipe fails as it is written. With one it would
  // wait there, and the error checked below would still be 0.
  setvbuf(full_history, nullptr, _IONBF, 0);
  zinpipe history = create_ascii_stream_zinpipe(full_history, "history", 1);
  zinpipe out = create_ascii_stream_zinpipe(full_out, "out", 1);
  zvtest::StderrCapture err;
  // zinHisDev is shared by the whole process, so the old value must be put back before the history
  // pipe is destroyed, or it would be left naming a released pipe. No ASSERT may stand between, as
  // it would return early and skip the restore.
  zinpipe saved = zinHisDev;
  zinHisDev = history;
  EXPECT_EQ(zinwrite(out, "x", 1), 1);
  EXPECT_EQ(zinpipe_flush(out), -1);
  EXPECT_EQ(zinpipe_error(history), ENOSPC);
  EXPECT_EQ(zinprintf(history, "%s\n", "more"), -1);
  zinHisDev = saved;
  // Standard error holds just the failure of the history pipe. The message about out was lost with
  // the write that failed, and the later "more" adds nothing.
  EXPECT_EQ(err.text(), full_line("text file pipe on history"));
  zindestroy(out);
  zindestroy(history);
}

// A small file system that fills up, then gets room again: the file holds a prefix of what
// was written, never a hole where bytes were refused.
TEST(ZinPipeFailures, AFullFileSystemLeavesAPrefixAndNoHole) {
  char dir[] = "/tmp/zvtmpfs_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  if (mount("zvtest", dir, "tmpfs", 0, "size=64k") != 0) {
    // Saved first because rmdir may change errno before the skip message is built.
    const int error = errno;
    rmdir(dir);
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(error) << "): the /dev/full tests stand in";
  }
  struct Unmount {  // also when an assertion ends the test early
    const char* dir;
    ~Unmount() {
      // A lazy unmount also works while a file on the file system is still open, which can happen
      // when an assertion returns before the pipe is destroyed.
      umount2(dir, MNT_DETACH);
      rmdir(dir);
    }
  } unmount{dir};
  const std::string filler = std::string(dir) + "/filler";
  const std::string data = std::string(dir) + "/data.txt";
  {
    std::FILE* f = std::fopen(filler.c_str(), "w");
    ASSERT_NE(f, nullptr);
    const std::string block(4096, 'f');
    // Eight blocks of 4096 bytes take 32 KiB, half of the 64k, so removing this file later gives
    // back plenty of room.
    for (int i = 0; i < 8; ++i) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  std::FILE* stream = std::fopen(data.c_str(), "w");
  ASSERT_NE(stream, nullptr);
  zinpipe pipe = create_ascii_stream_zinpipe(stream, data.c_str(), 1);
  zvtest::HistoryCapture history;
  std::string sent;
  int record = 0;
  // Each record is 24 bytes, so some 1365 of them fill the remaining 32 KiB. The limit of 20000,
  // about 480000 bytes, just keeps the loop from running on if no error is ever reported.
  for (; record < 20000 && zinpipe_error(pipe) == 0; ++record) {
    char line[64];
    std::snprintf(line, sizeof line, "record %05d of the run\n", record);
    // Records are kept when the pipe accepted them, which may mean no more than that they were
    // buffered. The file can therefore end earlier than sent, which is why the check below asks
    // for a prefix and not for equality.
    if (zinprintf(pipe, "record %05d of the run\n", record) > 0) sent += line;
  }
  EXPECT_LT(record, 20000) << "the file system never filled";
  EXPECT_EQ(zinpipe_error(pipe), ENOSPC);
  std::remove(filler.c_str());  // room again: later records must not land after a gap
  // Had the pipe started writing again now that there is room, these records would follow the lost
  // ones and the file would no longer be a prefix.
  for (int more = 0; more < 100; ++more) EXPECT_EQ(zinprintf(pipe, "late %d\n", more), -1);
  EXPECT_EQ(zinpipe_flush(pipe), -1);
  zindestroy(pipe);
  std::FILE* in = std::fopen(data.c_str(), "r");
  ASSERT_NE(in, nullptr);
  std::string held;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) held.append(buffer, n);
  std::fclose(in);
  EXPECT_FALSE(held.empty());
  EXPECT_EQ(sent.compare(0, held.size(), held), 0) << "the file is no prefix of what was written";
  EXPECT_EQ(history.text(), full_line("text file pipe on " + data));
}

// ---- Tees: bounded fan-out, any depth ------------------------------------------------------

TEST(ZinPipeTees, FanOutIsBoundedAt1024Pipes) {
  struct Case {
    const char* label;
    int members;
    bool made;
  } cases[] = {{"1024 members", 1024, true}, {"1025 members", 1025, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zvtest::HistoryCapture history;
    chain members = ch_create();
    // The members have no other handles, so for the refused list the tee call is the last chance
    // to release them.
    for (int i = 0; i < c.members; ++i) ch_addtoend(members, zinpipe_create_memory());
    zinpipe tee = zinpipe_create_tee(members);  // takes the members also when it refuses
    EXPECT_EQ(tee != nullptr, c.made);
    // The message gives the number of pipes the tee would have reached, so 1025 members are
    // reported as 1025.
    EXPECT_EQ(history.text(), c.made ? "" : "!! tee refused: it would reach 1025 pipes, more than 1024\n");
    // Does nothing for the refused case, where tee is null.
    zindestroy(tee);
  }
}

// T = tee(T, T) forty times: the first ten double the pipes reached, up to 1024; the next
// is refused, and with no T left (as a script's opentee of no pipes) so is every later one.
TEST(ZinPipeTees, ATeeOfItselfDoublesOnlyUpToTheBound) {
  zvtest::HistoryCapture history;
  zinpipe memory = zinpipe_create_memory();
  zinpipe view = clonePipe(memory);
  zinpipe t = memory;
  int refused = 0;
  for (int i = 0; i < 40; ++i) {
    // After the refusal t stays null, so no further tee is tried and the history gets no second
    // line.
    if (t == nullptr) {
      ++refused;
      continue;
    }
    chain members = ch_create();
    // The clone must be taken before t is replaced. The list then holds two handles on the same
    // pipe, and the old t passes to the new tee along with them.
    ch_addtoend(members, clonePipe(t));
    ch_addtoend(members, t);
    t = zinpipe_create_tee(members);
    if (t == nullptr) ++refused;
  }
  // Rounds 0 to 9 reach 2, 4 and so on up to 1024. Round 10 would reach 2048 and is refused, and
  // rounds 11 to 39 find no pipe: 1 + 29 = 30.
  EXPECT_EQ(refused, 30);
  EXPECT_EQ(history.text(), "!! tee refused: it would reach 2048 pipes, more than 1024\n");
  EXPECT_EQ(t, nullptr);
  zindestroy(view);
}

TEST(ZinPipeTees, TheBoundCountsEveryWayToAPipe) {
  zvtest::HistoryCapture history;
  zinpipe memory = zinpipe_create_memory();
  zinpipe view = clonePipe(memory);
  zinpipe t = memory;
  for (int i = 0; i < 10; ++i) {
    chain members = ch_create();
    ch_addtoend(members, clonePipe(t));
    ch_addtoend(members, t);
    t = zinpipe_create_tee(members);
    ASSERT_NE(t, nullptr);
  }
  EXPECT_EQ(zinwrite(t, "x", 1), 1);
  // Ten doublings make 2^10 ways to a single buffer, and one byte arrives once for each of them.
  // The write itself still returns 1.
  EXPECT_EQ(zinpipe_memory_size(view), 1024u);
  zindestroy(t);
  zindestroy(view);
  EXPECT_EQ(history.text(), "");
}

TEST(ZinPipeTees, AMillionDeepTeeIsWrittenFlushedAndReleased) {
  zvtest::HistoryCapture history;
  zinpipe memory = zinpipe_create_memory();
  zinpipe view = clonePipe(memory);
  zinpipe t = memory;
  // Each tee has one member, so the number of pipes reached stays at 1 and the bound is never met,
  // however deep the nesting grows. Code that called itself once per level would need a million
  // stack frames to write, flush or release this.
  for (int i = 0; i < 1000000; ++i) {
    chain members = ch_create();
    ch_addtoend(members, t);
    t = zinpipe_create_tee(members);
    ASSERT_NE(t, nullptr);
  }
  EXPECT_EQ(zinprintf(t, "%s=%d\n", "T", 300), 6);
  EXPECT_EQ(zinpipe_flush(t), 0);
  EXPECT_EQ(zinpipe_error(t), 0);
  // One copy of the text: depth alone does not multiply what arrives, unlike the doubled tees
  // above.
  EXPECT_EQ(memory_text(view), "T=300\n");
  zindestroy(t);
  EXPECT_EQ(memory_text(view), "T=300\n");
  zindestroy(view);
  EXPECT_EQ(history.text(), "");
}

}  // namespace
