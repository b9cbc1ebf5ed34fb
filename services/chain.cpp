// Singly linked nodes behind a head sentinel. The cursor is a node pointer (null past the
// end) with the node before it beside it, so unlinking at the cursor is constant time with no
// back link: every walk goes forwards from ch_top, and the node before the cursor is known.
//
// Nodes are not allocated one by one: a list takes them from blocks of its own (the first few
// inside the list record, then blocks that double in size up to kSmallBlock nodes, and up to
// kMaxBlock once the list is long), and an unlinked node goes back to the list's free nodes.
// The blocks go with the list. An item thus costs the list two pointers, and appending
// allocates once per block, not per item. The layout is in chain_nodes.h, which the value
// library reads too.
// Nothing is shared between lists, so two lists may be used from two threads.
#include <zinvalue/services/chain_nodes.h>

#include <cstdlib>

namespace {

constexpr size_t kLocalNodes = chain_s::kLocalNodes;
constexpr size_t kFirstBlock = 8;
// Blocks stay below 1 KiB (kSmallBlock nodes) until a list holds kLongList items: the C
// heap sorts all its recently freed small chunks on every request of 1 KiB or more, which
// for lists of hundreds of items (each a freed record and text) costs more than the copy
// of an item. Long lists take larger blocks, and the sorting gives their next items
// memory in order.
constexpr size_t kSmallBlock = 32;
constexpr int kLongList = 4096;
constexpr size_t kMaxBlock = 256;

}  // namespace

namespace {

using Node = chain_s::Node;
using Block = chain_s::Block;

Node* take_node(chain_s* list) noexcept {
  if (Node* node = list->spare) {
    list->spare = node->next;
    return node;
  }
  if (list->unused == 0) {
    const size_t count = list->next_block;
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + count * sizeof(Node)));
    if (block == nullptr) return nullptr;
    block->next = list->blocks;
    block->count = count;
    list->blocks = block;
    list->fresh = block->nodes();
    list->unused = count;
    const size_t cap = list->length < kLongList ? kSmallBlock : kMaxBlock;
    if (list->next_block < cap) list->next_block *= 2;
  }
  --list->unused;
  return list->fresh++;
}

void give_back(chain_s* list, Node* node) noexcept {
  node->next = list->spare;
  list->spare = node;
}

}  // namespace

extern "C" {

chain ch_create(void) noexcept {
  // From the C heap directly, as blocks are: the record needs no construction.
  auto* list = static_cast<chain>(std::malloc(sizeof(chain_s)));
  if (list == nullptr) return nullptr;
  list->head.next = nullptr;
  list->head.item = nullptr;
  list->tail = &list->head;
  list->cursor = nullptr;
  list->before = &list->head;
  list->spare = nullptr;
  list->blocks = nullptr;
  list->unused = kLocalNodes;
  list->fresh = list->local;
  list->next_block = kFirstBlock;
  list->length = 0;
  return list;
}

int ch_length(chain list) noexcept { return list ? list->length : 0; }

void ch_top(chain list) noexcept {
  if (!list) return;
  list->before = &list->head;
  list->cursor = list->head.next;
}

int ch_end(chain list) noexcept { return list ? list->cursor == nullptr : 1; }

void* ch_get(chain list) noexcept { return list && list->cursor ? list->cursor->item : nullptr; }

void ch_next(chain list) noexcept {
  if (!list || !list->cursor) return;
  list->before = list->cursor;
  list->cursor = list->cursor->next;
}

// A cursor past the end stays past the end.
void ch_addtoend(chain list, void* item) noexcept {
  if (!list) return;
  Node* node = take_node(list);
  if (node == nullptr) return;
  node->item = item;
  node->next = nullptr;
  list->tail->next = node;
  list->tail = node;
  ++list->length;
}

void* ch_unlinkcur(chain list) noexcept {
  if (!list || !list->cursor) return nullptr;
  Node* node = list->cursor;
  list->before->next = node->next;
  if (list->tail == node) list->tail = list->before;
  list->cursor = node->next;
  --list->length;
  void* item = node->item;
  give_back(list, node);
  return item;
}

void* ch_replcur(chain list, void* item) noexcept {
  if (!list || !list->cursor) return nullptr;
  void* old = list->cursor->item;
  list->cursor->item = item;
  return old;
}

void ch_destroy(chain list, ch_release_fn release) noexcept {
  if (!list) return;
  if (release) {
    for (Node* node = list->head.next; node != nullptr; node = node->next) release(node->item);
  }
  for (Block* block = list->blocks; block != nullptr;) {
    Block* next = block->next;
    std::free(block);
    block = next;
  }
  std::free(list);
}

void ch_destroylist(chain list) noexcept { ch_destroy(list, nullptr); }

}  // extern "C"
