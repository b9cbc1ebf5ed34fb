// Regular expressions: a recursive-descent parser builds a small tree, the tree becomes a
// program of nine instructions, and two interpreters run the program without ever taking
// time exponential in anything.
//
// Both interpreters follow the program's alternatives in priority order (the preferred
// branch of a split first), so they report what a backtracking matcher would: greedy
// repetition, alternatives in order, the leftmost match. What keeps them linear is that
// the future of a search depends only on the pair (instruction, subject position): once a
// pair has been explored, a later, lower-priority path that reaches it can only repeat the
// same outcome and is dropped. That same rule ends empty loops such as (a*)*: an
// iteration that comes back to its loop at the position where it began is not taken.
//
//  - The bit-state backtracker walks paths depth first and remembers explored pairs in a
//    bitmap of (instruction x position). It is the fast one for short subjects, and it
//    lives entirely on the stack, which is what a number literal needs.
//  - The Pike VM advances every live path one character at a time in priority order,
//    each path carrying its own captures. It needs memory proportional to the program
//    only, so it takes every subject the bitmap would not fit.
//
// Compiled programs are immutable and reference-counted; a small cache keyed by the
// expression text lets the value library, which compiles the same three expressions on
// every text-to-number conversion, pay for parsing once.
#include <services/pattern.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace zv {
namespace {

enum Op : uint8_t { kOpChar, kOpClass, kOpAny, kOpSplit, kOpJump, kOpSave, kOpBol, kOpEol, kOpMatch };

struct Inst {
  uint8_t op;
  uint8_t ch;   // kOpChar: the byte to match
  int32_t x;    // class index, capture slot, jump target or the split's preferred branch
  int32_t y;    // the split's other branch
  int32_t row;  // bit-state row, -1 for an instruction that only one edge reaches
};

struct ClassBits {
  uint64_t word[4];
  bool has(unsigned char c) const { return (word[c >> 6] >> (c & 63)) & 1U; }
  void add(unsigned char c) { word[c >> 6] |= uint64_t{1} << (c & 63); }
};

constexpr int kMaxGroups = 9;
constexpr int kMaxSlots = 2 * (kMaxGroups + 1);

}  // namespace
}  // namespace zv

// One heap block: this header, the instructions, the classes, then the expression text
// that keys the cache. Shared by the cache and every record compiled from the same text.
struct pat_program {
  int refs;
  int ninst;
  int nrows;     // instructions that carry a bit-state row
  int nthreads;  // instructions a Pike VM thread can wait on (consume or match)
  int nslots;    // 2 * (numbered groups + 1)
  bool anchored;  // every match starts at the subject's first byte
  const zv::Inst* inst;
  const zv::ClassBits* classes;
  const char* key;
};

namespace zv {
namespace {

// ---- Errors -------------------------------------------------------------------------------

// The service, like the library, is called from one thread at a time.
char g_error[96] = "";

void set_error(const char* what, int offset) {
  if (offset < 0) {
    std::snprintf(g_error, sizeof g_error, "%s", what);
  } else {
    std::snprintf(g_error, sizeof g_error, "%s at offset %d", what, offset);
  }
}

// ---- Parser -------------------------------------------------------------------------------

enum class Kind : uint8_t { kChar, kAny, kClass, kBol, kEol, kGroup, kConcat, kAlt,
                            kStar, kPlus, kQuest };

struct Node {
  Kind kind;
  uint8_t ch;
  int value;      // class index or group number
  int first = -1;  // first child
  int next = -1;   // next sibling
};

class Parser {
 public:
  explicit Parser(const char* text) : text_(text) {}

  // The root node, or -1 with g_error set.
  int parse() {
    const int root = parse_alternation();
    if (root < 0) return -1;
    if (text_[at_] == ')') return fail("unmatched )", at_);
    return root;
  }

  std::vector<Node> nodes;
  std::vector<ClassBits> classes;
  int groups = 0;

 private:
  int fail(const char* what, int offset) {
    set_error(what, offset);
    return -1;
  }
  int add(Kind kind, int value = 0, uint8_t ch = 0) {
    nodes.push_back(Node{kind, ch, value});
    return static_cast<int>(nodes.size()) - 1;
  }
  // Links child after the last child of parent; `last` tracks that tail.
  void append(int parent, int& last, int child) {
    if (last < 0) {
      nodes[parent].first = child;
    } else {
      nodes[last].next = child;
    }
    last = child;
  }

  int parse_alternation() {
    const int first = parse_concatenation();
    if (first < 0 || text_[at_] != '|') return first;
    const int alt = add(Kind::kAlt);
    int last = -1;
    append(alt, last, first);
    while (text_[at_] == '|') {
      ++at_;
      const int branch = parse_concatenation();
      if (branch < 0) return -1;
      append(alt, last, branch);
    }
    return alt;
  }

  int parse_concatenation() {
    const int concat = add(Kind::kConcat);
    int last = -1;
    while (text_[at_] != '\0' && text_[at_] != '|' && text_[at_] != ')') {
      const int piece = parse_piece();
      if (piece < 0) return -1;
      append(concat, last, piece);
    }
    return concat;
  }

  int parse_piece() {
    int atom = parse_atom();
    if (atom < 0) return -1;
    bool repeated = false;
    for (;;) {
      const char op = text_[at_];
      if (op != '*' && op != '+' && op != '?') return atom;
      if (repeated) return fail("nested repetition", at_);
      const Kind kind = nodes[atom].kind;
      if (kind == Kind::kBol || kind == Kind::kEol) return fail("nothing to repeat", at_);
      const int rep = add(op == '*' ? Kind::kStar : op == '+' ? Kind::kPlus : Kind::kQuest);
      nodes[rep].first = atom;
      atom = rep;
      repeated = true;
      ++at_;
    }
  }

  int parse_atom() {
    const int start = at_;
    const unsigned char c = static_cast<unsigned char>(text_[at_++]);
    switch (c) {
      case '(': {
        if (groups == kMaxGroups) return fail("too many groups", start);
        const int group = add(Kind::kGroup, ++groups);
        const int inner = parse_alternation();
        if (inner < 0) return -1;
        if (text_[at_] != ')') return fail("unmatched (", start);
        ++at_;
        nodes[group].first = inner;
        return group;
      }
      case '*':
      case '+':
      case '?':
        return fail("nothing to repeat", start);
      case '^':
        return add(Kind::kBol);
      case '$':
        return add(Kind::kEol);
      case '.':
        return add(Kind::kAny);
      case '[':
        return parse_class(start);
      case '\\':
        if (text_[at_] == '\0') return fail("trailing \\", start);
        return add(Kind::kChar, 0, static_cast<uint8_t>(text_[at_++]));
      default:
        return add(Kind::kChar, 0, c);
    }
  }

  // After '['. A ']' first (after an optional '^') is a member, a '-' first or last is a
  // member, and a backslash is an ordinary byte.
  int parse_class(int open) {
    ClassBits bits{};
    const bool negated = text_[at_] == '^';
    if (negated) ++at_;
    for (bool first = true;; first = false) {
      const unsigned char lo = static_cast<unsigned char>(text_[at_]);
      if (lo == '\0') return fail("unterminated [", open);
      if (lo == ']' && !first) break;
      const unsigned char hi = static_cast<unsigned char>(text_[at_ + 1] == '-' ? text_[at_ + 2] : 0);
      if (hi != '\0' && hi != ']') {
        if (hi < lo) return fail("invalid range", at_);
        for (unsigned v = lo; v <= hi; ++v) bits.add(static_cast<unsigned char>(v));
        at_ += 3;
      } else {
        bits.add(lo);
        ++at_;
      }
    }
    ++at_;
    if (negated) {
      for (uint64_t& w : bits.word) w = ~w;
    }
    bits.word[0] &= ~uint64_t{1};  // the terminating NUL is never a member
    classes.push_back(bits);
    return add(Kind::kClass, static_cast<int>(classes.size()) - 1);
  }

  const char* text_;
  int at_ = 0;
};

// Every match must begin at the subject's start.
bool anchored(const std::vector<Node>& nodes, int n) {
  const Node& node = nodes[n];
  switch (node.kind) {
    case Kind::kBol:
      return true;
    case Kind::kGroup:
    case Kind::kPlus:
    case Kind::kConcat:
      return node.first >= 0 && anchored(nodes, node.first);
    case Kind::kAlt:
      for (int b = node.first; b >= 0; b = nodes[b].next) {
        if (!anchored(nodes, b)) return false;
      }
      return true;
    default:
      return false;
  }
}

// ---- Code generation ----------------------------------------------------------------------

class Emitter {
 public:
  explicit Emitter(const std::vector<Node>& nodes) : nodes_(nodes) {}

  std::vector<Inst> code;

  void emit_program(int root) {
    op(kOpSave, 0);
    emit(root);
    op(kOpSave, 1);
    op(kOpMatch);
  }

 private:
  int here() const { return static_cast<int>(code.size()); }
  int op(uint8_t o, int x = 0, int y = 0, uint8_t ch = 0) {
    code.push_back(Inst{o, ch, x, y, -1});
    return here() - 1;
  }

  void emit(int n) {
    const Node& node = nodes_[n];
    switch (node.kind) {
      case Kind::kChar:
        op(kOpChar, 0, 0, node.ch);
        break;
      case Kind::kAny:
        op(kOpAny);
        break;
      case Kind::kClass:
        op(kOpClass, node.value);
        break;
      case Kind::kBol:
        op(kOpBol);
        break;
      case Kind::kEol:
        op(kOpEol);
        break;
      case Kind::kGroup:
        op(kOpSave, 2 * node.value);
        emit(node.first);
        op(kOpSave, 2 * node.value + 1);
        break;
      case Kind::kConcat:
        for (int c = node.first; c >= 0; c = nodes_[c].next) emit(c);
        break;
      case Kind::kAlt: {
        // split L1, next; L1: a; jmp end; next: split L2, next'; ... last: z; end:
        std::vector<int> jumps;
        for (int b = node.first; b >= 0; b = nodes_[b].next) {
          if (nodes_[b].next < 0) {
            emit(b);
            break;
          }
          const int split = op(kOpSplit, here() + 1);
          emit(b);
          jumps.push_back(op(kOpJump));
          code[split].y = here();
        }
        for (int j : jumps) code[j].x = here();
        break;
      }
      case Kind::kStar: {
        const int loop = op(kOpSplit, here() + 1);
        emit(node.first);
        op(kOpJump, loop);
        code[loop].y = here();
        break;
      }
      case Kind::kPlus: {
        const int body = here();
        emit(node.first);
        op(kOpSplit, body, here() + 1);
        break;
      }
      case Kind::kQuest: {
        const int split = op(kOpSplit, here() + 1);
        emit(node.first);
        code[split].y = here();
        break;
      }
    }
  }

  const std::vector<Node>& nodes_;
};

// An instruction reached by one edge only is explored at most as often as its single
// predecessor, so the bit-state backtracker needs to remember only the others (the start,
// loop heads, the joins after alternatives) to stay linear.
int assign_rows(std::vector<Inst>& code) {
  std::vector<uint8_t> indegree(code.size() + 1, 0);
  auto reach = [&](int target) {
    if (indegree[target] < 2) ++indegree[target];
  };
  reach(0);
  for (size_t pc = 0; pc < code.size(); ++pc) {
    const Inst& in = code[pc];
    switch (in.op) {
      case kOpSplit:
        reach(in.x);
        reach(in.y);
        break;
      case kOpJump:
        reach(in.x);
        break;
      case kOpMatch:
        break;
      default:
        reach(static_cast<int>(pc) + 1);
        break;
    }
  }
  int rows = 0;
  for (size_t pc = 0; pc < code.size(); ++pc) {
    if (indegree[pc] > 1) code[pc].row = rows++;
  }
  return rows;
}

pat_program* build_program(const char* expression) {
  Parser parser(expression);
  const int root = parser.parse();
  if (root < 0) return nullptr;
  Emitter emitter(parser.nodes);
  emitter.emit_program(root);
  std::vector<Inst>& code = emitter.code;
  const int rows = assign_rows(code);

  const size_t key_len = std::strlen(expression);
  const size_t inst_bytes = code.size() * sizeof(Inst);
  const size_t class_bytes = parser.classes.size() * sizeof(ClassBits);
  static_assert(sizeof(pat_program) % alignof(ClassBits) == 0 && sizeof(Inst) % alignof(ClassBits) == 0);
  char* block = static_cast<char*>(std::malloc(sizeof(pat_program) + inst_bytes + class_bytes + key_len + 1));
  if (block == nullptr) {
    set_error("out of memory", -1);
    return nullptr;
  }
  auto* prog = reinterpret_cast<pat_program*>(block);
  char* inst_at = block + sizeof(pat_program);
  char* class_at = inst_at + inst_bytes;
  char* key_at = class_at + class_bytes;
  if (inst_bytes) std::memcpy(inst_at, code.data(), inst_bytes);
  if (class_bytes) std::memcpy(class_at, parser.classes.data(), class_bytes);
  std::memcpy(key_at, expression, key_len + 1);

  int threads = 0;
  for (const Inst& in : code) {
    if (in.op == kOpChar || in.op == kOpClass || in.op == kOpAny || in.op == kOpMatch) ++threads;
  }
  prog->refs = 0;
  prog->ninst = static_cast<int>(code.size());
  prog->nrows = rows;
  prog->nthreads = threads;
  prog->nslots = 2 * (parser.groups + 1);
  prog->anchored = anchored(parser.nodes, root);
  prog->inst = reinterpret_cast<const Inst*>(inst_at);
  prog->classes = reinterpret_cast<const ClassBits*>(class_at);
  prog->key = key_at;
  return prog;
}

void drop(pat_program* prog) {
  if (--prog->refs == 0) std::free(prog);
}

// ---- The cache of compiled programs -------------------------------------------------------

constexpr int kCacheEntries = 16;
constexpr size_t kCacheKeyMax = 256;  // longer expressions are compiled afresh each time

pat_program* g_cache[kCacheEntries];
int g_cache_victim = 0;

pat_program* cached_program(const char* expression) {
  for (pat_program* prog : g_cache) {
    if (prog != nullptr && std::strcmp(prog->key, expression) == 0) return prog;
  }
  return nullptr;
}

void remember(pat_program* prog) {
  if (std::strlen(prog->key) > kCacheKeyMax) return;
  pat_program*& slot = g_cache[g_cache_victim];
  g_cache_victim = (g_cache_victim + 1) % kCacheEntries;
  if (slot != nullptr) drop(slot);
  slot = prog;
  ++prog->refs;
}

pat_regexp* compile(const char* expression) {
  pat_program* prog = cached_program(expression);
  if (prog == nullptr) {
    try {
      prog = build_program(expression);
    } catch (const std::bad_alloc&) {
      set_error("out of memory", -1);
      return nullptr;
    }
    if (prog == nullptr) return nullptr;
    remember(prog);
  }
  auto* compiled = static_cast<pat_regexp*>(std::malloc(sizeof(pat_regexp)));
  if (compiled == nullptr) {
    if (prog->refs == 0) std::free(prog);
    set_error("out of memory", -1);
    return nullptr;
  }
  ++prog->refs;
  compiled->program = prog;
  for (int i = 0; i < 10; ++i) compiled->startp[i] = compiled->endp[i] = nullptr;
  return compiled;
}

// ---- Bit-state backtracker ----------------------------------------------------------------

constexpr size_t kBitStateBits = 32 * 1024;  // a 4 KB bitmap on the stack

// A path still to try (pc >= 0), or a capture slot ~pc to restore to `saved` when the
// search backs out past the instruction that set it.
struct Job {
  int32_t pc;
  int32_t pos;
  const char* saved;
};

// A stack that starts in place and moves to the heap only for long searches.
class JobStack {
 public:
  JobStack() = default;
  ~JobStack() { std::free(heap_); }
  JobStack(const JobStack&) = delete;
  JobStack& operator=(const JobStack&) = delete;

  bool push(int32_t pc, int32_t pos, const char* saved) {
    if (size_ == capacity_ && !grow()) return false;
    data_[size_++] = Job{pc, pos, saved};
    return true;
  }
  bool empty() const { return size_ == 0; }
  Job pop() { return data_[--size_]; }

 private:
  bool grow() {
    const size_t capacity = capacity_ * 2;
    Job* bigger = static_cast<Job*>(std::malloc(capacity * sizeof(Job)));
    if (bigger == nullptr) return false;
    std::memcpy(bigger, data_, size_ * sizeof(Job));
    std::free(heap_);
    data_ = heap_ = bigger;
    capacity_ = capacity;
    return true;
  }

  Job local_[64];
  Job* data_ = local_;
  Job* heap_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 64;
};

bool bit_state_fits(const pat_program& prog, size_t len) {
  return static_cast<size_t>(prog.nrows) * (len + 1) <= kBitStateBits;
}

bool run_bit_state(const pat_program& prog, const char* subject, size_t len, const char** slots) {
  const size_t width = len + 1;
  uint64_t visited[kBitStateBits / 64];
  std::memset(visited, 0, (prog.nrows * width + 63) / 64 * sizeof(uint64_t));
  const char* cur[kMaxSlots] = {};
  const Inst* const inst = prog.inst;
  JobStack jobs;
  const size_t last_start = prog.anchored ? 0 : len;
  for (size_t start = 0; start <= last_start; ++start) {
    jobs.push(0, static_cast<int32_t>(start), nullptr);
    while (!jobs.empty()) {
      const Job job = jobs.pop();
      if (job.pc < 0) {
        cur[~job.pc] = job.saved;
        continue;
      }
      int32_t pc = job.pc;
      size_t pos = static_cast<size_t>(job.pos);
      for (;;) {
        const Inst& in = inst[pc];
        if (in.row >= 0) {
          const size_t bit = static_cast<size_t>(in.row) * width + pos;
          const uint64_t mask = uint64_t{1} << (bit & 63);
          if (visited[bit >> 6] & mask) break;
          visited[bit >> 6] |= mask;
        }
        const auto c = static_cast<unsigned char>(subject[pos]);
        if (in.op == kOpChar) {
          if (c != in.ch) break;
          ++pc, ++pos;
        } else if (in.op == kOpClass) {
          if (!prog.classes[in.x].has(c)) break;
          ++pc, ++pos;
        } else if (in.op == kOpSplit) {
          if (!jobs.push(in.y, static_cast<int32_t>(pos), nullptr)) return false;
          pc = in.x;
        } else if (in.op == kOpSave) {
          if (!jobs.push(~in.x, 0, cur[in.x])) return false;
          cur[in.x] = subject + pos;
          ++pc;
        } else if (in.op == kOpJump) {
          pc = in.x;
        } else if (in.op == kOpAny) {
          if (c == '\0') break;
          ++pc, ++pos;
        } else if (in.op == kOpBol) {
          if (pos != 0) break;
          ++pc;
        } else if (in.op == kOpEol) {
          if (c != '\0') break;
          ++pc;
        } else {  // kOpMatch
          std::memcpy(slots, cur, sizeof cur);
          return true;
        }
      }
    }
  }
  return false;
}

// ---- Pike VM ------------------------------------------------------------------------------

// The threads waiting at one subject position, in priority order, each with its captures.
struct ThreadList {
  int count;
  int32_t* pc;
  const char** slots;  // count rows of nslots pointers
};

class PikeVm {
 public:
  PikeVm(const pat_program& prog, const char* subject) : prog_(prog), subject_(subject) {}
  ~PikeVm() { std::free(block_); }
  PikeVm(const PikeVm&) = delete;
  PikeVm& operator=(const PikeVm&) = delete;

  bool run(const char** out) {
    if (!allocate()) return false;
    const int ns = prog_.nslots;
    const char* none[kMaxSlots] = {};
    bool matched = false;
    ThreadList* now = &lists_[0];
    ThreadList* next = &lists_[1];
    now->count = 0;
    next_generation();
    for (size_t pos = 0;; ++pos) {
      if (!matched && (pos == 0 || !prog_.anchored)) add_thread(*now, 0, pos, none);
      if (now->count == 0 && (matched || prog_.anchored)) break;
      const auto c = static_cast<unsigned char>(subject_[pos]);
      next->count = 0;
      next_generation();
      for (int t = 0; t < now->count; ++t) {
        const Inst& in = prog_.inst[now->pc[t]];
        const char** slots = now->slots + static_cast<size_t>(t) * ns;
        if (in.op == kOpMatch) {
          std::memcpy(out, slots, ns * sizeof(const char*));
          matched = true;
          break;  // every later thread has lower priority
        }
        const bool step = in.op == kOpChar    ? c == in.ch
                          : in.op == kOpClass ? prog_.classes[in.x].has(c)
                                              : c != '\0';  // kOpAny
        if (step) add_thread(*next, now->pc[t] + 1, pos + 1, slots);
      }
      ThreadList* swap = now;
      now = next;
      next = swap;
      if (c == '\0') break;
    }
    return matched;
  }

 private:
  bool allocate() {
    const size_t m = static_cast<size_t>(prog_.ninst);
    const size_t threads = static_cast<size_t>(prog_.nthreads);
    const size_t bytes = m * sizeof(uint32_t) + (m + 1) * sizeof(Job) + 2 * threads * sizeof(int32_t) +
                         2 * threads * prog_.nslots * sizeof(const char*);
    block_ = static_cast<char*>(std::malloc(bytes));
    if (block_ == nullptr) return false;
    char* at = block_;
    auto carve = [&at](size_t size) {
      char* here = at;
      at += size;
      return here;
    };
    // Pointer-aligned parts first.
    lists_[0].slots = reinterpret_cast<const char**>(carve(threads * prog_.nslots * sizeof(const char*)));
    lists_[1].slots = reinterpret_cast<const char**>(carve(threads * prog_.nslots * sizeof(const char*)));
    jobs_ = reinterpret_cast<Job*>(carve((m + 1) * sizeof(Job)));
    lists_[0].pc = reinterpret_cast<int32_t*>(carve(threads * sizeof(int32_t)));
    lists_[1].pc = reinterpret_cast<int32_t*>(carve(threads * sizeof(int32_t)));
    mark_ = reinterpret_cast<uint32_t*>(carve(m * sizeof(uint32_t)));
    std::memset(mark_, 0, m * sizeof(uint32_t));
    return true;
  }

  void next_generation() {
    if (++generation_ == 0) {
      std::memset(mark_, 0, static_cast<size_t>(prog_.ninst) * sizeof(uint32_t));
      generation_ = 1;
    }
  }

  // Follows every path from pc that consumes nothing, in priority order, and queues the
  // instructions where they wait for the next byte. An instruction already queued at this
  // position is not entered again: an earlier, higher-priority path owns it.
  void add_thread(ThreadList& list, int32_t pc0, size_t pos, const char* const* from) {
    const int ns = prog_.nslots;
    const char* cur[kMaxSlots];
    std::memcpy(cur, from, ns * sizeof(const char*));
    int top = 0;
    jobs_[top++] = Job{pc0, 0, nullptr};
    while (top > 0) {
      const Job job = jobs_[--top];
      if (job.pc < 0) {
        cur[~job.pc] = job.saved;
        continue;
      }
      int32_t pc = job.pc;
      for (;;) {
        if (mark_[pc] == generation_) break;
        mark_[pc] = generation_;
        const Inst& in = prog_.inst[pc];
        if (in.op == kOpJump) {
          pc = in.x;
        } else if (in.op == kOpSplit) {
          jobs_[top++] = Job{in.y, 0, nullptr};
          pc = in.x;
        } else if (in.op == kOpSave) {
          jobs_[top++] = Job{~in.x, 0, cur[in.x]};
          cur[in.x] = subject_ + pos;
          ++pc;
        } else if (in.op == kOpBol) {
          if (pos != 0) break;
          ++pc;
        } else if (in.op == kOpEol) {
          if (subject_[pos] != '\0') break;
          ++pc;
        } else {
          list.pc[list.count] = pc;
          std::memcpy(list.slots + static_cast<size_t>(list.count) * ns, cur, ns * sizeof(const char*));
          ++list.count;
          break;
        }
      }
    }
  }

  const pat_program& prog_;
  const char* subject_;
  char* block_ = nullptr;
  ThreadList lists_[2] = {};
  Job* jobs_ = nullptr;
  uint32_t* mark_ = nullptr;
  uint32_t generation_ = 0;
};

}  // namespace

// Which interpreter runs: 0 chooses by size, 1 asks for the bit-state backtracker where the
// bitmap fits, 2 the Pike VM. Only the service's own tests and fuzzer ask for one.
int pattern_exec_engine(pat_regexp* compiled, const char* subject, int engine) noexcept {
  for (int i = 0; i < 10; ++i) compiled->startp[i] = compiled->endp[i] = nullptr;
  const pat_program& prog = *compiled->program;
  const char* slots[kMaxSlots] = {};
  const size_t limit = kBitStateBits / (prog.nrows > 0 ? prog.nrows : 1);
  const size_t len = strnlen(subject, limit);
  bool matched;
  if (engine != 2 && len < limit && bit_state_fits(prog, len)) {
    matched = run_bit_state(prog, subject, len, slots);
  } else {
    matched = PikeVm(prog, subject).run(slots);
  }
  if (!matched) return 0;
  for (int i = 0; i < prog.nslots / 2; ++i) {
    compiled->startp[i] = slots[2 * i];
    compiled->endp[i] = slots[2 * i + 1];
  }
  return 1;
}

}  // namespace zv

extern "C" {

pat_regexp* pat_regcomp(const char* expression) noexcept {
  if (expression == nullptr) {
    zv::set_error("null expression", -1);
    return nullptr;
  }
  return zv::compile(expression);
}

int pat_regexec(pat_regexp* compiled, const char* subject) noexcept {
  if (compiled == nullptr) return 0;
  if (subject == nullptr) {
    for (int i = 0; i < 10; ++i) compiled->startp[i] = compiled->endp[i] = nullptr;
    return 0;
  }
  return zv::pattern_exec_engine(compiled, subject, 0);
}

void pat_regfree(pat_regexp* compiled) noexcept {
  if (compiled == nullptr) return;
  zv::drop(compiled->program);
  std::free(compiled);
}

const char* pat_get_regerr(void) noexcept { return zv::g_error; }

}  // extern "C"
