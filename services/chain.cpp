// Doubly linked nodes around a sentinel: the cursor is a node pointer, and the sentinel
// doubles as the "past the end" position, so every cursor operation is constant time.
#include <zinvalue/services/chain.h>

#include <new>

struct chain_s {
  struct Node {
    Node* prev;
    Node* next;
    void* item;
  };
  Node sentinel;
  Node* cursor;
  int length;
};

namespace {

using Node = chain_s::Node;

bool at_end(const chain_s* list) noexcept { return list->cursor == &list->sentinel; }

}  // namespace

extern "C" {

chain ch_create(void) noexcept {
  chain list = new (std::nothrow) chain_s;
  if (list == nullptr) return nullptr;
  list->sentinel.prev = list->sentinel.next = &list->sentinel;
  list->sentinel.item = nullptr;
  list->cursor = &list->sentinel;
  list->length = 0;
  return list;
}

int ch_length(chain list) noexcept { return list ? list->length : 0; }

void ch_top(chain list) noexcept {
  if (list) list->cursor = list->sentinel.next;
}

int ch_end(chain list) noexcept { return list ? at_end(list) : 1; }

void* ch_get(chain list) noexcept { return list ? list->cursor->item : nullptr; }

void ch_next(chain list) noexcept {
  if (list && !at_end(list)) list->cursor = list->cursor->next;
}

void ch_addtoend(chain list, void* item) noexcept {
  if (!list) return;
  Node* node = new (std::nothrow) Node;
  if (node == nullptr) return;
  node->item = item;
  node->next = &list->sentinel;
  node->prev = list->sentinel.prev;
  node->prev->next = node;
  list->sentinel.prev = node;
  ++list->length;
}

void* ch_unlinkcur(chain list) noexcept {
  if (!list || at_end(list)) return nullptr;
  Node* node = list->cursor;
  node->prev->next = node->next;
  node->next->prev = node->prev;
  list->cursor = node->next;
  --list->length;
  void* item = node->item;
  delete node;
  return item;
}

void* ch_replcur(chain list, void* item) noexcept {
  if (!list || at_end(list)) return nullptr;
  void* old = list->cursor->item;
  list->cursor->item = item;
  return old;
}

void ch_destroy(chain list, ch_release_fn release) noexcept {
  if (!list) return;
  for (Node* node = list->sentinel.next; node != &list->sentinel;) {
    Node* next = node->next;
    if (release) release(node->item);
    delete node;
    node = next;
  }
  delete list;
}

void ch_destroylist(chain list) noexcept { ch_destroy(list, nullptr); }

}  // extern "C"
