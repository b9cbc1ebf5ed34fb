// Private to the library: walks over lists nested to any depth without recursing once per
// level. A host can hand over a list nested a million deep, which a recursive walk would
// take a frame of the machine stack for every level of; these keep the levels in a stack of
// their own, on the heap beyond the first few dozen.
#ifndef ZINVALUE_WALK_H
#define ZINVALUE_WALK_H

#include <cstddef>
#include <cstdlib>
#include <type_traits>

#include "internal.h"
#include "chain_nodes.h"

namespace zv {

// A stack of trivially copyable frames, held in the object up to kInline and on the C heap
// beyond. push answers false when the heap gives out; the stack is then as it was.
template <typename Frame, size_t kInline = 16>
class FrameStack {
  static_assert(std::is_trivially_copyable_v<Frame>);

 public:
  FrameStack() noexcept = default;
  ~FrameStack() {
    if (frames_ != local_) std::free(frames_);
  }
  FrameStack(const FrameStack&) = delete;
  FrameStack& operator=(const FrameStack&) = delete;

  bool push(const Frame& frame) noexcept {
    if (size_ == capacity_ && !grow()) return false;
    frames_[size_++] = frame;
    return true;
  }
  void pop() noexcept { --size_; }
  Frame& top() noexcept { return frames_[size_ - 1]; }
  bool empty() const noexcept { return size_ == 0; }
  size_t size() const noexcept { return size_; }
  Frame& operator[](size_t i) noexcept { return frames_[i]; }

 private:
  bool grow() noexcept {
    const size_t capacity = capacity_ * 2;
    void* bigger = frames_ == local_ ? std::malloc(capacity * sizeof(Frame))
                                     : std::realloc(frames_, capacity * sizeof(Frame));
    if (bigger == nullptr) return false;
    if (frames_ == local_) __builtin_memcpy(bigger, local_, size_ * sizeof(Frame));
    frames_ = static_cast<Frame*>(bigger);
    capacity_ = capacity;
    return true;
  }

  Frame local_[kInline];
  Frame* frames_ = local_;
  size_t size_ = 0;
  size_t capacity_ = kInline;
};

// Where a walk stands in one list: on node, prev the node before it (the list's head
// before the first item). A null node is past the end.
struct ListFrame {
  chain list;
  zin_chain::Node* prev;
  zin_chain::Node* node;
};

enum class Step { kNext, kEnter, kStop };

// Walks the items of root in order, depth first. For every item the visitor's
// visit(frame, item) answers kNext, kStop, or kEnter for an item that is a list with a
// handle, whose items are walked next; enter(item) is called once they are about to be,
// and leave(list) after the last item of every list walked, root included. When the heap
// cannot hold another level, deeper(item) deals with that item another way and answers
// kNext or kStop in its place.
//
// Cursors end where walks with the list service's calls at every level would have left
// them: past the end of every list walked to its end, and on the item it stopped at in
// each list the walk was inside when it stopped. True when the walk ran to its end.
// The walk from an item of root that visit asked to enter, at node after prev.
template <typename Visitor>
bool walk_nested_from(chain root, zin_chain::Node* prev, zin_chain::Node* node, Visitor& visitor) noexcept {
  FrameStack<ListFrame> stack;
  stack.push({root, prev, node});  // the first push never allocates
  bool entering = true;            // the top frame stands on an item to enter
  while (!stack.empty()) {
    ListFrame& frame = stack.top();
    if (entering) {
      entering = false;
      auto* item = static_cast<Value*>(frame.node->item);
      chain inner = item->list;
      if (stack.push({inner, &inner->head, zin_chain::first(inner)})) {
        visitor.enter(item);
        continue;
      }
      if (visitor.deeper(item) == Step::kStop) break;
      frame.prev = frame.node;
      frame.node = frame.node->next;
      continue;
    }
    // The items of one list are walked in registers; the frame is written back only to
    // enter, stop or leave.
    const chain list = frame.list;
    prev = frame.prev;
    node = frame.node;
    Step step = Step::kNext;
    for (; node != nullptr; prev = node, node = node->next) {
      step = visitor.visit(ListFrame{list, prev, node}, static_cast<Value*>(node->item));
      if (step != Step::kNext) break;
    }
    frame.prev = prev;
    frame.node = node;
    if (node == nullptr) {
      zin_chain::leave_cursor_at_end(list);
      visitor.leave(list);
      stack.pop();
      if (!stack.empty()) {
        ListFrame& parent = stack.top();
        parent.prev = parent.node;
        parent.node = parent.node->next;
      }
      continue;
    }
    if (step == Step::kStop) break;
    entering = true;
  }
  if (stack.empty()) return true;
  for (size_t i = 0; i < stack.size(); ++i) zin_chain::leave_cursor(stack[i].list, stack[i].prev, stack[i].node);
  return false;
}

template <typename Visitor>
bool walk_nested(chain root, Visitor& visitor) noexcept {
  // Most lists hold no list: those are walked as a plain loop, without the stack.
  zin_chain::Node* prev = &root->head;
  zin_chain::Node* node = zin_chain::first(root);
  Step step = Step::kNext;
  for (; node != nullptr; prev = node, node = node->next) {
    step = visitor.visit(ListFrame{root, prev, node}, static_cast<Value*>(node->item));
    if (step != Step::kNext) break;
  }
  if (node == nullptr) {
    zin_chain::leave_cursor_at_end(root);
    visitor.leave(root);
    return true;
  }
  if (step == Step::kStop) {
    zin_chain::leave_cursor(root, prev, node);
    return false;
  }
  return walk_nested_from(root, prev, node, visitor);
}

// The list records at any depth of a list, the root among them, that fail the validity
// test, found in one walk from the bottom up. A walk over an invalid list that has to test
// every item it meets asks this instead of testing each nested list again, which would cost
// the depth over again at every level. Moves no cursor.
class InvalidLists {
 public:
  InvalidLists() noexcept = default;
  ~InvalidLists() { std::free(records_); }
  InvalidLists(const InvalidLists&) = delete;
  InvalidLists& operator=(const InvalidLists&) = delete;

  // False when the heap gave out: the answers are then unknown.
  bool find(const Value& root) noexcept;
  // A list record found invalid (a list of a null handle is one too).
  bool holds(const Value* list_record) const noexcept;

 private:
  bool add(const Value* record) noexcept;

  const Value** records_ = nullptr;  // sorted once found
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace zv

#endif
