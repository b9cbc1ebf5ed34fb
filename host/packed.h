// Constant list items in little room, for the parser's list literals.
#ifndef ZINSH_PACKED_H
#define ZINSH_PACKED_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <zinvalue/zinvalue.h>

namespace zinsh {

// The constant items of a list literal, packed: a number as its Number, a logical as a byte,
// a string or an identifier as its text, a list of such items as its packed items. A tree
// node costs some 300 bytes an item, so a 10 MB line of numbers would not parse; packed, an
// item costs 25 bytes or its text and a byte.
class PackedItems {
 public:
  // Packs a copy of a number, logical, string or identifier record; false for any other.
  bool add(const Value& v) {
    switch (v.type) {
      case VALUE_NUMBER:
        put_type(VALUE_NUMBER);
        put(&v.number, sizeof v.number);
        break;
      case VALUE_LOGICAL: {
        char logical = v.logical != 0;
        put_type(VALUE_LOGICAL);
        put(&logical, 1);
        break;
      }
      case VALUE_STRING:
      case VALUE_IDENTIFIER:
        if (v.text == nullptr) return false;
        put_type(v.type);
        put(v.text, std::strlen(v.text) + 1);
        break;
      default:
        return false;
    }
    ++count_;
    return true;
  }
  // Packs a list literal whose items are all packed.
  void add_list(const PackedItems& items) {
    uint32_t head[2] = {static_cast<uint32_t>(items.count_), static_cast<uint32_t>(items.bytes_.size())};
    put_type(VALUE_LIST);
    put(head, sizeof head);
    put(items.bytes_.data(), items.bytes_.size());
    ++count_;
  }
  size_t size() const { return count_; }
  // Gives back the room the last growth left unused.
  void shrink() { bytes_.shrink_to_fit(); }

  // Calls each(Value*) for every item in order with a new heap record, which each then
  // owns; null when the heap has no room for one.
  template <typename Each>
  void unpack(Each&& each) const {
    const char* at = bytes_.data();
    for (size_t i = 0; i < count_; ++i) each(item(at));
  }

 private:
  void put_type(int type) {
    char code = static_cast<char>(type);
    put(&code, 1);
  }
  // Grows by half at a time: doubling would hold three times the items while it copies.
  void put(const void* data, size_t n) {
    if (bytes_.size() + n > bytes_.capacity()) {
      bytes_.reserve(std::max(bytes_.size() + n, bytes_.capacity() + bytes_.capacity() / 2));
    }
    bytes_.append(static_cast<const char*>(data), n);
  }
  // The item at `at`, which moves past it.
  static Value* item(const char*& at) {
    int type = *at++;
    auto* v = static_cast<Value*>(std::malloc(sizeof(Value)));
    if (v) value_init(v);
    if (type == VALUE_NUMBER) {
      Number n;
      std::memcpy(&n, at, sizeof n);
      at += sizeof n;
      if (v) value_assign_number(v, &n);
    } else if (type == VALUE_LOGICAL) {
      if (v) value_assign_logical(v, *at);
      ++at;
    } else if (type == VALUE_LIST) {
      uint32_t head[2];
      std::memcpy(head, at, sizeof head);
      at += sizeof head;
      const char* end = at + head[1];
      chain items = v ? ch_create() : nullptr;
      for (uint32_t i = 0; i < head[0]; ++i) {
        Value* sub = item(at);
        if (!sub) continue;
        int before = items ? ch_length(items) : 0;
        if (items) ch_addtoend(items, sub);
        if (!items || ch_length(items) == before) value_destroy_list_item(sub);
      }
      at = end;
      if (items) value_assign_list(v, items);
    } else {
      size_t length = std::strlen(at);
      char* copy = v ? strndup(at, length) : nullptr;
      at += length + 1;
      if (copy && type == VALUE_STRING) value_assign_string(v, copy);
      if (copy && type == VALUE_IDENTIFIER) value_assign_id(v, copy);
    }
    return v;
  }

  std::string bytes_;
  size_t count_ = 0;
};

}  // namespace zinsh

#endif
