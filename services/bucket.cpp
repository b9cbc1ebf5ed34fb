// Open addressing with linear probing: one array of slots, each holding an item and its hash,
// so that growing never calls the caller's hash again and a lookup compares only items whose
// hashes agree, reading the slots one after another instead of following pointers. A null
// item marks a free slot (null items are never stored). The caller's hash is mixed before it
// picks a slot, since nothing is known of which of its bits vary, and the slot count is a
// power of two, so picking one is a mask rather than a division. Removal shifts the rest of
// the run back, so no slot is ever left as a marker and a lookup ends at the first free one.
//
// The item found last is kept with its hash: a host reads a name just after testing or setting
// it, and then the probe is compared with that item alone instead of walking to its slot. The
// hashes are compared first, so a probe for another item costs no comparison (the parameter
// tables hand their probes over with the hash worked out, so it is cheap to ask for). Anything
// that adds or removes an item forgets it, so the answer is always the one the slots would give.
#include <zinvalue/services/bucket.h>

#include <cstdlib>
#include <new>

namespace {

struct Slot {
  void* item;  // null: free
  unsigned int hash;
};

}  // namespace

struct bucket_s {
  Slot* slots;         // calloc'd, slot_count of them
  size_t slot_count;   // a power of two, at least 2
  size_t item_count;   // at most half the slots but when growing failed; always one free
  void* recent;        // the item bktFindItem gave last, or null
  unsigned int recent_hash;
  bkt_hash_fn hash;
  bkt_compare_fn compare;
};

namespace {

// The 32-bit finaliser of MurmurHash3: every input bit reaches every output bit.
unsigned int mix(unsigned int h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

size_t home_of(unsigned int hash, size_t slot_count) { return mix(hash) & (slot_count - 1); }

void* find_item(const bucket_s* table, const void* probe, unsigned int hash) {
  const size_t mask = table->slot_count - 1;
  for (size_t i = home_of(hash, table->slot_count);; i = (i + 1) & mask) {
    const Slot& slot = table->slots[i];
    if (slot.item == nullptr) return nullptr;
    if (slot.hash == hash && table->compare(slot.item, probe) == 0) return slot.item;
  }
}

// Into the first free slot of the item's run; the caller has made sure that there is one.
void place(Slot* slots, size_t slot_count, void* item, unsigned int hash) {
  size_t i = home_of(hash, slot_count);
  while (slots[i].item != nullptr) i = (i + 1) & (slot_count - 1);
  slots[i].item = item;
  slots[i].hash = hash;
}

// Doubles the slot count; false when no memory is to be had, and the table is as it was.
bool grow_table(bucket_s* table) {
  const size_t count = table->slot_count * 2;
  Slot* slots = static_cast<Slot*>(std::calloc(count, sizeof(Slot)));
  if (slots == nullptr) return false;
  for (size_t i = 0; i < table->slot_count; ++i) {
    const Slot& slot = table->slots[i];
    if (slot.item != nullptr) place(slots, count, slot.item, slot.hash);
  }
  std::free(table->slots);
  table->slots = slots;
  table->slot_count = count;
  return true;
}

// Grows past half full; when the heap refuses, the table keeps working more crowded, and only
// an item that would fill the last free slot is refused.
bool add_item(bucket_s* table, void* item) {
  const unsigned int hash = table->hash(item);
  if (2 * (table->item_count + 1) > table->slot_count && !grow_table(table) &&
      table->item_count + 2 > table->slot_count)
    return false;
  place(table->slots, table->slot_count, item, hash);
  ++table->item_count;
  table->recent = nullptr;
  return true;
}

// Empties slot i and moves back each later item of the run that may sit there, so that every
// item stays reachable from its home slot without passing a free one.
void vacate(bucket_s* table, size_t i) {
  const size_t mask = table->slot_count - 1;
  for (size_t j = (i + 1) & mask; table->slots[j].item != nullptr; j = (j + 1) & mask) {
    const size_t home = home_of(table->slots[j].hash, table->slot_count);
    // The item at j may move to i when its home is not cyclically within (i, j].
    const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (!stays) {
      table->slots[i] = table->slots[j];
      i = j;
    }
  }
  table->slots[i].item = nullptr;
}

// The very item sits in the run its hash picks, so no comparison is needed to find it.
bool remove_item(bucket_s* table, void* item) {
  const unsigned int hash = table->hash(item);
  const size_t mask = table->slot_count - 1;
  for (size_t i = home_of(hash, table->slot_count); table->slots[i].item != nullptr; i = (i + 1) & mask) {
    if (table->slots[i].item == item) {
      vacate(table, i);
      --table->item_count;
      table->recent = nullptr;
      return true;
    }
  }
  return false;
}

int iterate(const bucket_s* table, void* user_data, bkt_visit_fn visit) {
  int result = 0;
  for (size_t i = 0; i < table->slot_count; ++i) {
    void* item = table->slots[i].item;
    if (item == nullptr) continue;
    result = visit(user_data, item);
    if (result != 0) return result;
  }
  return result;
}

int destroy(bucket_s* table, bkt_release_fn release) {
  const int count = static_cast<int>(table->item_count);
  if (release) {
    for (size_t i = 0; i < table->slot_count; ++i)
      if (void* item = table->slots[i].item) release(item);
  }
  std::free(table->slots);
  delete table;
  return count;
}

}  // namespace

extern "C" {

// The load arguments shaped a table of chains; slots hold one item each, and the table always
// grows to stay at most half full, so lookups stay constant time whatever they ask.
bucket bktCreate(int initial_size, bkt_hash_fn hash, int /*max_load*/, bkt_compare_fn compare, int /*grow*/,
                 int /*reserved*/) noexcept {
  if (hash == nullptr || compare == nullptr) return nullptr;
  bucket table = new (std::nothrow) bucket_s;
  if (table == nullptr) return nullptr;
  const size_t wanted = initial_size < 2 ? 2 : static_cast<size_t>(initial_size);
  table->slot_count = 2;
  while (table->slot_count < wanted) table->slot_count *= 2;  // an int's worth: 2^31 at most
  table->slots = static_cast<Slot*>(std::calloc(table->slot_count, sizeof(Slot)));
  if (table->slots == nullptr) {
    delete table;
    return nullptr;
  }
  table->item_count = 0;
  table->recent = nullptr;
  table->recent_hash = 0;
  table->hash = hash;
  table->compare = compare;
  return table;
}

void* bktFindItem(bucket table, const void* probe) noexcept {
  if (table == nullptr || probe == nullptr) return nullptr;
  const unsigned int hash = table->hash(probe);
  if (table->recent != nullptr && table->recent_hash == hash && table->compare(table->recent, probe) == 0)
    return table->recent;
  void* item = find_item(table, probe, hash);
  if (item != nullptr) {
    table->recent = item;
    table->recent_hash = hash;
  }
  return item;
}

int bktAddItem(bucket table, void* item) noexcept {
  if (table == nullptr || item == nullptr) return 0;
  return add_item(table, item);
}

int bktRemoveItem(bucket table, void* item) noexcept {
  if (table == nullptr || item == nullptr) return 0;
  return remove_item(table, item);
}

int bktDataIterate(bucket table, void* user_data, bkt_visit_fn visit) noexcept {
  if (table == nullptr || visit == nullptr) return 0;
  return iterate(table, user_data, visit);
}

int bktNum(bucket table) noexcept { return table ? static_cast<int>(table->item_count) : 0; }

int bktDestroy(bucket table, bkt_release_fn release) noexcept {
  if (table == nullptr) return 0;
  return destroy(table, release);
}

// The classic step folds the top nibble g back in with "if (g) h ^= g >> 24; h &= ~g". The
// same without the test: g >> 24 is (h >> 24) & 0xF0, which is 0 when g is, and clearing g
// clears the top nibble. No branch to mispredict once names pass seven bytes, and a shorter
// chain of steps from one byte to the next.
unsigned int bkt_pjw(const char* text) noexcept {
  if (text == nullptr) return 0;
  unsigned int h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    h = (h << 4) + *p;
    h = (h & 0x0FFFFFFFu) ^ ((h >> 24) & 0xF0u);
  }
  return h;
}

}  // extern "C"
