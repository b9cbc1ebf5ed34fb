// The library called from four threads in turn, under one lock, as a host with threads
// calls it. Each round touches the state every thread shares: the global parameter table
// (P_AMB among it), the expression service's cache, the history pipe and the pipe
// service's list of the files the library opened. Run under ThreadSanitizer by the tsan
// preset, which reports any access the lock does not order.
#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/values.h"

namespace {

using zvtest::Val;

std::mutex library;  // every call into the library is made holding it

constexpr int kThreads = 4;
constexpr int kRounds = 200;

// The names of the expressions the threads compile: more than the cache holds, so that
// entries are evicted by one thread and compiled again by another.
// (Appended, not literal + temporary, which g++ 12 at -O3 mistakes for an overlapping copy.)
std::string expression(int n) { return std::string("^T").append(std::to_string(n % 24)).append("_[0-9]+$"); }
std::string numbered(const char* prefix, int n) { return std::string(prefix).append(std::to_string(n)); }

void round_of(int thread, int round, const std::string& folder) {
  std::lock_guard<std::mutex> hold(library);

  const std::string name = numbered("THREAD", thread);
  Val set, read;
  value_assign_int(set.get(), thread * 100000 + round);
  param_set(name.c_str(), set.get(), nullptr, nullptr);
  param_read(name.c_str(), read.get(), nullptr, nullptr);
  ASSERT_EQ(read->type, VALUE_NUMBER);
  EXPECT_EQ(read->number.ival, thread * 100000 + round);

  Val pressure;
  value_assign_int(pressure.get(), 100000 + thread);
  param_set("P_AMB", pressure.get(), nullptr, nullptr);
  EXPECT_EQ(ptab_ambient_pressure, 100000 + thread);

  pat_regexp* compiled = pat_regcomp(expression(thread + round).c_str());
  ASSERT_NE(compiled, nullptr);
  const std::string subject = numbered("T", (thread + round) % 24).append("_").append(std::to_string(round));
  EXPECT_NE(pat_regexec(compiled, subject.c_str()), 0) << subject;
  EXPECT_EQ(pat_regexec(compiled, "T_no"), 0);
  pat_regfree(compiled);

  // The swap of the history pipe, the calls whose messages it catches and the restore are
  // all under the one lock: another thread's messages cannot land in this pipe.
  zinpipe saved = zinHisDev, caught = zinpipe_create_memory();
  zinHisDev = caught;
  Val mass, unit, shown;
  value_assign_string(mass.get(), strdup("2.5 {KG}"));
  value_assign_string(unit.get(), strdup("FURLONG"));
  value_change_uom(mass.get(), unit.get(), shown.get(), nullptr);
  zinHisDev = saved;
  EXPECT_STREQ(zinpipe_memory_text(caught), "!! unknown UOM FURLONG unable to coerce 2.5 {KG} to {FURLONG}\n");
  zindestroy(caught);

  const std::string path = folder + numbered("/thread", thread) + ".txt";
  Val file;
  zvtest::make_list(file.get(), {[&path](Value* v) { value_assign_string(v, strdup(path.c_str())); },
                                 [](Value* v) { value_assign_id(v, strdup("APPEND")); }});
  value_openfile(file.get());
  ASSERT_EQ(file->type, VALUE_PIPE);
  EXPECT_EQ(zinprintf(file->pipe, "%d\n", round), static_cast<int>(std::to_string(round).size()) + 1);
  if (round % 10 == 0) {
    // Only this thread's file is open: the others close theirs before they let go.
    EXPECT_EQ(value_close_all_files_opened_by_zinvalue(), 1);
  }
  value_destroy(file.get());
}

TEST(Threads, FourThreadsInTurnUnderOneLock) {
  char pattern[] = "/tmp/zvthreads_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &folder] {
      for (int round = 0; round < kRounds; ++round) round_of(t, round, folder);
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    const std::string name = numbered("THREAD", t);
    Val read;
    param_read(name.c_str(), read.get(), nullptr, nullptr);
    EXPECT_EQ(read->number.ival, t * 100000 + kRounds - 1);
    param_undef(name.c_str(), nullptr);
    // Every round's line is in its thread's file, in order, the closed ones too.
    const std::string path = folder + numbered("/thread", t) + ".txt";
    std::FILE* in = std::fopen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    int expected = 0, got = 0;
    while (std::fscanf(in, "%d", &got) == 1) EXPECT_EQ(got, expected++);
    std::fclose(in);
    EXPECT_EQ(expected, kRounds);
    std::remove(path.c_str());
  }
  rmdir(folder.c_str());
  zinuom_modify_p_amb(101325);
}

}  // namespace
