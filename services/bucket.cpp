// Separate chaining: an array of chains, each node keeping its item's hash so that growing
// never calls the caller's hash again and a lookup compares only items whose hashes agree.
// The first node of every chain lives in the array itself (a null item marks an empty
// chain; null items are never stored), so most lookups read one array slot and then the item,
// and only collisions follow a pointer. The caller's hash is mixed before it picks a chain,
// since nothing is known of which of its bits vary. The chain count is a power of two, so
// picking one is a mask rather than a division.
#include <zinvalue/services/bucket.h>

#include <cstdlib>
#include <new>

namespace {

struct Node {
  Node* next;  // overflow nodes, from new
  void* item;  // null: an empty chain (array slots only)
  unsigned int hash;
};

}  // namespace

struct bucket_s {
  Node* chains;        // calloc'd, chain_count first nodes
  size_t chain_count;  // a power of two
  size_t item_count;
  size_t max_load;
  bool grow;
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

Node* chain_of(const bucket_s* table, unsigned int hash) {
  return &table->chains[mix(hash) & (table->chain_count - 1)];
}

Node* find_node(const bucket_s* table, const void* probe, unsigned int hash) {
  Node* node = chain_of(table, hash);
  if (node->item == nullptr) return nullptr;
  for (; node; node = node->next)
    if (node->hash == hash && table->compare(node->item, probe) == 0) return node;
  return nullptr;
}

// Puts an item into the chain its hash picks: into the array slot when the chain is empty,
// else behind the first node, reusing `spare` for it when given. False when no node is to be
// had.
bool link_item(Node* chains, size_t chain_count, void* item, unsigned int hash, Node* spare) {
  Node* head = &chains[mix(hash) & (chain_count - 1)];
  if (head->item == nullptr) {
    delete spare;
    head->item = item;
    head->hash = hash;
    head->next = nullptr;
    return true;
  }
  Node* node = spare ? spare : new (std::nothrow) Node;
  if (node == nullptr) return false;
  node->item = item;
  node->hash = hash;
  node->next = head->next;
  head->next = node;
  return true;
}

// Doubles the chain count; when no memory is to be had the table keeps working, slower.
// Old chain i splits into new chains i and i + old count, which nothing else reaches: its
// first item, moved first, always finds an empty slot, and every later one either finds one
// or reuses its own node, so growing allocates nothing beyond the new array.
void grow_table(bucket_s* table) {
  size_t count = table->chain_count * 2;
  Node* chains = static_cast<Node*>(std::calloc(count, sizeof(Node)));
  if (chains == nullptr) return;
  for (size_t i = 0; i < table->chain_count; ++i) {
    Node& head = table->chains[i];
    if (head.item == nullptr) continue;
    link_item(chains, count, head.item, head.hash, nullptr);
    for (Node* node = head.next; node;) {
      Node* next = node->next;
      link_item(chains, count, node->item, node->hash, node);
      node = next;
    }
  }
  std::free(table->chains);
  table->chains = chains;
  table->chain_count = count;
}

bool add_item(bucket_s* table, void* item) {
  unsigned int hash = table->hash(item);
  if (!link_item(table->chains, table->chain_count, item, hash, nullptr)) return false;
  ++table->item_count;
  if (table->grow && table->item_count > table->max_load * table->chain_count) grow_table(table);
  return true;
}

// The very item sits in the chain its hash picks, so no comparison is needed to find it. A
// first node that goes is replaced by the one behind it.
bool remove_item(bucket_s* table, void* item) {
  Node* head = chain_of(table, table->hash(item));
  if (head->item == nullptr) return false;
  if (head->item == item) {
    if (Node* next = head->next) {
      *head = *next;
      delete next;
    } else {
      head->item = nullptr;
    }
    --table->item_count;
    return true;
  }
  for (Node** link = &head->next; *link; link = &(*link)->next) {
    if ((*link)->item == item) {
      Node* node = *link;
      *link = node->next;
      delete node;
      --table->item_count;
      return true;
    }
  }
  return false;
}

int iterate(const bucket_s* table, void* user_data, bkt_visit_fn visit) {
  int result = 0;
  for (size_t i = 0; i < table->chain_count; ++i) {
    const Node& head = table->chains[i];
    if (head.item == nullptr) continue;
    for (const Node* node = &head; node; node = node->next) {
      result = visit(user_data, node->item);
      if (result != 0) return result;
    }
  }
  return result;
}

int destroy(bucket_s* table, bkt_release_fn release) {
  int count = static_cast<int>(table->item_count);
  for (size_t i = 0; i < table->chain_count; ++i) {
    Node& head = table->chains[i];
    if (head.item == nullptr) continue;
    if (release) release(head.item);
    for (Node* node = head.next; node;) {
      Node* next = node->next;
      if (release) release(node->item);
      delete node;
      node = next;
    }
  }
  std::free(table->chains);
  delete table;
  return count;
}

}  // namespace

extern "C" {

bucket bktCreate(int initial_size, bkt_hash_fn hash, int max_load, bkt_compare_fn compare, int grow,
                 int /*reserved*/) noexcept {
  if (hash == nullptr || compare == nullptr) return nullptr;
  bucket table = new (std::nothrow) bucket_s;
  if (table == nullptr) return nullptr;
  size_t wanted = initial_size < 1 ? 1 : static_cast<size_t>(initial_size);
  table->chain_count = 1;
  while (table->chain_count < wanted) table->chain_count *= 2;  // an int's worth: 2^31 at most
  table->chains = static_cast<Node*>(std::calloc(table->chain_count, sizeof(Node)));
  if (table->chains == nullptr) {
    delete table;
    return nullptr;
  }
  table->item_count = 0;
  table->max_load = max_load < 1 ? 1 : static_cast<size_t>(max_load);
  table->grow = grow != 0;
  table->hash = hash;
  table->compare = compare;
  return table;
}

void* bktFindItem(bucket table, const void* probe) noexcept {
  if (table == nullptr || probe == nullptr) return nullptr;
  Node* node = find_node(table, probe, table->hash(probe));
  return node ? node->item : nullptr;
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

unsigned int bkt_pjw(const char* text) noexcept {
  if (text == nullptr) return 0;
  unsigned int h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    h = (h << 4) + *p;
    unsigned int g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

}  // extern "C"
