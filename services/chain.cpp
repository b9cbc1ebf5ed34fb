// Singly linked nodes behind a head sentinel. The cursor is a node pointer (null past the
// end) with the node before it beside it, so unlinking at the cursor is constant time with no
// back link: every walk goes forwards from ch_top, and the node before the cursor is known.
//
// Nodes are not allocated one by one: a list takes them from blocks of its own (the first few
// inside the list record, then blocks that double in size up to kMaxBlock nodes), and an
// unlinked node goes back to the list's free nodes. The blocks go with the list. An item
// thus costs the list two pointers, and appending allocates once per block, not per item.
// Nothing is shared between lists, so two lists may be used from two threads.
#include <zinvalue/services/chain.h>

#include <cstdlib>
#include <new>

namespace {

constexpr size_t kLocalNodes = 4;
constexpr size_t kFirstBlock = 8;
constexpr size_t kMaxBlock = 256;

}  // namespace

struct chain_s {
  struct Node {
    Node* next;
    void* item;
  };
  struct Block {
    Block* next;
    size_t count;
    Node* nodes() noexcept { return reinterpret_cast<Node*>(this + 1); }
  };
  static_assert(sizeof(Block) % alignof(Node) == 0, "nodes follow the block header");

  Node head;     // head.next is the first node
  Node* tail;    // the last node, or &head
  Node* cursor;  // null: past the end
  Node* before;  // the node whose next is the cursor (the tail when past the end)
  Node* spare;   // unlinked nodes, chained through next
  Block* blocks;
  size_t unused;      // nodes of the newest block (or of local) never handed out
  Node* fresh;        // the first of them
  size_t next_block;  // size of the block to allocate when these run out
  int length;
  Node local[kLocalNodes];
};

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
    if (list->next_block < kMaxBlock) list->next_block *= 2;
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
  chain list = new (std::nothrow) chain_s;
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
  delete list;
}

void ch_destroylist(chain list) noexcept { ch_destroy(list, nullptr); }

}  // extern "C"
