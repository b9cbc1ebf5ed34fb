/*
 * Exercises a hash table that stores bare pointers and takes its hash and comparison as callbacks.
 * The items stay in the tests' own variables and vectors, so a lookup is checked by address, which
 * tells equal keys apart. Entry items are keyed by name through entry_hash and entry_compare,
 * while the int keys come with hashes that spread, collide in three groups or are all alike. The
 * item storage has to outlive the table and stay where it is, so the vectors are sized before
 * their elements are added. Each table ends with bktDestroy, whose result is the number of items
 * it still held.
 */
#include <zinvalue/services/bucket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Only name is the key; value tells apart items that share a name and never reaches the hash or
// the comparison.
struct Entry {
  std::string name;
  int value = 0;
};

// Has to agree with entry_compare: names that compare equal must hash alike, or a lookup would
// search the wrong chain.
unsigned int entry_hash(const void* item) { return bkt_pjw(static_cast<const Entry*>(item)->name.c_str()); }

// strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
int entry_compare(const void* a, const void* b) {
  int c = std::strcmp(static_cast<const Entry*>(a)->name.c_str(), static_cast<const Entry*>(b)->name.c_str());
  return (c > 0) - (c < 0);
}

// With grow at 1 the table may enlarge itself as items are added; 0 holds it at its initial size.
bucket entry_table(int initial_size = 50, int grow = 1) {
  return bktCreate(initial_size, entry_hash, 0, entry_compare, grow, 0);
}

// The probe lives only for this call and its value stays 0, which does no harm since hash and
// comparison read the name alone. The result is the stored pointer, not the probe, or null when
// the name is absent.
const Entry* find(bucket table, const char* name) {
  Entry probe{name};
  return static_cast<const Entry*>(bktFindItem(table, &probe));
}

TEST(Bucket, PjwIsTheClassicElfHash) {
  struct Case {
    const char* text;
    unsigned int hash;
  } cases[] = {
      {"", 0u},
      {"A", 65u},
      {"AB", 1106u},
      {"P_AMB", 5649938u},
      {"printf", 0x077905A6u},
      {"ABCDEFGH", 108568296u},          // the top nibble is folded back from here on
      {"ABCDEFGHIJKLMNOP", 109054432u},
      {"\xff\xff\xff\xff\xff\xff\xff\xff\xff", 69615u},  // bytes count as unsigned
  };
  // Each character shifts the hash left by four bits and is added: "AB" gives 65 * 16 + 66 = 1106.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bkt_pjw(c.text), c.hash);
  }
  // A null text hashes like the empty one.
  EXPECT_EQ(bkt_pjw(nullptr), 0u);
}

TEST(Bucket, AddFindAndRemoveByName) {
  Entry a{"A", 1}, b{"B", 2}, c{"C", 3};
  bucket table = entry_table();
  for (Entry* e : {&a, &b, &c}) EXPECT_EQ(bktAddItem(table, e), 1);
  EXPECT_EQ(bktNum(table), 3);
  EXPECT_EQ(find(table, "B"), &b);
  EXPECT_EQ(find(table, "D"), nullptr);
  EXPECT_EQ(bktRemoveItem(table, &b), 1);
  EXPECT_EQ(b.value, 2);  // handed back untouched
  EXPECT_EQ(find(table, "B"), nullptr);
  EXPECT_EQ(bktRemoveItem(table, &b), 0);
  EXPECT_EQ(bktNum(table), 2);
  EXPECT_EQ(find(table, "A"), &a);
  EXPECT_EQ(find(table, "C"), &c);
  // A null release callback leaves the items alone, as it must here: they are local variables. A
  // and C remain, hence 2.
  EXPECT_EQ(bktDestroy(table, nullptr), 2);
}

// Removal goes by address and not by key, so a caller can't take out another's item that merely
// compares equal.
TEST(Bucket, RemoveTakesThatVeryItemAmongEqualKeys) {
  Entry first{"X", 1}, second{"X", 2}, stranger{"X", 3};
  bucket table = entry_table();
  bktAddItem(table, &first);
  bktAddItem(table, &second);
  EXPECT_EQ(bktRemoveItem(table, &stranger), 0);  // equal key, but not stored
  EXPECT_EQ(bktNum(table), 2);
  EXPECT_EQ(bktRemoveItem(table, &first), 1);
  EXPECT_EQ(find(table, "X"), &second);
  bktDestroy(table, nullptr);
}

// A global, because the release callback receives the item and no user data. A test that reads it
// sets it to 0 first.
int destroyed = 0;
void count_destroyed(void*) { ++destroyed; }

TEST(Bucket, DestroyReleasesEveryItemOnce) {
  std::vector<Entry> entries(300);
  // Starting at size 1 makes the table grow on the way to 300 items, so the release is checked
  // after items were moved.
  bucket table = entry_table(1);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].name = std::string("P").append(std::to_string(i));
    bktAddItem(table, &entries[i]);
  }
  destroyed = 0;
  EXPECT_EQ(bktDestroy(table, count_destroyed), 300);
  EXPECT_EQ(destroyed, 300);
}

// Travels through bktDataIterate as its user data. With stop_at left at 0 the walk never stops
// early, because visits is already at least 1 when the two are compared.
struct Walk {
  int visits = 0;
  int stop_at = 0;
  int sum = 0;
};

// A result other than 0 ends the iteration and becomes the result of bktDataIterate. Stopping at
// the third visit gives 70 + 3 = 73, which can't be mistaken for the plain visit count.
int visit(void* user_data, void* item) {
  auto* walk = static_cast<Walk*>(user_data);
  walk->sum += static_cast<Entry*>(item)->value;
  return ++walk->visits == walk->stop_at ? 70 + walk->visits : 0;
}

TEST(Bucket, IterationVisitsEachItemOrStopsEarly) {
  std::vector<Entry> entries(10);
  bucket table = entry_table(4);
  for (size_t i = 0; i < entries.size(); ++i) {
    // The values are the powers of two from 1 to 512. Ten visits can add up to 1023 only if each
    // power came once; the sum alone would not show it, since 1 + 1 can stand in for 2.
    entries[i] = {std::string("N").append(std::to_string(i)), 1 << i};
    bktAddItem(table, &entries[i]);
  }
  Walk whole;
  EXPECT_EQ(bktDataIterate(table, &whole, visit), 0);
  EXPECT_EQ(whole.visits, 10);
  EXPECT_EQ(whole.sum, 1023);  // each item exactly once
  Walk early;
  early.stop_at = 3;
  EXPECT_EQ(bktDataIterate(table, &early, visit), 73);
  EXPECT_EQ(early.visits, 3);
  Walk none;
  bucket empty = entry_table();
  EXPECT_EQ(bktDataIterate(empty, &none, visit), 0);
  EXPECT_EQ(none.visits, 0);
  bktDestroy(empty, nullptr);
  bktDestroy(table, nullptr);
}

// The key is its own hash, so a test decides through its keys how the hashes are spread.
unsigned int int_hash(const void* item) { return static_cast<unsigned int>(*static_cast<const int*>(item)); }
// Compares instead of subtracting, since x - y can overflow for ints far apart.
int int_compare(const void* a, const void* b) {
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return (x > y) - (x < y);
}

TEST(Bucket, AMillionItemsAreAllFoundAgain) {
  constexpr int kCount = 1000000;
  // Sized once: the table keeps addresses into this vector, and a reallocation would leave them
  // dangling.
  std::vector<int> keys(kCount);
  bucket table = bktCreate(50, int_hash, 0, int_compare, 1, 0);
  for (int i = 0; i < kCount; ++i) {
    keys[i] = i * 16;  // low bits all alike: the table must not rely on them
    ASSERT_EQ(bktAddItem(table, &keys[i]), 1);
  }
  EXPECT_EQ(bktNum(table), kCount);
  int found = 0;
  for (int i = 0; i < kCount; ++i) {
    int probe = i * 16;
    // Adds 1 only when the lookup gives the very address stored for this key, so a wrong item
    // counts as a miss.
    found += bktFindItem(table, &probe) == &keys[i];
  }
  EXPECT_EQ(found, kCount);
  // 8 is no multiple of 16 and so was never added.
  int absent = 8;
  EXPECT_EQ(bktFindItem(table, &absent), nullptr);
  // Every even index goes: key 32 (index 2) must be missing afterwards, key 48 (index 3) still
  // there.
  for (int i = 0; i < kCount; i += 2) bktRemoveItem(table, &keys[i]);
  EXPECT_EQ(bktNum(table), kCount / 2);
  int probe = 32;
  EXPECT_EQ(bktFindItem(table, &probe), nullptr);
  probe = 48;
  EXPECT_EQ(bktFindItem(table, &probe), &keys[3]);
  EXPECT_EQ(bktDestroy(table, nullptr), kCount / 2);
}

// Keys whose hashes collide, removed in a random order, against a plain set of what is
// stored: every item that stays is found after each removal, and no removed one is.
unsigned int hash_one(const void*) { return 7; }
// The keys run from 0 up, so the remainder is 0, 1 or 2; 200 keys fall into groups of 67, 67 and
// 66 with equal hashes.
unsigned int hash_mod3(const void* item) { return static_cast<unsigned int>(*static_cast<const int*>(item) % 3); }

TEST(Bucket, RemovalKeepsEveryCollidingItemReachable) {
  struct Case {
    const char* label;
    bkt_hash_fn hash;
    int initial_size;
    int count;
  };
  // From all items sharing one hash to a table that starts with far more room than its 500 items
  // need, so removal is tried in long chains and short ones.
  const Case cases[] = {
      {"every hash alike", hash_one, 1, 40},
      {"three hashes", hash_mod3, 8, 200},
      {"spread hashes", int_hash, 4, 500},
      {"spread hashes, no growth needed", int_hash, 4096, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<int> keys(static_cast<size_t>(c.count));
    bucket table = bktCreate(c.initial_size, c.hash, 0, int_compare, 1, 0);
    std::set<int> stored;
    for (int i = 0; i < c.count; ++i) {
      keys[static_cast<size_t>(i)] = i;
      ASSERT_EQ(bktAddItem(table, &keys[static_cast<size_t>(i)]), 1);
      stored.insert(i);
    }
    std::vector<int> order(keys);
    // The fixed seed gives the same order on each run, so a failure can be repeated.
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    for (size_t k = 0; k < order.size(); ++k) {
      const int gone = order[k];
      ASSERT_EQ(bktRemoveItem(table, &keys[static_cast<size_t>(gone)]), 1);
      stored.erase(gone);
      ASSERT_EQ(bktNum(table), static_cast<int>(stored.size()));
      // Checks after the first removal, after every seventh from there and after the last: for 40
      // keys at k = 0, 7, 14, 21, 28, 35 and 39. Looking up every key after each removal would be
      // quadratic.
      if (k % 7 != 0 && k + 1 != order.size()) continue;  // a full check now and then
      for (int key = 0; key < c.count; ++key) {
        const void* found = bktFindItem(table, &key);
        ASSERT_EQ(found, stored.count(key) ? &keys[static_cast<size_t>(key)] : nullptr) << "key " << key;
      }
    }
    EXPECT_EQ(bktDestroy(table, nullptr), 0);
  }
}

// What a lookup found last is given again only while it is what the table holds: after it
// is removed, replaced by an equal item, or hidden behind nothing at all.
TEST(Bucket, LookupNeverAnswersWithAnItemNoLongerThere) {
  Entry a{"A", 1}, again{"A", 2}, b{"B", 3};
  bucket table = entry_table();
  bktAddItem(table, &a);
  bktAddItem(table, &b);
  EXPECT_EQ(find(table, "A"), &a);
  // Asked twice, so that an answer remembered from the lookup before is in play when the item is
  // removed.
  EXPECT_EQ(find(table, "A"), &a);
  EXPECT_EQ(bktRemoveItem(table, &a), 1);
  EXPECT_EQ(find(table, "A"), nullptr);
  // Same name at another address: a remembered pointer to the first item would show here.
  bktAddItem(table, &again);
  EXPECT_EQ(find(table, "A"), &again);
  EXPECT_EQ(find(table, "B"), &b);
  // The name may change only because this item is out of the table; renaming a stored one would
  // leave it filed under its old hash.
  a.name = "B";  // an equal key that was never stored
  EXPECT_EQ(bktRemoveItem(table, &a), 0);
  EXPECT_EQ(find(table, "B"), &b);
  EXPECT_EQ(bktRemoveItem(table, &b), 1);
  EXPECT_EQ(find(table, "B"), nullptr);
  EXPECT_EQ(find(table, "A"), &again);
  EXPECT_EQ(bktDestroy(table, nullptr), 1);
}

// Of two items with equal keys the first stored is found, before and after growing, and the
// second once the first is gone, even when the first was just found.
TEST(Bucket, EqualKeysAreFoundInTheOrderStored) {
  std::vector<Entry> fillers(200);
  Entry first{"X", 1}, second{"X", 2};
  // Size 2 against 202 items forces growth, which must keep the two equal items in their order.
  bucket table = entry_table(2);
  bktAddItem(table, &first);
  bktAddItem(table, &second);
  EXPECT_EQ(find(table, "X"), &first);
  for (size_t i = 0; i < fillers.size(); ++i) {
    fillers[i].name = std::string("F").append(std::to_string(i));
    bktAddItem(table, &fillers[i]);
  }
  EXPECT_EQ(find(table, "X"), &first);
  EXPECT_EQ(bktRemoveItem(table, &first), 1);
  EXPECT_EQ(find(table, "X"), &second);
  // 200 fillers and two equal items, less the one removed.
  EXPECT_EQ(bktNum(table), 201);
  bktDestroy(table, nullptr);
}

TEST(Bucket, TableThatDoesNotGrowStillFindsEverything) {
  std::vector<Entry> entries(100);
  // Size 1 with growth off crowds all 100 items together, so finding them rests on the comparison
  // rather than the hash.
  bucket table = entry_table(1, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].name = std::string("Q").append(std::to_string(i));
    bktAddItem(table, &entries[i]);
  }
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(find(table, entries[i].name.c_str()), &entries[i]);
  bktDestroy(table, nullptr);
}

TEST(Bucket, NullTableAndBadArgumentsAreQuiet) {
  Entry a{"A"};
  Walk walk;
  EXPECT_EQ(bktFindItem(nullptr, &a), nullptr);
  EXPECT_EQ(bktAddItem(nullptr, &a), 0);
  EXPECT_EQ(bktRemoveItem(nullptr, &a), 0);
  EXPECT_EQ(bktDataIterate(nullptr, &walk, visit), 0);
  EXPECT_EQ(walk.visits, 0);
  EXPECT_EQ(bktNum(nullptr), 0);
  EXPECT_EQ(bktDestroy(nullptr, count_destroyed), 0);
  // A table can't work without both callbacks, so creation gives null when either is missing.
  EXPECT_EQ(bktCreate(50, nullptr, 0, entry_compare, 1, 0), nullptr);
  EXPECT_EQ(bktCreate(50, entry_hash, 0, nullptr, 1, 0), nullptr);
  bucket table = entry_table(-5);  // sizes below 1 give one chain
  ASSERT_NE(table, nullptr);
  // A null item is refused before the callbacks see it; entry_hash would dereference it.
  EXPECT_EQ(bktAddItem(table, nullptr), 0);
  EXPECT_EQ(bktFindItem(table, nullptr), nullptr);
  EXPECT_EQ(bktNum(table), 0);
  bktDestroy(table, nullptr);
}

}  // namespace
