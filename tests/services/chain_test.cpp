/*
 * Exercises a linked list of bare pointers that carries its own cursor: ch_top sets it to the
 * first item, ch_next moves it on, and ch_get, ch_replcur and ch_unlinkcur act where it stands.
 * Since the cursor belongs to the list, any walk, items_of included, moves it, and a test calls
 * ch_top again before it works by position. The items belong to the tests: ch_destroy hands each
 * to a callback, ch_destroylist frees the list alone. The later tests cover nested lists, lists
 * made after others were destroyed, two threads at once and a million items.
 */
#include <zinvalue/services/chain.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Reads each item as an int, so it suits only lists of int pointers. The cursor is past the end
// afterwards, whatever its place before.
std::vector<int> items_of(chain list) {
  std::vector<int> out;
  for (ch_top(list); !ch_end(list); ch_next(list)) out.push_back(*static_cast<int*>(ch_get(list)));
  return out;
}

// Globals, because the release callback gets only the item; a test resets them before the destroy
// it measures.
int released_sum = 0;
std::vector<int> released_order;
void release_int(void* item) {
  released_sum += *static_cast<int*>(item);
  released_order.push_back(*static_cast<int*>(item));
}

// With no first item to stand on, ch_top leaves the cursor at the end, where reading and unlinking
// both give null.
TEST(Chain, EmptyListIsAtEndAfterTop) {
  chain list = ch_create();
  ch_top(list);
  EXPECT_NE(ch_end(list), 0);
  EXPECT_EQ(ch_length(list), 0);
  EXPECT_EQ(ch_get(list), nullptr);
  EXPECT_EQ(ch_unlinkcur(list), nullptr);
  ch_destroylist(list);
}

TEST(Chain, AppendKeepsOrderAndCursorWalksIt) {
  int a = 1, b = 2, c = 3;
  chain list = ch_create();
  ch_addtoend(list, &a);
  ch_addtoend(list, &b);
  ch_addtoend(list, &c);
  EXPECT_EQ(ch_length(list), 3);
  EXPECT_EQ(items_of(list), (std::vector<int>{1, 2, 3}));
  EXPECT_NE(ch_end(list), 0);  // a finished walk leaves the cursor past the end
  ch_destroylist(list);
}

TEST(Chain, UnlinkAndReplaceAtCursor) {
  int a = 1, b = 2, c = 3, d = 4;
  chain list = ch_create();
  for (int* p : {&a, &b, &c}) ch_addtoend(list, p);
  ch_top(list);
  ch_next(list);
  EXPECT_EQ(ch_unlinkcur(list), &b);
  EXPECT_EQ(ch_get(list), &c);  // the cursor moves on to the next item
  // Replacing returns the old item and keeps the cursor in place, so the next ch_get gives the new
  // one.
  EXPECT_EQ(ch_replcur(list, &d), &c);
  EXPECT_EQ(ch_get(list), &d);
  EXPECT_EQ(items_of(list), (std::vector<int>{1, 4}));
  EXPECT_EQ(ch_length(list), 2);
  // Needed because items_of left the cursor past the end, where ch_unlinkcur would give null.
  ch_top(list);
  EXPECT_EQ(ch_unlinkcur(list), &a);
  // No ch_next in between: unlinking the first item already put the cursor on the second.
  EXPECT_EQ(ch_unlinkcur(list), &d);
  EXPECT_EQ(ch_unlinkcur(list), nullptr);
  EXPECT_EQ(ch_length(list), 0);
  ch_addtoend(list, &a);  // an emptied list is whole again
  EXPECT_EQ(items_of(list), (std::vector<int>{1}));
  ch_destroylist(list);
}

// The value library's head unlinks the first item; repl_elem replaces the n-th item
// reached by ch_top and n - 1 steps, at every position from the first to the last.
TEST(Chain, UnlinkAndReplaceAtEveryPositionAsTheListFunctionsUseThem) {
  int items[4] = {10, 20, 30, 40};
  int fresh = 99;
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    chain list = ch_create();
    for (int& item : items) ch_addtoend(list, &item);
    ch_top(list);
    // For n = 3 two steps reach the item 30, and the list becomes 10, 20, 99, 40.
    for (int i = 1; i < n; ++i) ch_next(list);
    EXPECT_EQ(ch_replcur(list, &fresh), &items[n - 1]);
    std::vector<int> expected = {10, 20, 30, 40};
    expected[n - 1] = 99;
    EXPECT_EQ(items_of(list), expected);
    EXPECT_EQ(ch_length(list), 4);
    ch_destroylist(list);
  }
  // Unlinking the only item empties the list from both ends at once; the cursor has to be at the
  // end straight away and again after ch_top.
  chain one = ch_create();
  ch_addtoend(one, &items[0]);
  ch_top(one);
  EXPECT_EQ(ch_unlinkcur(one), &items[0]);
  EXPECT_EQ(ch_length(one), 0);
  EXPECT_NE(ch_end(one), 0);
  ch_top(one);
  EXPECT_NE(ch_end(one), 0);
  ch_destroylist(one);
}

TEST(Chain, PastTheEndNothingChanges) {
  int a = 1, b = 2;
  chain list = ch_create();
  ch_addtoend(list, &a);
  ch_top(list);
  ch_next(list);
  EXPECT_NE(ch_end(list), 0);
  EXPECT_EQ(ch_get(list), nullptr);
  EXPECT_EQ(ch_replcur(list, &b), nullptr);
  EXPECT_EQ(ch_unlinkcur(list), nullptr);
  ch_next(list);  // stays past the end
  EXPECT_NE(ch_end(list), 0);
  EXPECT_EQ(items_of(list), (std::vector<int>{1}));
  ch_destroylist(list);
}

TEST(Chain, DestroyReleasesEveryItemOnceAndDestroyListNone) {
  // Each value fills its own decimal place, so 321 means one release of each, and a skipped or
  // repeated item would show in its digit.
  int a = 1, b = 20, c = 300;
  chain list = ch_create();
  for (int* p : {&a, &b, &c}) ch_addtoend(list, p);
  released_sum = 0;
  released_order.clear();
  ch_destroy(list, release_int);
  EXPECT_EQ(released_sum, 321);
  EXPECT_EQ(released_order, (std::vector<int>{1, 20, 300}));

  list = ch_create();
  ch_addtoend(list, &a);
  released_sum = 0;
  ch_destroylist(list);
  EXPECT_EQ(released_sum, 0);
}

// A null list has length 0 and is at its end, so the usual walking loop runs no rounds on it; the
// calls without a result just return.
TEST(Chain, NullListIsAQuietEmptyList) {
  int a = 1;
  EXPECT_EQ(ch_length(nullptr), 0);
  EXPECT_NE(ch_end(nullptr), 0);
  EXPECT_EQ(ch_get(nullptr), nullptr);
  EXPECT_EQ(ch_unlinkcur(nullptr), nullptr);
  EXPECT_EQ(ch_replcur(nullptr, &a), nullptr);
  ch_top(nullptr);
  ch_next(nullptr);
  ch_addtoend(nullptr, &a);
  ch_destroy(nullptr, release_int);
  ch_destroylist(nullptr);
}

TEST(Chain, NestedListsHaveIndependentCursors) {
  int a = 1, b = 2;
  chain outer = ch_create();
  chain inner = ch_create();
  ch_addtoend(inner, &a);
  ch_addtoend(inner, &b);
  ch_addtoend(outer, inner);
  // The same inner list is stored twice. Its two items are counted on each outer round, 2 + 2 = 4,
  // because ch_top rewinds the inner cursor and leaves the outer one alone.
  ch_addtoend(outer, inner);
  int seen = 0;
  for (ch_top(outer); !ch_end(outer); ch_next(outer)) {
    chain in = static_cast<chain>(ch_get(outer));
    for (ch_top(in); !ch_end(in); ch_next(in)) ++seen;
  }
  EXPECT_EQ(seen, 4);
  // Destroyed on its own and just once, although outer holds it twice; ch_destroylist then frees
  // outer without touching the items it points to.
  ch_destroylist(inner);
  ch_destroylist(outer);
}

// A list made after others were destroyed starts as empty as the first one did, whatever the
// destroyed ones held (nodes past the first few, unlinked nodes, a cursor mid-way), and lists
// alive at once never share a node. Run from two threads at once too.
void lists_made_after_others_start_empty(int seed) {
  // The highest index used stays below 11 * 20 + 40 = 260. The callers' seeds lie 1000 apart, so a
  // value from the other thread's lists can't pass for one of these.
  std::vector<int> values(300);
  for (size_t i = 0; i < values.size(); ++i) values[i] = seed + static_cast<int>(i);
  for (int round = 0; round < 50; ++round) {
    std::vector<chain> alive;
    for (int n = 0; n < 12; ++n) {
      chain list = ch_create();
      ASSERT_NE(list, nullptr);
      ch_top(list);
      ASSERT_NE(ch_end(list), 0);
      ASSERT_EQ(ch_length(list), 0);
      ASSERT_EQ(ch_get(list), nullptr);
      // Lengths vary from 0 to 39 with round and list: in round 0, list 3 gets 39 items and list 4
      // gets 52 % 40 = 12. The check below repeats this formula, so the two must change together.
      const int count = (round * 7 + n * 13) % 40;
      for (int i = 0; i < count; ++i) ch_addtoend(list, &values[static_cast<size_t>(n * 20 + i)]);
      ch_top(list);
      if (count > 2) {
        // Takes out the second item and leaves the cursor on the third, so the list is later
        // destroyed with an unlinked node behind it and its cursor mid-way.
        ch_next(list);
        ch_unlinkcur(list);
      }
      alive.push_back(list);
    }
    // Checked only once all twelve lists are filled, so a node shared by two of them would show as
    // a wrong value.
    for (size_t n = 0; n < alive.size(); ++n) {
      const int count = static_cast<int>((round * 7 + n * 13) % 40);
      std::vector<int> expected;
      for (int i = 0; i < count; ++i)
        if (!(count > 2 && i == 1)) expected.push_back(values[n * 20 + static_cast<size_t>(i)]);
      ASSERT_EQ(items_of(alive[n]), expected) << "round " << round << " list " << n;
    }
    // Destroyed before the next round, whose new lists may then get the same memory back.
    for (chain list : alive) ch_destroylist(list);
  }
}

TEST(Chain, ListsMadeAfterOthersWereDestroyedStartEmpty) {
  // Runs alone first, so lists have already been made and destroyed when the two threads start.
  lists_made_after_others_start_empty(0);
  std::thread other(lists_made_after_others_start_empty, 1000);
  lists_made_after_others_start_empty(2000);
  // Joined before the test returns, since a std::thread destroyed while joinable ends the program.
  other.join();
}

TEST(Chain, LargeListAppendsAndUnlinksInConstantTime) {
  // A quadratic append or unlink would make this take minutes, not milliseconds.
  static int value = 7;
  chain list = ch_create();
  // The same pointer is added a million times; the list doesn't mind duplicates.
  for (int i = 0; i < 1000000; ++i) ch_addtoend(list, &value);
  EXPECT_EQ(ch_length(list), 1000000);
  // The loop below needs no ch_next: each unlink moves the cursor to the following item, and the
  // last one leaves it past the end.
  ch_top(list);
  while (!ch_end(list)) ch_unlinkcur(list);
  EXPECT_EQ(ch_length(list), 0);
  ch_destroylist(list);
}

}  // namespace
