/*
 * Parses the text of a process model into vectors of entries, variables, objects and aliases, and
 * answers lookups by name or glob pattern from them. The maps hold positions in those vectors, so
 * vectors and maps are filled and cleared together. load() works in two passes: the first reads
 * line by line, the second makes every alias lead straight to its variable. After that,
 * entries_of() is the common way from a written name to a run of entries, and is_variable(),
 * read() and assign() are built on it. The name and query functions scan the vectors in model
 * order.
 */
#include "model.h"

#include <cstdlib>
#include <cstring>

#include "lexer.h"

namespace zinsh {
namespace {

// An indexed variable may stand for this many entries at most, so a typing slip in a model
// file cannot ask for billions of records.
constexpr long kMaxIndexCount = 100000;
// Indexes are read by scripts through the library's integer ranges, which are ints.
constexpr long kMaxIndex = 2147483647;
// The library reads an entry's name out of a VariableNameRecord: a longer name would reach
// it cut, and two variables could then answer to one name.
constexpr size_t kMaxNameBytes = sizeof(VariableNameRecord::name) - 1;

// A whole number of decimal digits only (no sign, blank or '+' as strtol would allow), at
// most max; the digits read are taken from text.
bool read_index(std::string_view& text, long max, long& out) {
  size_t n = 0;
  out = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
    long digit = text[n] - '0';
    // Tested before multiplying, so out never passes max. With max 2147483647 and out 214748364, a
    // next digit 7 gives the bound 214748364 and is taken; an 8 gives 214748363 and is refused.
    if (out > (max - digit) / 10) return false;
    out = out * 10 + digit;
    ++n;
  }
  // Reached only when the digits fit: a number that is too large leaves text as it was. With no
  // digit at all, nothing is removed and the result is false.
  text.remove_prefix(n);
  return n > 0;
}

// The carriage return counts as blank, so a file with CRLF line ends reads the same as one with
// LF.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Takes the next word off rest and trims what remains, so a loop on rest.empty() ends after the
// last word even when blanks follow it. A line with no word gives an empty one.
std::string_view first_word(std::string_view& rest) {
  rest = trim(rest);
  size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  std::string_view word = rest.substr(0, end);
  rest = trim(rest.substr(end));
  return word;
}

// Empty text stands for a word that was not there, so the message names the end of the line
// instead of showing a pair of empty quotes.
std::string found(std::string_view text) {
  if (text.empty()) return "the end of the line";
  std::string quoted(1, '\'');
  quoted += printable(text, 40);
  quoted += '\'';
  return quoted;
}

std::string too_long(std::string_view name) {
  return cat("expected a name of at most ", std::to_string(kMaxNameBytes),
             " characters, found ", found(name), " (",
             std::to_string(name.size()), " characters)");
}

// A glob pattern compiled by the pattern service, through the string-edit translation.
class Glob {
 public:
  explicit Glob(const std::string& glob) {
    char* expression = sx_glob_to_regexp(glob.c_str());
    // A glob that cannot be translated leaves re_ null, and match() then answers false for every
    // text.
    re_ = expression ? pat_regcomp(expression) : nullptr;
    std::free(expression);
  }
  ~Glob() { pat_regfree(re_); }
  // A copy would hold the same compiled pattern, and both destructors would free it.
  Glob(const Glob&) = delete;
  Glob& operator=(const Glob&) = delete;
  bool match(const std::string& text) const { return re_ && pat_regexec(re_, text.c_str()); }

 private:
  pat_regexp* re_;
};

// The result of a directory search: positions in the model's entries, as name_of() takes them. It
// is a snapshot, so the indexes stop being meaningful once the model is loaded again.
class IndexSet final : public VariableSet {
 public:
  explicit IndexSet(std::vector<int> indexes) : indexes_(std::move(indexes)) {}
  // The set deletes itself, so it must be made with new, as find_variables() does, and not be used
  // after this call.
  void release() override { delete this; }
  int member_count() override { return static_cast<int>(indexes_.size()); }
  // A position out of range gives 0, which is also the index of the first entry, so a caller has
  // to keep below member_count().
  int index_at(int position) override {
    return position >= 0 && position < member_count() ? indexes_[position] : 0;
  }

 private:
  std::vector<int> indexes_;
};

}  // namespace

Model::~Model() { clear(); }

void Model::clear() {
  // Entry has no destructor of its own for the value, so the values are destroyed here, before the
  // vector drops them.
  for (Entry& e : entries_) value_destroy(&e.value);
  entries_.clear();
  variables_.clear();
  objects_.clear();
  aliases_.clear();
  entry_by_name_.clear();
  variable_by_name_.clear();
  alias_by_name_.clear();
  object_by_name_.clear();
}

bool Model::load(std::string_view text, const std::string& file_name, std::string& error) {
  // The former model goes first, so a load that fails leaves an empty model and not the old one.
  clear();
  int line_no = 0;
  auto bad = [&](const std::string& what) {
    // line_no must already be the line the message is about; the alias pass below sets it back to
    // the alias's line before calling this.
    error = cat(file_name, ":", std::to_string(line_no), ": ", what);
    clear();
    return false;
  };
  // Names follow the library's identifier rule, so scripts can write them as they stand.
  auto valid_name = [](std::string_view name) {
    std::string n(name);
    // The library call takes a C string, which would end at an embedded NUL and leave the rest of
    // the name unchecked.
    return !n.empty() && n.find('\0') == std::string::npos && sx_zin_name(n.c_str());
  };
  while (!text.empty()) {
    ++line_no;
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // A comment may start anywhere on the line, also within a value: whatever follows the first
    // "--" is dropped before the line is split.
    size_t comment = line.find("--");
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    std::string_view rest = line;
    std::string_view kind = first_word(rest);
    if (kind.empty()) continue;

    if (kind == "variable") {
      // With no '=', substr takes the whole rest as the name. The missing sign is reported further
      // down, after the checks that can give a more exact message.
      size_t eq = rest.find('=');
      std::string_view name = trim(rest.substr(0, eq));
      std::string_view index;
      // TRAY.T[1..20] is split into the name TRAY.T and the index [1..20], whose brackets are
      // checked below.
      if (size_t open = name.find('['); open != std::string_view::npos) {
        index = name.substr(open);
        name = trim(name.substr(0, open));
      }
      // A blank inside the name usually means a forgotten '=': for "FEED.T 25" the message shows
      // '25'.
      if (size_t blank = name.find_first_of(" \t"); blank != std::string_view::npos) {
        return bad(cat("expected '=' after the variable name, found ",
                   found(trim(name.substr(blank)))));
      }
      if (!valid_name(name)) {
        return bad(cat("expected a variable name such as FEED.T, found ", found(name)));
      }
      long low = 0, high = -1;
      if (!index.empty()) {
        // Digits too many for an index are told apart from a range of the wrong form, so the
        // message says what to change.
        std::string_view range = index.substr(1);
        bool ok = true, too_large = false;
        // One turn per bound: for [1..20] the first reads 1 and takes off "..", the second reads
        // 20 and takes off "]", which leaves range empty.
        for (long* bound : {&low, &high}) {
          std::string_view digits = range;
          if (!read_index(range, kMaxIndex, *bound)) {
            // read_index fails either for want of a digit or because the number is too large, so a
            // digit at the start means the latter.
            too_large = !digits.empty() && digits[0] >= '0' && digits[0] <= '9';
            ok = false;
            break;
          }
          std::string_view after = bound == &low ? ".." : "]";
          if (range.substr(0, after.size()) != after) {
            ok = false;
            break;
          }
          range.remove_prefix(after.size());
        }
        // Text after the bracket and a falling range are refused; [3..3] is a valid range of one
        // entry.
        ok = ok && range.empty() && low <= high;
        if (too_large) {
          return bad(cat("expected indexes from 0 to ", std::to_string(kMaxIndex), ", found ",
                     found(index)));
        }
        if (!ok) return bad(cat("expected an index range such as [1..20], found ", found(index)));
        // The count is high - low + 1, hence >=: [0..99999] makes 100000 entries and passes,
        // [0..100000] makes one more and does not.
        if (high - low >= kMaxIndexCount) {
          return bad(cat("expected at most ", std::to_string(kMaxIndexCount), " indexes, found ",
                     found(index)));
        }
      }
      // The longest entry name is the one of the highest index.
      std::string longest = index.empty() ? std::string(name) : cat(name, "[", std::to_string(high), "]");
      if (longest.size() > kMaxNameBytes) return bad(too_long(longest));
      if (eq == std::string_view::npos) {
        return bad("expected '=' and a value after the variable name");
      }
      std::string key(name);
      // The base name is enough to test for an indexed variable, since its entries are named after
      // it. Objects are not looked at: a variable and an object may share a name.
      if (variable_by_name_.count(key) || entry_by_name_.count(key) || alias_by_name_.count(key)) {
        return bad(cat("expected a new variable name, found ", found(name), " a second time"));
      }
      std::string value_text(trim(rest.substr(eq + 1)));
      Value literal, value;
      value_init(&literal);
      value_init(&value);
      value_assign_string(&literal, strdup(value_text.c_str()));
      // The library's own conversion decides what is a number, with or without a unit, so the
      // model file needs no number syntax of its own.
      value_coerce(&literal, &value, VALUE_NUMBER, nullptr);
      value_destroy(&literal);
      // strdup stopped at the first NUL, so a number followed by a NUL and more text would pass on
      // its front part alone; the second test refuses it.
      if (value.type != VALUE_NUMBER || value_text.find('\0') != std::string::npos) {
        return bad(cat("expected a number such as 25 or 25 {C}, found ", found(value_text)));
      }
      // 1e999 reads as a number, but as a bad one: every answer computed from it would be bad.
      if (value.number.is_bad) {
        value_destroy(&value);
        return bad(cat("expected a number such as 25 or 25 {C}, found ", found(value_text),
                   ", which reads as a bad number"));
      }
      if (size_t brace = value_text.find('{'); brace != std::string::npos) {
        // Takes what lies between the brace and the last character: in "25 {C}" the brace is at 3
        // and the size is 6, so one character, C, is taken from position 4.
        std::string unit = value_text.substr(brace + 1, value_text.size() - brace - 2);
        int ptype = 0, uom = 0;
        zinuom_locate(unit.c_str(), &ptype, &uom);
        if (uom == 0) {
          value_destroy(&value);
          return bad(cat("expected a known unit, found ", found(unit)));
        }
      }
      // The entries of one variable are pushed one after another from here, so first and last are
      // enough to describe it, and entries_of() can hand out a run as two numbers.
      int first = entry_count();
      if (index.empty()) {
        entry_by_name_[key] = first;
        // The entry takes over value as it stands, so it must not be destroyed here. The indexed
        // branch makes copies and destroys the original.
        entries_.push_back(Entry{key, value});
      } else {
        for (long i = low; i <= high; ++i) {
          std::string entry = cat(key, "[", std::to_string(i), "]");
          entry_by_name_[entry] = entry_count();
          Entry e{entry, {}};
          value_init(&e.value);
          value_copy(&value, &e.value);
          entries_.push_back(e);
        }
        value_destroy(&value);
      }
      variable_by_name_[key] = static_cast<int>(variables_.size());
      variables_.push_back(Variable{key, first, entry_count() - 1});
      continue;
    }

    if (kind == "specgroup" || kind == "measurement" || kind == "connection") {
      ObjectKind k = kind == "specgroup"     ? ObjectKind::kSpecGroup
                     : kind == "measurement" ? ObjectKind::kMeasurement
                                             : ObjectKind::kConnection;
      std::string_view name = first_word(rest);
      if (!valid_name(name)) {
        return bad(cat("expected a ", std::string(kind), " name, found ", found(name)));
      }
      if (name.size() > kMaxNameBytes) return bad(too_long(name));
      if (object_by_name_.count(std::string(name))) {
        return bad(cat("expected a new name, found ", found(name), " a second time"));
      }
      std::string_view state = first_word(rest);
      if (state != "active" && state != "inactive") {
        return bad(cat("expected 'active' or 'inactive', found ", found(state)));
      }
      // The colon must stand apart as a word: "active: FEED.T" fails earlier, with 'active:' read
      // as the state.
      std::string_view colon = first_word(rest);
      if (colon != ":") return bad(cat("expected ':' and the variables, found ", found(colon)));
      Object obj{k, std::string(name), state == "active", {}};
      while (!rest.empty()) {
        std::string var(first_word(rest));
        int first = 0, last = 0;
        // Checked at once, so the variables of an object must be defined above it. An alias may
        // name its target before that is defined.
        if (!entries_of(var, first, last)) {
          return bad(cat("expected a variable of the model, found ", found(var)));
        }
        // The name is kept as written, and objects_by_query() matches its patterns against this
        // spelling, not against the entries behind it.
        obj.variables.push_back(var);
      }
      if (obj.variables.empty()) return bad("expected at least one variable after ':'");
      object_by_name_[obj.name] = static_cast<int>(objects_.size());
      objects_.push_back(std::move(obj));
      continue;
    }

    if (kind == "alias") {
      size_t eq = rest.find('=');
      std::string_view name = trim(rest.substr(0, eq));
      if (!valid_name(name)) {
        return bad(cat("expected an alias name, found ", found(name)));
      }
      if (name.size() > kMaxNameBytes) return bad(too_long(name));
      if (eq == std::string_view::npos) return bad("expected '=' and a variable after the alias name");
      // An empty target is not refused here; the alias pass finds that it is no variable and
      // reports it with this alias's line.
      std::string target(trim(rest.substr(eq + 1)));
      std::string key(name);
      if (alias_by_name_.count(key) || is_variable(key)) {
        return bad(cat("expected a new name, found ", found(name), " a second time"));
      }
      // An alias of an alias above takes that one's target. The target may also be an alias
      // or a variable further down: it is checked once the whole file is read.
      std::string resolved = resolve_alias(target);
      alias_by_name_[key] = static_cast<int>(aliases_.size());
      aliases_.push_back(Alias{key, std::move(resolved), target, line_no});
      continue;
    }

    return bad(cat("expected 'variable', 'specgroup', 'measurement', 'connection' or 'alias', found ",
               found(kind)));
  }

  // Each alias then leads straight to its variable. A path of aliases is walked once: every
  // alias on it takes the variable found at its end, so a long chain costs no more than its
  // length however many aliases name it.
  enum : char { kUnvisited, kOnPath, kResolved };
  std::vector<char> state(aliases_.size(), kUnvisited);
  std::vector<int> path;
  for (size_t start = 0; start < aliases_.size(); ++start) {
    path.clear();
    int at = static_cast<int>(start);
    std::string target;
    for (;;) {
      // An alias settled by an earlier walk already has its final target, so this walk ends here
      // and takes it over.
      if (state[at] == kResolved) {
        target = aliases_[at].target;
        break;
      }
      // Coming back to an alias of the same walk is a cycle. With "a = b" and "b = a" the chain
      // shown is "a = b = a", built from the targets as written because the stored ones may have
      // been shortened. After eight steps it ends in "...".
      if (state[at] == kOnPath) {
        line_no = aliases_[start].line;
        std::string chain = aliases_[path.front()].name;
        size_t shown = 0;
        for (int step : path) {
          if (++shown > 8) {
            chain += " = ...";
            break;
          }
          chain = cat(chain, " = ", aliases_[step].written);
        }
        return bad(cat("expected an alias of a variable, found the cycle ", chain));
      }
      state[at] = kOnPath;
      path.push_back(at);
      // A target that is no alias ends the path and has to name entries of the model, which may be
      // a run such as TRAY.T[2..5].
      auto next = alias_by_name_.find(aliases_[at].target);
      if (next == alias_by_name_.end()) {
        target = aliases_[at].target;
        int first = 0, last = 0;
        if (!entries_of(target, first, last)) {
          line_no = aliases_[at].line;
          return bad(cat("expected a variable of the model, found ", found(aliases_[at].written)));
        }
        break;
      }
      at = next->second;
    }
    for (int step : path) {
      aliases_[step].target = target;
      state[step] = kResolved;
    }
  }
  return true;
}

// One step is enough once load() has finished, because no target is an alias any more. During the
// first pass it gives the target known so far.
std::string Model::resolve_alias(const std::string& name) const {
  auto a = alias_by_name_.find(name);
  return a == alias_by_name_.end() ? name : aliases_[a->second].target;
}

bool Model::entries_of(const std::string& written, int& first, int& last) const {
  // An alias is replaced only as a whole name: with an alias A of TRAY.T, the text A[3] is not
  // resolved.
  std::string name = resolve_alias(written);
  if (auto e = entry_by_name_.find(name); e != entry_by_name_.end()) {
    first = last = e->second;
    return true;
  }
  if (auto v = variable_by_name_.find(name); v != variable_by_name_.end()) {
    first = variables_[v->second].first;
    last = variables_[v->second].last;
    return true;
  }
  // TRAY.T[2..5]: a run of an indexed variable's entries.
  size_t open = name.find('[');
  size_t dots = name.find("..", open == std::string::npos ? 0 : open);
  if (open == std::string::npos || dots == std::string::npos || name.back() != ']') return false;
  std::string base = name.substr(0, open);
  // For TRAY.T[2..5], open is 6 and dots is 8, so the ends looked up are TRAY.T[2] and TRAY.T[5].
  // Both must exist with exactly that spelling, so [02..5] is not found, and [5..2] fails on the
  // order of the positions.
  auto lo = entry_by_name_.find(base + name.substr(open, dots - open) + "]");
  auto hi = entry_by_name_.find(base + "[" + name.substr(dots + 2));
  if (lo == entry_by_name_.end() || hi == entry_by_name_.end() || lo->second > hi->second) {
    return false;
  }
  first = lo->second;
  last = hi->second;
  return true;
}

bool Model::is_variable(const std::string& name) const {
  int first = 0, last = 0;
  return entries_of(name, first, last);
}

bool Model::read(const std::string& name, Value* out) {
  int first = 0, last = 0;
  if (!entries_of(name, first, last)) return false;
  std::string target = resolve_alias(name);
  // The form of the name decides, not the count alone: TRAY.T[3] gives the bare value, while
  // TRAY.T[3..3], or a variable with a single index, gives a list of one.
  if (first == last && entry_by_name_.count(target)) {
    value_copy(&entries_[first].value, out);
    return true;
  }
  chain items = ch_create();
  for (int i = first; i <= last; ++i) {
    // Every list item is a Value allocated for the list and initialised before the copy, so the
    // list does not hold pointers into entries_.
    Value* item = static_cast<Value*>(std::malloc(sizeof(Value)));
    value_init(item);
    value_copy(&entries_[i].value, item);
    ch_addtoend(items, item);
  }
  value_assign_list(out, items);
  return true;
}

bool Model::assign(const std::string& name, Value* value) {
  int first = 0, last = 0;
  if (!entries_of(name, first, last)) return false;
  // The value is not spread over the run: every entry gets the whole of it, and its type is not
  // checked here.
  for (int i = first; i <= last; ++i) value_copy(value, &entries_[i].value);
  return true;
}

const char* Model::kind_of(const std::string& name) const {
  if (auto o = object_by_name_.find(name); o != object_by_name_.end()) {
    // Indexed by the enumerator's number, so the order must follow ObjectKind. Objects are tried
    // first, so a name shared with a variable answers as the object.
    static const char* const kNames[] = {"SPECGROUP", "MEASUREMENT", "CONNECTION"};
    return kNames[static_cast<int>(objects_[o->second].kind)];
  }
  // Must come before the variable test, because is_variable() follows aliases and is true for them
  // as well.
  if (alias_by_name_.count(name)) return "ALIAS";
  if (is_variable(name)) return "VARIABLE";
  return nullptr;
}

// "name=FEED.* or name=TRAY.T" gives the patterns FEED.* and TRAY.T; a clause without "name=" is
// taken whole. A null or empty query gives no patterns, which matches nothing rather than
// everything.
std::vector<std::string> Model::query_patterns(const char* query) {
  // "name=A or name=B": the names are taken as glob patterns.
  std::vector<std::string> out;
  std::string_view q = query ? query : "";
  while (!q.empty()) {
    size_t sep = q.find(" or ");
    std::string_view clause = q.substr(0, sep);
    if (clause.substr(0, 5) == "name=") clause.remove_prefix(5);
    out.emplace_back(clause);
    if (sep == std::string_view::npos) break;
    q.remove_prefix(sep + 4);
  }
  return out;
}

bool Model::matches(const std::vector<std::string>& patterns,
                    const std::vector<std::string>& vars) const {
  for (const std::string& p : patterns) {
    // Compiled in the outer loop, so once per pattern in a call and not again for every name.
    Glob glob(p);
    for (const std::string& v : vars) {
      if (glob.match(v)) return true;
    }
  }
  return false;
}

void Model::objects_by_query(ObjectKind kind, const char* query, NameVector* names) const {
  std::vector<std::string> patterns = query_patterns(query);
  for (const Object& o : objects_) {
    // Names are added after those already in the vector, which is not cleared here.
    if (o.kind == kind && matches(patterns, o.variables)) names->push_back(o.name);
  }
}

void Model::aliases_by_query(const char* query, NameVector* names) const {
  std::vector<std::string> patterns = query_patterns(query);
  for (const Alias& a : aliases_) {
    // The pattern is tried on the variable at the end of the chain, not on the alias's own name:
    // with A = B and B = FEED.T, the pattern FEED.T finds both.
    if (matches(patterns, {a.target})) names->push_back(a.name);
  }
}

void Model::objects_by_state(ObjectKind kind, bool active, NameVector* names) const {
  for (const Object& o : objects_) {
    if (o.kind == kind && o.active == active) names->push_back(o.name);
  }
}

std::vector<std::string> Model::names() const {
  std::vector<std::string> out;
  for (const Variable& v : variables_) out.push_back(v.name);
  for (const Entry& e : entries_) {
    // A plain variable has an entry of the same name and would be listed twice; this adds just the
    // entries of indexed variables, such as TRAY.T[3].
    if (!variable_by_name_.count(e.name)) out.push_back(e.name);
  }
  for (const Object& o : objects_) out.push_back(o.name);
  for (const Alias& a : aliases_) out.push_back(a.name);
  return out;
}

void Model::name_of(int index, VariableNameRecord* record, int /*flag*/) {
  // An index out of range leaves an empty name, so the caller can read the record either way.
  record->name[0] = '\0';
  if (index < 0 || index >= entry_count()) return;
  std::strncpy(record->name, entries_[index].name.c_str(), sizeof record->name - 1);
  // strncpy writes no terminator when the name fills the space. load() refuses longer names, so
  // none is cut here.
  record->name[sizeof record->name - 1] = '\0';
}

// The query is one glob pattern, without the "name=" and " or " form, and is matched against entry
// names: TRAY.T[3] can be found, the indexed name TRAY.T cannot. No match gives null and not an
// empty set.
VariableSet* Model::find_variables(const char* query) {
  if (!query) return nullptr;
  Glob glob(query);
  std::vector<int> hits;
  for (int i = 0; i < entry_count(); ++i) {
    if (glob.match(entries_[i].name)) hits.push_back(i);
  }
  if (hits.empty()) return nullptr;
  // The caller owns the set and ends it with release().
  return new IndexSet(std::move(hits));
}

}  // namespace zinsh
