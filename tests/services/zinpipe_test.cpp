#include <zinvalue/services/zinpipe.h>

#include <fcntl.h>
#include <gtest/gtest.h>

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
  std::string bytes;
  int closes = 0;
  bool refuse_writes = false;
};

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

std::FILE* recording_stream(Recorder* r) {
  cookie_io_functions_t io{nullptr, record_write, nullptr, record_close};
  std::FILE* stream = fopencookie(r, "w", io);
  setvbuf(stream, nullptr, _IONBF, 0);  // every write reaches the recorder at once
  return stream;
}

std::string memory_text(zinpipe pipe) {
  return std::string(zinpipe_memory_text(pipe), zinpipe_memory_size(pipe));
}

TEST(ZinPipe, ClonesShareOnePipeAndMayBeDestroyedInEitherOrder) {
  for (bool original_first : {true, false}) {
    SCOPED_TRACE(original_first ? "original destroyed first" : "clone destroyed first");
    zinpipe original = zinpipe_create_memory();
    zinpipe clone = clonePipe(original);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, original);
    zinprintf(original, "a%d", 1);
    zinprintf(clone, "b%d", 2);
    EXPECT_EQ(memory_text(original), "a1b2");
    EXPECT_EQ(memory_text(clone), "a1b2");
    zinpipe first = original_first ? original : clone;
    zinpipe survivor = original_first ? clone : original;
    zindestroy(first);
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
  EXPECT_EQ(zinwrite(pipe, "ignored", 0), 0);
  EXPECT_EQ(zinpipe_memory_size(pipe), 3u);
  zinpipe_memory_clear(pipe);
  EXPECT_EQ(zinpipe_memory_size(pipe), 0u);
  EXPECT_STREQ(zinpipe_memory_text(pipe), "");
  zinprintf(pipe, "%s", "again");
  EXPECT_STREQ(zinpipe_memory_text(pipe), "again");
  EXPECT_STREQ(zindesc(pipe), "memory pipe");
  zindestroy(pipe);
}

TEST(ZinPipe, PrintfFormatsLongTextsWhole) {
  const std::string long_text(100000, 'q');
  zinpipe pipe = zinpipe_create_memory();
  EXPECT_EQ(zinprintf(pipe, "<%s|%d|%g>", long_text.c_str(), -7, 2.5),
            static_cast<int>(long_text.size()) + 9);
  EXPECT_EQ(memory_text(pipe), "<" + long_text + "|-7|2.5>");
  zindestroy(pipe);
}

TEST(ZinPipe, PrintfConversionsTheLibraryUses) {
  struct Case {
    const char* label;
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
    EXPECT_EQ(c.print(pipe), static_cast<int>(std::strlen(c.text)));
    EXPECT_EQ(memory_text(pipe), c.text);
    zindestroy(pipe);
  }
  // Either side of the size at which formatting moves to the heap.
  for (size_t size : {255u, 256u, 257u}) {
    SCOPED_TRACE(size);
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
  std::mt19937_64 random(7);
  std::vector<double> reals = {0.0, -0.0, 1e-5, 1e-4, 123456, 1234567, 999999.5, 0.1, 2.5, 1e300, 5e-324,
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::nan(""), -std::nan("")};
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = random();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    reals.push_back(x);
    reals.push_back(static_cast<double>(random() % 100000000) / std::pow(10.0, static_cast<double>(random() % 12)));
  }
  zinpipe pipe = zinpipe_create_memory();
  char expected[512];
  int differ = 0;
  for (double x : reals) {
    zinpipe_memory_clear(pipe);
    const int n = zinprintf(pipe, "%g {%s}", x, "KG");
    std::snprintf(expected, sizeof expected, "%g {%s}", x, "KG");
    if ((memory_text(pipe) != expected || n != static_cast<int>(std::strlen(expected))) && differ++ < 5)
      ADD_FAILURE() << memory_text(pipe) << " vs " << expected;
  }
  EXPECT_EQ(differ, 0);
  struct Case {
    const char* label;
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
  EXPECT_EQ(recorder.bytes, expected);
  zindestroy(memory);
}

TEST(ZinPipe, MemoryPipeCanTakeItsOwnText) {
  // Growing the buffer moves the text that is being written.
  zinpipe pipe = zinpipe_create_memory();
  zinwrite(pipe, "0123456789", 10);
  std::string expected = "0123456789";
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(zinwrite(pipe, zinpipe_memory_text(pipe), zinpipe_memory_size(pipe)), static_cast<int>(expected.size()));
    expected += expected;
  }
  EXPECT_EQ(zinwrite(pipe, zinpipe_memory_text(pipe) + 3, 4), 4);
  expected += "3456";
  EXPECT_EQ(memory_text(pipe), expected);
  zindestroy(pipe);
}

TEST(ZinPipe, TeeWritesToEveryMemberAndOwnsThem) {
  zinpipe left = zinpipe_create_memory();
  zinpipe right = zinpipe_create_memory();
  zinpipe left_view = clonePipe(left);  // outlives the tee's handle on the same pipe
  chain members = ch_create();
  ch_addtoend(members, left);
  ch_addtoend(members, right);
  zinpipe tee = zinpipe_create_tee(members);
  EXPECT_STREQ(zindesc(tee), "tee of 2 pipes");
  EXPECT_EQ(zinprintf(tee, "%s=%d\n", "T", 300), 6);
  EXPECT_EQ(memory_text(left_view), "T=300\n");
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
  ch_addtoend(members, create_ascii_stream_zinpipe(recording_stream(&refusing), "bad", 1));
  ch_addtoend(members, memory);
  zinpipe tee = zinpipe_create_tee(members);
  EXPECT_EQ(zinwrite(tee, "xy", 2), -1);
  EXPECT_EQ(memory_text(view), "xy");
  zindestroy(tee);
  EXPECT_EQ(refusing.closes, 1);
  zindestroy(view);
}

TEST(ZinPipe, StreamPipesKeepTheirOwnNameAndCloseOnlyWhenOwning) {
  struct Case {
    const char* label;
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
    char* name = c.name ? strdup(c.name) : nullptr;
    zinpipe pipe = c.make(stream, name, c.owns);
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
    EXPECT_EQ(recorder.bytes, "ab42");
    EXPECT_EQ(recorder.closes, c.closes_after);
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
  EXPECT_EQ(std::fread(back, 1, sizeof back, file), 3u);
  EXPECT_EQ(std::memcmp(back, "\x01\x00\x02", 3), 0);
  std::fclose(file);
}

TEST(ZinPipe, RefusedWritesReportMinusOne) {
  Recorder recorder;
  recorder.refuse_writes = true;
  zinpipe pipe = create_ascii_stream_zinpipe(recording_stream(&recorder), "full", 1);
  EXPECT_EQ(zinwrite(pipe, "abc", 3), -1);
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
  zinpipe s = zinpipe_create_stream(kept_stream, "s");
  zinpipe m = zinpipe_create_memory();
  zindestroy(create_ascii_stream_zinpipe(recording_stream(&gone), "gone", 1));  // closed already
  chain members = ch_create();
  ch_addtoend(members, clonePipe(b));
  ch_addtoend(members, clonePipe(m));
  zinpipe tee = zinpipe_create_tee(members);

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
  EXPECT_EQ(zinpipe_close_owned_streams(), 0);

  for (zinpipe p : {a, a_clone, b, k, s, m, tee}) zindestroy(p);
  EXPECT_EQ(owned_a.closes, 1) << "destruction closes nothing again";
  EXPECT_EQ(owned_b.closes, 1);
  EXPECT_EQ(kept.closes, 0);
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
  zvtest::StderrCapture err;
  ASSERT_NE(zinHisDev, nullptr);
  EXPECT_STREQ(zindesc(zinHisDev), "stream pipe on stderr");
  zinpipe clone = clonePipe(zinHisDev);
  zinprintf(zinHisDev, "!!! %s\n", "one");
  zindestroy(clone);
  zindestroy(zinHisDev);  // the default pipe ignores being given up
  zinwrite(zinHisDev, "two\n", 4);
  EXPECT_EQ(err.text(), "!!! one\ntwo\n");
}

TEST(ZinPipe, NullPipeIsAQuietNoOp) {
  EXPECT_EQ(zinprintf(nullptr, "%d", 1), 0);
  EXPECT_EQ(zinwrite(nullptr, "abc", 3), 0);
  EXPECT_STREQ(zindesc(nullptr), "no pipe");
  EXPECT_EQ(clonePipe(nullptr), nullptr);
  EXPECT_STREQ(zinpipe_memory_text(nullptr), "");
  EXPECT_EQ(zinpipe_memory_size(nullptr), 0u);
  zinpipe_memory_clear(nullptr);
  zindestroy(nullptr);
  EXPECT_EQ(create_ascii_stream_zinpipe(nullptr, "x", 1), nullptr);
  EXPECT_EQ(create_binary_stream_zinpipe(nullptr, "x", 1), nullptr);
  EXPECT_EQ(zinpipe_create_stream(nullptr, "x"), nullptr);
}

}  // namespace
