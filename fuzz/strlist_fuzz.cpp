// Fuzzes the string and list built-ins with fuzzed argument lists: each input is a short
// series of calls, each call an argument record (usually a list of fuzzed arguments: texts,
// integers, reals, identifiers, lists, undefined records) and the function to apply.
// Every call must leave a valid record (undefined or a result of the function's kind),
// write at most one history line and only a line the function can write, and keep the
// properties every result has: a substring is no longer than its string, an index lies in
// the string, an insertion is exactly as long as its parts, an element is a copy of the
// list's own item, a replacement keeps the list's length.
//   cmake --preset fuzz && cmake --build build/fuzz --target strlist_fuzz
//   build/fuzz/fuzz/strlist_fuzz fuzz/corpus/strlist
#include <zinvalue/zinvalue.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool done() const { return p_ >= end_; }
  uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  std::string text() {
    size_t n = byte() % 24;
    std::string out;
    while (n-- > 0 && !done()) {
      char c = static_cast<char>(byte());
      if (c != '\0') out += c;
    }
    return out;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

void make_argument(Input& in, Value* v, int depth) {
  switch (in.byte() % 8) {
    case 0:
      value_assign_string(v, strdup(in.text().c_str()));
      break;
    case 1:
    case 2:
      value_assign_int(v, static_cast<int8_t>(in.byte()) / 4);
      break;
    case 3:
      value_assign_double(v, static_cast<int8_t>(in.byte()) / 2.0, 0, 0);
      break;
    case 4:
      value_assign_id(v, strdup(in.text().c_str()));
      break;
    case 5:
      value_assign_string(v, strdup(std::to_string(static_cast<int8_t>(in.byte()) / 4).c_str()));
      break;
    case 6: {
      chain items = ch_create();
      int n = depth < 2 ? in.byte() % 4 : 0;
      for (int i = 0; i < n; ++i) {
        auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
        value_init(item);
        make_argument(in, item, depth + 1);
        ch_addtoend(items, item);
      }
      value_assign_list(v, items);
      break;
    }
    default:
      break;  // undefined
  }
}

[[noreturn]] void fail() { std::abort(); }

size_t text_length(const Value& v) { return v.type == VALUE_STRING ? std::strlen(v.text) : 0; }

// The string an argument converts to, as the functions read their string arguments.
bool as_text(Value* v, std::string* out) {
  Value t;
  value_init(&t);
  value_coerce(v, &t, VALUE_STRING, nullptr);
  bool ok = t.type == VALUE_STRING;
  if (ok) *out = t.text;
  value_destroy(&t);
  return ok;
}

std::string printed(Value* v) {
  zinpipe out = zinpipe_create_memory();
  value_print(out, v);
  std::string text(zinpipe_memory_text(out), zinpipe_memory_size(out));
  zindestroy(out);
  return text;
}

Value* item_at(Value* list, int position) {
  ch_top(list->list);
  for (int i = 1; i < position; ++i) ch_next(list->list);
  return static_cast<Value*>(ch_get(list->list));
}

void check_history(const char* function) {
  const std::string h(zinpipe_memory_text(zinHisDev), zinpipe_memory_size(zinHisDev));
  zinpipe_memory_clear(zinHisDev);
  if (h.empty()) return;
  if (h.back() != '\n' || h.find('\n') != h.size() - 1) fail();  // one whole line
  const std::string call = std::string(function) + "(";
  if (h.rfind("Invalid number of arguments to " + call, 0) != 0 && h.rfind("The ", 0) != 0) fail();
  if (h.find(call) == std::string::npos) fail();
}

void one_call(Input& in) {
  Value args;
  value_init(&args);
  const uint8_t shape = in.byte();
  if (shape % 8 == 0) {
    make_argument(in, &args, 0);  // not a list of arguments, now and then
  } else {
    chain items = ch_create();
    int n = shape % 5;
    for (int i = 0; i < n; ++i) {
      auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
      value_init(item);
      make_argument(in, item, 0);
      ch_addtoend(items, item);
    }
    value_assign_list(&args, items);
  }

  // What the properties below are checked against, read before the call consumes the list.
  std::string str, second;
  int count = args.type == VALUE_LIST ? ch_length(args.list) : -1;
  bool first_is_text = count >= 1 && as_text(item_at(&args, 1), &str);
  bool second_is_text = count >= 2 && as_text(item_at(&args, 2), &second);
  Value copy_of_item;  // elem: the item it must copy
  value_init(&copy_of_item);
  int list_length = -1;
  if (count >= 2 && item_at(&args, 1)->type == VALUE_LIST) {
    Value* list = item_at(&args, 1);
    list_length = ch_length(list->list);
    Value* index = item_at(&args, 2);
    if (index->type == VALUE_NUMBER && index->number.is_integer && index->number.ival >= 1 &&
        index->number.ival <= list_length)
      value_copy(item_at(list, index->number.ival), &copy_of_item);
  }
  Value list_alone;  // head, tail and list_num take a list itself
  value_init(&list_alone);
  value_copy(&args, &list_alone);

  const uint8_t function = in.byte() % 12;
  static const char* const kNames[] = {"substr",  "index", "insertstr", "removestr", "length", "tolower",
                                       "toupper", "head",  "tail",      "list_num",  "elem",   "repl_elem"};
  switch (function) {
    case 0:
      value_substr(&args, nullptr);
      break;
    case 1:
      value_index(&args, nullptr);
      break;
    case 2:
      value_insertstr(&args, nullptr);
      break;
    case 3:
      value_removestr(&args, nullptr);
      break;
    case 4:
      value_length(&args, nullptr);
      break;
    case 5:
      value_tolower(&args, nullptr);
      break;
    case 6:
      value_toupper(&args, nullptr);
      break;
    case 7:
      value_head(&args);
      break;
    case 8:
      value_tail(&args);
      break;
    case 9:
      value_list_num(&args);
      break;
    case 10:
      value_elem(&args);
      break;
    default:
      value_repl_elem(&args);
      break;
  }
  if (!value_okay(&args)) fail();
  if (function <= 3) {
    check_history(kNames[function]);
  } else if (zinpipe_memory_size(zinHisDev) != 0) {
    fail();  // only the four argument-list string functions write messages
  }

  const bool defined = args.type != VALUE_UNDEFINED;
  switch (function) {
    case 0:  // substr: a piece of str
      if (defined &&
          (args.type != VALUE_STRING || !first_is_text || str.find(args.text) == std::string::npos))
        fail();
      break;
    case 1:  // index: a position within str, or 0
      if (defined && (args.type != VALUE_NUMBER || !args.number.is_integer || args.number.ival < 0 ||
                      static_cast<size_t>(args.number.ival) > str.size() + 1))
        fail();
      if (defined && args.number.ival > 0 && second_is_text &&
          str.compare(args.number.ival - 1, second.size(), second) != 0)
        fail();
      break;
    case 2:  // insertstr: exactly the two texts' bytes
      if (defined && (args.type != VALUE_STRING || text_length(args) != str.size() + second.size())) fail();
      break;
    case 3:  // removestr: no longer than str
      if (defined && (args.type != VALUE_STRING || text_length(args) > str.size())) fail();
      break;
    case 4:
      if (defined && (args.type != VALUE_NUMBER || !args.number.is_integer || args.number.ival < 0)) fail();
      break;
    case 5:
    case 6:
      if (defined && args.type != VALUE_STRING) fail();
      break;
    case 7:
    case 8:
      if (defined && list_alone.type != VALUE_LIST) fail();
      if (function == 8 && defined &&
          (args.type != VALUE_LIST || ch_length(args.list) != std::max(0, ch_length(list_alone.list) - 1)))
        fail();
      break;
    case 9:
      if (defined && (list_alone.type != VALUE_LIST || args.number.ival != ch_length(list_alone.list)))
        fail();
      break;
    case 10:  // elem: a copy of the list's item, printed the same
      if (copy_of_item.type != VALUE_UNDEFINED && count == 2 && printed(&args) != printed(&copy_of_item))
        fail();
      break;
    default:  // repl_elem: the list itself, as long as it was
      if (defined && (args.type != VALUE_LIST || ch_length(args.list) != list_length)) fail();
      break;
  }
  value_destroy(&copy_of_item);
  value_destroy(&list_alone);
  value_destroy(&args);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zinHisDev = zinpipe_create_memory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Input in(data, size);
  for (int calls = 0; calls < 32 && !in.done(); ++calls) one_call(in);
  zinpipe_memory_clear(zinHisDev);
  return 0;
}
