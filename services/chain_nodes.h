// Private to the services and the value library, never installed: the node layout of a
// chain, and inline walks over it. The list service itself is built on this header, so
// the two libraries read one layout and cannot disagree on it. A chain holds no state
// outside its own record, so reading its nodes from the value library is the same as
// asking the service for them, minus the calls across the library boundary. Hosts keep
// the exported functions of chain.h.
#ifndef ZIN_SERVICES_CHAIN_NODES_H
#define ZIN_SERVICES_CHAIN_NODES_H

#include <cstddef>

#include <zinvalue/services/chain.h>

struct chain_s {
  static constexpr size_t kLocalNodes = 4;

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

namespace zin_chain {

using Node = chain_s::Node;

// The first node of a list (null when empty). The list must not be null.
inline Node* first(chain list) noexcept { return list->head.next; }

// Leaves the cursor where a walk from ch_top with ch_next left it: on node, with prev the
// node before it (null node: past the end, prev the last node). A walk over these nodes
// ends with one of these, so that what a host sees of the cursor is as after the calls.
inline void leave_cursor(chain list, Node* prev, Node* node) noexcept {
  list->before = prev;
  list->cursor = node;
}
inline void leave_cursor_at_end(chain list) noexcept { leave_cursor(list, list->tail, nullptr); }

// ch_addtoend, inline while the list has a node to hand out without allocating; otherwise
// the service's own call grows it. False when the list could not grow.
inline bool append(chain list, void* item) noexcept {
  Node* node = list->spare;
  if (node != nullptr) {
    list->spare = node->next;
  } else if (list->unused != 0) {
    --list->unused;
    node = list->fresh++;
  } else {
    const int length = list->length;
    ch_addtoend(list, item);
    return list->length != length;
  }
  node->item = item;
  node->next = nullptr;
  list->tail->next = node;
  list->tail = node;
  ++list->length;
  return true;
}

// Keeps the first length nodes of the list, the last of them last (the head for none), and
// gives every node after it back to the list's free nodes. The items those nodes held are
// the caller's.
inline void keep_first(chain list, Node* last, int length) noexcept {
  Node* rest = last->next;
  last->next = nullptr;
  list->tail = last;
  list->length = length;
  while (rest != nullptr) {
    Node* next = rest->next;
    rest->next = list->spare;
    list->spare = rest;
    rest = next;
  }
}

}  // namespace zin_chain

#endif
