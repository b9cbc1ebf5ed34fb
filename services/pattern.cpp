// Regular expressions: a recursive-descent parser builds a small tree, the tree becomes a
// program of ten instructions, and two interpreters run the program without ever taking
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
//  - The Pike VM advances every live path one byte at a time in priority order, each path
//    carrying its own captures. It needs memory proportional to the program only, so it
//    takes every subject the bitmap would not fit.
//  - Before either runs, a program that is in use again may answer "no match" alone, with
//    a small deterministic automaton (see attach_automaton).
//
// Programs are reference-counted and shared by every record compiled from the same text; a
// small cache keyed by that text lets the value library, which compiles the same three
// expressions on every text-to-number conversion, pay for parsing once. Nothing in a
// program changes after it is built except that the automaton may be added.
//
// The service keeps its state (the cache, spare records, the last error) in this file and,
// like the value library, is called from one thread at a time.
#include <zinvalue/services/pattern.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace zv {
namespace {

// kOpStar and kOpQuest are a single-byte atom under * or ? in one instruction (x+ is x
// then x*): the number literals are made of such pieces, and a run of digits then costs one
// step instead of two per byte. Sub-match 0 needs no instructions: every attempt starts it
// and kOpMatch ends it.
enum Op : uint8_t { kOpChar, kOpClass, kOpStar, kOpQuest, kOpSplit, kOpJump, kOpSave, kOpBol, kOpEol,
                    kOpMatch };

struct Inst {
  uint8_t op;
  uint8_t ch;   // kOpChar: the byte to match
  int32_t x;    // class index, capture slot, jump target or the split's preferred branch
  int32_t y;    // the split's other branch; kOpStar: its bit-state row
  int32_t row;  // bit-state row, -1 for an instruction that only one edge reaches (and kOpStar)
};

bool consumes(uint8_t op) { return op == kOpChar || op == kOpClass || op == kOpStar || op == kOpQuest; }

struct ClassBits {
  uint64_t word[4];
  bool has(unsigned char c) const { return (word[c >> 6] >> (c & 63)) & 1U; }
  void add(unsigned char c) { word[c >> 6] |= uint64_t{1} << (c & 63); }
};

constexpr int kMaxGroups = 9;
constexpr int kMaxSlots = 2 * (kMaxGroups + 1);
constexpr size_t kBitStateBits = 32 * 1024;  // a 4 KB bitmap on the stack

}  // namespace
}  // namespace zv

// One heap block: this header, the instructions, the classes, then the expression text
// that keys the cache. Shared by the cache and every record compiled from the same text.
struct pat_program {
  int refs;
  int ninst;
  int nrows;     // instructions that carry a bit-state row
  size_t bit_state_max_len;  // the longest subject whose bitmap fits the stack
  int nthreads;  // instructions a Pike VM thread can wait on (consume or match)
  int nslots;    // 2 * (numbered groups + 1)
  bool anchored;  // every match starts at the subject's first byte
  const zv::Inst* inst;
  const zv::ClassBits* classes;
  const char* key;
  // The match-or-not automaton (in its own block, dfa_block, null while there is none):
  // from dfa_start, state = dfa_next[state * dfa_width + dfa_class[byte]] while state <
  // dfa_live; then dfa_live means a match and dfa_live + 1 none. NUL's column leads to one
  // of the two.
  bool dfa_tried;
  uint8_t* dfa_block;
  int dfa_start;
  int dfa_live;
  int dfa_width;
  const uint8_t* dfa_class;
  const uint8_t* dfa_next;
};

namespace zv {
namespace {

// ---- Errors -------------------------------------------------------------------------------

char g_error[96] = "";

void set_error(const char* what, int offset) {
  if (offset < 0) {
    std::snprintf(g_error, sizeof g_error, "%s", what);
  } else {
    std::snprintf(g_error, sizeof g_error, "%s at offset %d", what, offset);
  }
}

// ---- Parser -------------------------------------------------------------------------------

enum class Kind : uint8_t { kChar, kClass, kBol, kEol, kGroup, kConcat, kAlt,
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
      case '.': {
        ClassBits any;
        for (uint64_t& w : any.word) w = ~uint64_t{0};
        return add_class(any);
      }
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
    return add_class(bits);
  }

  int add_class(ClassBits bits) {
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
  Emitter(const std::vector<Node>& nodes, std::vector<ClassBits>& classes) : nodes_(nodes), classes_(classes) {}

  std::vector<Inst> code;

  void emit_program(int root) {
    emit(root);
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
        if (single_byte(node.first)) {
          op(kOpStar, class_of(node.first));
          break;
        }
        const int loop = op(kOpSplit, here() + 1);
        emit(node.first);
        op(kOpJump, loop);
        code[loop].y = here();
        break;
      }
      case Kind::kPlus: {
        if (single_byte(node.first)) {
          emit(node.first);
          op(kOpStar, class_of(node.first));
          break;
        }
        const int body = here();
        emit(node.first);
        op(kOpSplit, body, here() + 1);
        break;
      }
      case Kind::kQuest: {
        if (single_byte(node.first)) {
          op(kOpQuest, class_of(node.first));
          break;
        }
        const int split = op(kOpSplit, here() + 1);
        emit(node.first);
        code[split].y = here();
        break;
      }
    }
  }

  bool single_byte(int n) const { return nodes_[n].kind == Kind::kChar || nodes_[n].kind == Kind::kClass; }

  int class_of(int n) {
    if (nodes_[n].kind == Kind::kClass) return nodes_[n].value;
    ClassBits bits{};
    bits.add(nodes_[n].ch);
    classes_.push_back(bits);
    return static_cast<int>(classes_.size()) - 1;
  }

  const std::vector<Node>& nodes_;
  std::vector<ClassBits>& classes_;
};

// An instruction reached by one edge only is explored at most as often as its single
// predecessor, so the bit-state backtracker needs to remember only the others (the start,
// loop heads, the joins after alternatives) to stay linear. A kOpQuest reaches its
// successor at two positions, so that successor is a join; a kOpStar always has a row,
// in which it marks every position its run of bytes covers.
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
      case kOpQuest:
        reach(static_cast<int>(pc) + 1);
        reach(static_cast<int>(pc) + 1);
        break;
      default:
        reach(static_cast<int>(pc) + 1);
        break;
    }
  }
  int rows = 0;
  for (size_t pc = 0; pc < code.size(); ++pc) {
    if (code[pc].op == kOpStar) {
      code[pc].y = rows++;
    } else if (indegree[pc] > 1) {
      code[pc].row = rows++;
    }
  }
  return rows;
}

// ---- The match-or-not automaton -----------------------------------------------------------

// Most subjects a number expression sees do not match it, and saying so needs no
// sub-matches: a deterministic automaton over sets of waiting instructions answers in one
// table step per byte. Built once per program, and only for small ones, since the number
// of sets can grow exponentially; without it the interpreters answer alone.
constexpr size_t kDfaMaxInst = 200;
constexpr int kDfaMaxStates = 64;
constexpr uint8_t kDfaMatch = 1;       // a match ends here: the answer is yes
constexpr uint8_t kDfaMatchAtEnd = 2;  // a match ends here if the subject ends here
constexpr uint8_t kDfaDead = 4;        // no match can follow

struct DfaTables {
  uint8_t byte_class[256] = {};
  int width = 0;
  int start = 0;
  int live = 0;
  std::vector<uint8_t> next;  // live rows of width columns
};

class DfaBuilder {
 public:
  explicit DfaBuilder(const pat_program& prog)
      : code_(prog.inst, prog.inst + prog.ninst),
        classes_(prog.classes),
        anchored_(prog.anchored),
        mark_(code_.size(), 0) {}

  bool build(DfaTables& out) {
    const int width = partition_bytes(out.byte_class);
    out.width = width;
    std::vector<uint8_t> representative(width, 0);
    for (int b = 255; b > 0; --b) representative[out.byte_class[b]] = static_cast<uint8_t>(b);

    std::vector<int32_t> set;
    begin_set();
    closure(0, true, false, set);
    std::sort(set.begin(), set.end());
    sets_.push_back(set);
    std::vector<uint8_t> flags;
    std::vector<uint8_t> next;
    for (size_t state = 0; state < sets_.size(); ++state) {
      const std::vector<int32_t> members = sets_[state];
      uint8_t f = 0;
      for (int32_t pc : members) {
        if (code_[pc].op == kOpMatch) f |= kDfaMatch;
      }
      if (members.empty()) f |= kDfaDead;
      if (ends_here(members, state == 0)) f |= kDfaMatchAtEnd;
      flags.push_back(f);
      next.resize(next.size() + width, 0);
      if (f & (kDfaMatch | kDfaDead)) continue;  // the run stops in such a state
      for (int b = 1; b < width; ++b) {
        set.clear();
        begin_set();
        for (int32_t pc : members) {
          const Inst& in = code_[pc];
          if (!consumes(in.op) || !accepts(in, representative[b])) continue;
          closure(in.op == kOpStar ? pc : pc + 1, false, false, set);
        }
        if (!anchored_) closure(0, false, false, set);
        std::sort(set.begin(), set.end());
        const int id = state_of(set);
        if (id < 0) return false;
        next[state * width + b] = static_cast<uint8_t>(id);
      }
    }
    // Live states first, then the two answers.
    std::vector<int> final_id(sets_.size());
    int live = 0;
    for (size_t state = 0; state < sets_.size(); ++state) {
      if (!(flags[state] & (kDfaMatch | kDfaDead))) final_id[state] = live++;
    }
    for (size_t state = 0; state < sets_.size(); ++state) {
      if (flags[state] & kDfaMatch) final_id[state] = live;
      if (flags[state] & kDfaDead) final_id[state] = live + 1;
    }
    out.live = live;
    out.start = final_id[0];
    out.next.assign(static_cast<size_t>(live) * width, 0);
    for (size_t state = 0; state < sets_.size(); ++state) {
      if (flags[state] & (kDfaMatch | kDfaDead)) continue;
      uint8_t* row = &out.next[static_cast<size_t>(final_id[state]) * width];
      row[0] = static_cast<uint8_t>(flags[state] & kDfaMatchAtEnd ? live : live + 1);
      for (int b = 1; b < width; ++b) row[b] = static_cast<uint8_t>(final_id[next[state * width + b]]);
    }
    return true;
  }

 private:
  // Bytes that no instruction tells apart share a column; NUL, the end, has column 0.
  int partition_bytes(uint8_t* byte_class) const {
    int column[256];
    for (int& c : column) c = 1;
    int count = 2;
    for (const Inst& in : code_) {
      if (!consumes(in.op)) continue;
      // Split every column into the bytes that pass this test and those that do not, then
      // renumber densely (a column that passed whole leaves a gap).
      int passing[256];
      for (int& v : passing) v = -1;
      for (int b = 1; b < 256; ++b) {
        if (!accepts(in, static_cast<unsigned char>(b))) continue;
        int& to = passing[column[b]];
        if (to < 0) to = count++;
        column[b] = to;
      }
      int dense[512];
      for (int& v : dense) v = -1;
      count = 1;
      for (int b = 1; b < 256; ++b) {
        int& d = dense[column[b]];
        if (d < 0) d = count++;
        column[b] = d;
      }
    }
    byte_class[0] = 0;
    for (int b = 1; b < 256; ++b) byte_class[b] = static_cast<uint8_t>(column[b]);
    return count;
  }

  bool accepts(const Inst& in, unsigned char b) const {
    return in.op == kOpChar ? b == in.ch : classes_[in.x].has(b);
  }

  void begin_set() {
    if (++generation_ == 0) {
      std::fill(mark_.begin(), mark_.end(), 0);
      generation_ = 1;
    }
  }

  // The instructions reachable from pc0 without consuming where the search waits: bytes to
  // match, kOpMatch, and kOpEol while the end is not yet known.
  void closure(int32_t pc0, bool at_start, bool at_end, std::vector<int32_t>& out) {
    std::vector<int32_t> stack{pc0};
    while (!stack.empty()) {
      int32_t pc = stack.back();
      stack.pop_back();
      while (mark_[pc] != generation_) {
        mark_[pc] = generation_;
        const Inst& in = code_[pc];
        if (in.op == kOpJump) {
          pc = in.x;
        } else if (in.op == kOpSplit) {
          stack.push_back(in.y);
          pc = in.x;
        } else if (in.op == kOpSave) {
          ++pc;
        } else if (in.op == kOpBol) {
          if (!at_start) break;
          ++pc;
        } else if (in.op == kOpEol && at_end) {
          ++pc;
        } else {
          out.push_back(pc);
          if (in.op != kOpStar && in.op != kOpQuest) break;
          ++pc;
        }
      }
    }
  }

  // Whether a subject that ends in this state has a match.
  bool ends_here(const std::vector<int32_t>& members, bool at_start) {
    std::vector<int32_t> reached;
    begin_set();
    for (int32_t pc : members) {
      if (code_[pc].op == kOpEol) closure(pc + 1, at_start, true, reached);
    }
    for (int32_t pc : reached) {
      if (code_[pc].op == kOpMatch) return true;
    }
    return false;
  }

  // The state for this set, added if new (never the start state, where ^ holds), or -1
  // once the automaton grows too big to be worth it.
  int state_of(const std::vector<int32_t>& set) {
    for (size_t id = 1; id < sets_.size(); ++id) {
      if (sets_[id] == set) return static_cast<int>(id);
    }
    if (static_cast<int>(sets_.size()) == kDfaMaxStates) return -1;
    sets_.push_back(set);
    return static_cast<int>(sets_.size()) - 1;
  }

  const std::vector<Inst> code_;
  const ClassBits* const classes_;
  const bool anchored_;
  std::vector<uint32_t> mark_;
  uint32_t generation_ = 0;
  std::vector<std::vector<int32_t>> sets_;
};

pat_program* build_program(const char* expression) {
  Parser parser(expression);
  const int root = parser.parse();
  if (root < 0) return nullptr;
  Emitter emitter(parser.nodes, parser.classes);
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
  prog->dfa_tried = false;
  prog->dfa_block = nullptr;

  int threads = 0;
  for (const Inst& in : code) {
    if (consumes(in.op) || in.op == kOpMatch) ++threads;
  }
  prog->refs = 0;
  prog->ninst = static_cast<int>(code.size());
  prog->nrows = rows;
  prog->bit_state_max_len = rows == 0 ? kBitStateBits - 1 : kBitStateBits / rows - 1;
  prog->nthreads = threads;
  prog->nslots = 2 * (parser.groups + 1);
  prog->anchored = anchored(parser.nodes, root);
  prog->inst = reinterpret_cast<const Inst*>(inst_at);
  prog->classes = reinterpret_cast<const ClassBits*>(class_at);
  prog->key = key_at;
  return prog;
}

// Gives a program that is being compiled again its automaton. Building one costs many
// times the compile itself, so an expression used once never pays for it; the answers do
// not change, only how fast a non-matching subject is turned down.
void attach_automaton(pat_program* prog) {
  prog->dfa_tried = true;
  if (static_cast<size_t>(prog->ninst) > kDfaMaxInst) return;
  DfaTables dfa;
  try {
    if (!DfaBuilder(*prog).build(dfa)) return;
  } catch (const std::bad_alloc&) {
    return;
  }
  auto* block = static_cast<uint8_t*>(std::malloc(sizeof dfa.byte_class + dfa.next.size()));
  if (block == nullptr) return;
  std::memcpy(block, dfa.byte_class, sizeof dfa.byte_class);
  if (!dfa.next.empty()) std::memcpy(block + sizeof dfa.byte_class, dfa.next.data(), dfa.next.size());
  prog->dfa_block = block;
  prog->dfa_start = dfa.start;
  prog->dfa_live = dfa.live;
  prog->dfa_width = dfa.width;
  prog->dfa_class = block;
  prog->dfa_next = block + sizeof dfa.byte_class;
}

void drop(pat_program* prog) {
  if (--prog->refs == 0) {
    std::free(prog->dfa_block);
    std::free(prog);
  }
}

// ---- The cache of compiled programs -------------------------------------------------------

constexpr int kCacheEntries = 16;
constexpr size_t kCacheKeyMax = 256;  // longer expressions are compiled afresh each time

// Each entry also keeps the first eight bytes of its key (NUL-padded), so that a lookup
// compares whole texts only with the entry that can be the one.
pat_program* g_cache[kCacheEntries];
uint64_t g_cache_prefix[kCacheEntries];
int g_cache_victim = 0;

// The first eight bytes of text, NUL-padded, and where the rest begins.
uint64_t prefix_of(const char* text, const char** rest) {
  uint64_t prefix = 0;
  int i = 0;
  for (; i < 8 && text[i] != '\0'; ++i) prefix |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  *rest = text + i;
  return prefix;
}

pat_program* cached_program(const char* expression) {
  const char* rest;
  const uint64_t prefix = prefix_of(expression, &rest);
  const size_t skipped = static_cast<size_t>(rest - expression);
  for (int i = 0; i < kCacheEntries; ++i) {
    pat_program* prog = g_cache[i];
    if (prog != nullptr && g_cache_prefix[i] == prefix && std::strcmp(prog->key + skipped, rest) == 0) {
      return prog;
    }
  }
  return nullptr;
}

void remember(pat_program* prog) {
  if (std::strlen(prog->key) > kCacheKeyMax) return;
  const int slot = g_cache_victim;
  g_cache_victim = (g_cache_victim + 1) % kCacheEntries;
  if (g_cache[slot] != nullptr) drop(g_cache[slot]);
  const char* rest;
  g_cache[slot] = prog;
  g_cache_prefix[slot] = prefix_of(prog->key, &rest);
  ++prog->refs;
}

// Records freed lately, handed out again by the next compiles: reading a number takes and
// returns up to three records, and the heap round trip would be a good part of the cost.
// (Builds with AddressSanitizer keep none, so that a record used after pat_regfree is
// still caught there.)
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSpareRecords = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSpareRecords = 0;
#else
constexpr int kSpareRecords = 4;
#endif
#else
constexpr int kSpareRecords = 4;
#endif

pat_regexp* g_spare[kSpareRecords > 0 ? kSpareRecords : 1];
int g_spare_count = 0;

pat_regexp* new_record() {
  if (g_spare_count > 0) return g_spare[--g_spare_count];
  return static_cast<pat_regexp*>(std::malloc(sizeof(pat_regexp)));
}

void delete_record(pat_regexp* compiled) {
  if (g_spare_count < kSpareRecords) {
    g_spare[g_spare_count++] = compiled;
  } else {
    std::free(compiled);
  }
}

pat_regexp* compile(const char* expression) {
  pat_program* prog = cached_program(expression);
  if (prog != nullptr && !prog->dfa_tried) attach_automaton(prog);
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
  pat_regexp* compiled = new_record();
  if (compiled == nullptr) {
    if (prog->refs == 0) std::free(prog);
    set_error("out of memory", -1);
    return nullptr;
  }
  ++prog->refs;
  compiled->program = prog;
  std::memset(compiled->startp, 0, sizeof compiled->startp);
  std::memset(compiled->endp, 0, sizeof compiled->endp);
  return compiled;
}

// ---- Bit-state backtracker ----------------------------------------------------------------

// A path still to try: continue at pc from every position pos, pos - 1, ..., lo in turn
// (a range is what a kOpStar leaves behind). A negative pc instead restores capture slot
// ~pc to `saved` when the search backs out past the instruction that set it.
struct Job {
  int32_t pc;
  int32_t pos;
  union {
    int64_t lo;
    const char* saved;
  };
};

// The job stack starts on the machine stack and moves to the heap only for long searches.
// Its size and capacity live in the interpreter's locals, where the compiler can keep them
// in registers.
constexpr uint32_t kLocalJobs = 256;

struct Grown {
  Job* jobs;
  uint32_t capacity;
};

Grown grow_jobs(Job* jobs, uint32_t capacity, const Job* local) {
  const uint32_t bigger = capacity * 2;
  Job* moved = static_cast<Job*>(std::malloc(bigger * sizeof(Job)));
  if (moved == nullptr) return {nullptr, capacity};
  std::memcpy(moved, jobs, capacity * sizeof(Job));
  if (jobs != local) std::free(jobs);
  return {moved, bigger};
}

// Depth first in priority order; the first path to reach kOpMatch is the answer. A pair
// (instruction with a row, position) is entered once: whoever came first had priority and
// either matched or proved that nothing from there does.
bool run_bit_state(const pat_program& prog, const char* subject, size_t len, const char** slots) {
  const size_t width = len + 1;
  uint64_t visited[kBitStateBits / 64];
  std::memset(visited, 0, (prog.nrows * width + 63) / 64 * sizeof(uint64_t));
  auto seen = [&visited](size_t bit) {
    const uint64_t mask = uint64_t{1} << (bit & 63);
    const bool was = (visited[bit >> 6] & mask) != 0;
    visited[bit >> 6] |= mask;
    return was;
  };
  const char* cur[kMaxSlots];
  for (int i = 2; i < prog.nslots; ++i) cur[i] = nullptr;
  const Inst* const inst = prog.inst;
  const ClassBits* const classes = prog.classes;
  const auto* const text = reinterpret_cast<const unsigned char*>(subject);

  Job local[kLocalJobs];
  Job* jobs = local;
  uint32_t top = 0;
  uint32_t capacity = kLocalJobs;
  bool matched = false;
  bool out_of_memory = false;
  // Makes room for one more job, or gives up the search when the heap is exhausted.
  auto room = [&]() {
    if (top < capacity) return true;
    const Grown grown = grow_jobs(jobs, capacity, local);
    if (grown.jobs == nullptr) {
      out_of_memory = true;
      return false;
    }
    jobs = grown.jobs;
    capacity = grown.capacity;
    return true;
  };
  auto push_path = [&](int32_t pc, size_t pos, size_t lo) {
    if (!room()) return false;
    Job& job = jobs[top++];
    job.pc = pc;
    job.pos = static_cast<int32_t>(pos);
    job.lo = static_cast<int64_t>(lo);
    return true;
  };

  const size_t last_start = prog.anchored ? 0 : len;
  for (size_t start = 0; start <= last_start && !matched && !out_of_memory; ++start) {
    cur[0] = subject + start;
    push_path(0, start, start);
    while (top > 0 && !matched) {
      Job& job = jobs[top - 1];
      if (job.pc < 0) {
        cur[~job.pc] = job.saved;
        --top;
        continue;
      }
      int32_t pc = job.pc;
      size_t pos = static_cast<size_t>(job.pos);
      if (job.lo < job.pos) {
        --job.pos;
      } else {
        --top;
      }
      for (bool alive = true; alive;) {
        const Inst& in = inst[pc];
        if (in.row >= 0 && seen(static_cast<size_t>(in.row) * width + pos)) break;
        const unsigned char c = text[pos];
        switch (in.op) {
          case kOpChar:
            alive = c == in.ch;
            ++pc, ++pos;
            break;
          case kOpClass:
            alive = classes[in.x].has(c);
            ++pc, ++pos;
            break;
          case kOpStar: {
            // Take the longest run, then give it back one byte at a time. A position that
            // an earlier run already covered ends this one: everything past it was tried.
            const size_t row = static_cast<size_t>(in.y) * width;
            if (seen(row + pos)) {
              alive = false;
              break;
            }
            const ClassBits& members = classes[in.x];
            size_t end = pos;
            while (members.has(text[end])) {
              if (seen(row + ++end)) break;
            }
            alive = end == pos || push_path(pc + 1, end - 1, pos);
            ++pc;
            pos = end;
            break;
          }
          case kOpQuest:
            if (classes[in.x].has(c)) {
              alive = push_path(pc + 1, pos, pos);
              ++pos;
            }
            ++pc;
            break;
          case kOpSplit:
            alive = push_path(in.y, pos, pos);
            pc = in.x;
            break;
          case kOpSave:
            alive = room();
            if (alive) {
              Job& restore = jobs[top++];
              restore.pc = ~in.x;
              restore.saved = cur[in.x];
              cur[in.x] = subject + pos;
            }
            ++pc;
            break;
          case kOpJump:
            pc = in.x;
            break;
          case kOpBol:
            alive = pos == 0;
            ++pc;
            break;
          case kOpEol:
            alive = c == '\0';
            ++pc;
            break;
          default:  // kOpMatch
            cur[1] = subject + pos;
            std::memcpy(slots, cur, prog.nslots * sizeof(const char*));
            matched = true;
            alive = false;
            break;
        }
      }
      if (out_of_memory) break;
    }
    top = 0;
  }
  if (jobs != local) std::free(jobs);
  return matched;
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
    const char* fresh[kMaxSlots] = {};
    bool matched = false;
    ThreadList* now = &lists_[0];
    ThreadList* next = &lists_[1];
    now->count = 0;
    next_generation();
    for (size_t pos = 0;; ++pos) {
      if (!matched && (pos == 0 || !prog_.anchored)) {
        fresh[0] = subject_ + pos;
        add_thread(*now, 0, pos, fresh);
      }
      if (now->count == 0 && (matched || prog_.anchored)) break;
      const auto c = static_cast<unsigned char>(subject_[pos]);
      next->count = 0;
      next_generation();
      for (int t = 0; t < now->count; ++t) {
        const int32_t pc = now->pc[t];
        const Inst& in = prog_.inst[pc];
        const char** slots = now->slots + static_cast<size_t>(t) * ns;
        if (in.op == kOpMatch) {
          std::memcpy(out, slots, ns * sizeof(const char*));
          out[1] = subject_ + pos;
          matched = true;
          break;  // every later thread has lower priority
        }
        if (in.op == kOpChar ? c == in.ch : prog_.classes[in.x].has(c)) {
          add_thread(*next, in.op == kOpStar ? pc : pc + 1, pos + 1, slots);
        }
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
    const size_t row_bytes = threads * prog_.nslots * sizeof(const char*);
    const size_t bytes = 2 * row_bytes + (m + 1) * sizeof(Job) + 2 * threads * sizeof(int32_t) + m * sizeof(uint32_t);
    block_ = static_cast<char*>(std::malloc(bytes));
    if (block_ == nullptr) return false;
    char* at = block_;
    auto carve = [&at](size_t size) {
      char* here = at;
      at += size;
      return here;
    };
    // Pointer-aligned parts first.
    lists_[0].slots = reinterpret_cast<const char**>(carve(row_bytes));
    lists_[1].slots = reinterpret_cast<const char**>(carve(row_bytes));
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
    jobs_[top].pc = pc0;
    ++top;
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
          jobs_[top++].pc = in.y;
          pc = in.x;
        } else if (in.op == kOpSave) {
          jobs_[top].pc = ~in.x;
          jobs_[top++].saved = cur[in.x];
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
          // Waiting for a byte is preferred; passing it by is the lower-priority path.
          if (in.op != kOpStar && in.op != kOpQuest) break;
          ++pc;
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

// Whether the automaton sees a match somewhere in subject.
bool dfa_matches(const pat_program& prog, const char* subject) {
  const uint8_t* const next = prog.dfa_next;
  const uint8_t* const byte_class = prog.dfa_class;
  const unsigned width = static_cast<unsigned>(prog.dfa_width);
  const unsigned live = static_cast<unsigned>(prog.dfa_live);
  unsigned state = static_cast<unsigned>(prog.dfa_start);
  for (const auto* at = reinterpret_cast<const unsigned char*>(subject); state < live; ++at) {
    state = next[state * width + byte_class[*at]];
  }
  return state == live;
}

}  // namespace

// Which interpreter runs: 0 lets the automaton reject and then chooses by size, 1 asks for
// the bit-state backtracker where the bitmap fits, 2 the Pike VM, 3 the automaton's answer
// alone (-1 for a program without one). Only the service's own tests and fuzzer choose.
int pattern_exec_engine(pat_regexp* compiled, const char* subject, int engine) noexcept {
  std::memset(compiled->startp, 0, sizeof compiled->startp);
  std::memset(compiled->endp, 0, sizeof compiled->endp);
  const pat_program& prog = *compiled->program;
  if (engine == 3) return prog.dfa_block != nullptr ? dfa_matches(prog, subject) : -1;
  if (engine == 0 && prog.dfa_block != nullptr && !dfa_matches(prog, subject)) return 0;
  const char* slots[kMaxSlots];
  const size_t len = strnlen(subject, prog.bit_state_max_len + 1);
  const bool matched = engine != 2 && len <= prog.bit_state_max_len ? run_bit_state(prog, subject, len, slots)
                                                                     : PikeVm(prog, subject).run(slots);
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
  zv::delete_record(compiled);
}

const char* pat_get_regerr(void) noexcept { return zv::g_error; }

}  // extern "C"
