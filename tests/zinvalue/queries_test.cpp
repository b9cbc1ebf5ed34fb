/*
 * Checks the queries that replace a value with a truth value or a list of names obtained from the
 * host, and the builder that turns names into a query text. A model double logs the calls it gets
 * as strings, so the tests compare the result and also the exact order and arguments of the calls.
 * The queries write their result into the record they were given, so each case builds a new one.
 * By-variable queries join names as "name=A or name=B" before asking, while the state lists ask
 * without a text. Invalid records, null arguments and very large inputs are covered too.
 */
#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/model_double.h"
#include "support/values.h"

namespace {

using zvtest::lines_are;
using zvtest::Make;
using zvtest::make_list;
using zvtest::ModelContext;
using zvtest::Val;
using Calls = std::vector<std::string>;
using Names = std::vector<std::string>;

// The builder keeps the pointer and copies the text when it runs, so the text must outlive the
// builder. String literals do.
Make str(const char* text) {
  return [text](Value* v) { value_assign_string(v, strdup(text)); };
}
Make id(const char* text) {
  return [text](Value* v) { value_assign_id(v, strdup(text)); };
}
Make glob(const char* text) {
  return [text](Value* v) { value_assign_glob(v, strdup(text)); };
}
Make integer(int n) {
  return [n](Value* v) { value_assign_int(v, n); };
}
// Keeps its own copy of the item builders, so lists can be nested in table rows and built more
// than once.
Make list(std::vector<Make> items) {
  return [items](Value* v) { make_list(v, items); };
}
// Leaves the record as the test created it, that is, undefined.
const Make kUndefined = [](Value*) {};

// The texts of a result that must be a list of identifiers; any other item shows as "<type N>".
Names identifiers(Value* v) {
  // EXPECT and an early return are used because the ASSERT macros cannot be used in a function
  // that returns a value. The return keeps a result of another type from being read as a list.
  EXPECT_EQ(v->type, VALUE_LIST);
  Names out;
  if (v->type != VALUE_LIST) return out;
  // Walks with the cursor held in the list itself, so the cursor is at the end afterwards.
  for (ch_top(v->list); !ch_end(v->list); ch_next(v->list)) {
    auto* item = static_cast<Value*>(ch_get(v->list));
    if (item->type == VALUE_IDENTIFIER)
      out.emplace_back(item->text);
    else
      out.push_back(std::string("<type ").append(std::to_string(item->type)).append(">"));
  }
  return out;
}

// One model serves a whole test, so loops over cases clear its call log before each query.
class Queries : public ::testing::Test {
 protected:
  zvtest::StderrCapture err;
  zvtest::HistoryCapture history;
  ModelContext model;

  // Runs after each test, which extends the check to all queries without repeating it in their
  // bodies.
  void TearDown() override {
    EXPECT_EQ(history.text(), "") << "no query writes to the history pipe";
  }
};

// ---- value_defined -----------------------------------------------------------------------------

TEST_F(Queries, DefinedAsksOnlyAboutIdentifiers) {
  // FEED is defined, and still the string "FEED" gives false without a call: the type of the value
  // decides whether the host is asked, not its text. A list holding that identifier is not
  // searched either.
  model.defined = {"FEED"};
  struct Case {
    const char* label;
    Make make;
    int truth;
    Calls calls;
  } cases[] = {
      {"defined identifier", id("FEED"), 1, {"is_defined(FEED)"}},
      {"undefined identifier", id("PROD"), 0, {"is_defined(PROD)"}},
      {"string holding a defined name", str("FEED"), 0, {}},
      {"integer", integer(7), 0, {}},
      {"undefined value", kUndefined, 0, {}},
      {"list", list({id("FEED")}), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    model.calls.clear();
    Val v;
    c.make(v.get());
    value_defined(v.get(), &model);
    ASSERT_EQ(v->type, VALUE_LOGICAL);
    EXPECT_EQ(v->logical, c.truth);
    EXPECT_EQ(model.calls, c.calls);
    EXPECT_TRUE(model.resolved.empty()) << "the identifier is asked about, not resolved";
  }
  EXPECT_EQ(err.text(), "");
}

// ---- value_variables ---------------------------------------------------------------------------

TEST_F(Queries, VariablesWalksFirstToLastAndFetchesTheDirectoryEveryTime) {
  // The entries at the two ends of the int range test where the walk stops. With first and last
  // both INT_MAX it has to end after one name; stepping past INT_MAX would overflow, and a wrap to
  // INT_MIN would show up as FIRST.
  model.names = {{2, "F.T"}, {3, "F.P"}, {4, "F.H"}, {INT_MAX, "LAST"}, {INT_MIN, "FIRST"}};
  model.scribble_leading_word = 9;  // the library sets it to 1 again before every call
  struct Case {
    const char* label;
    // The range that the model reports for F, both ends included: {2, 4} gives three names and {4,
    // 2} gives none. {-1, 0} gives two entries, empty because the model has no names there;
    // compared as unsigned, -1 would lie above 0 and give none.
    std::pair<int, int> range;
    Names result;
    // The middle argument of name_of is the leading word as the host receives it. It reads 1 each
    // time although the model overwrites it with 9, which proves the reset.
    Calls calls;
  } cases[] = {
      {"three", {2, 4}, {"F.T", "F.P", "F.H"},
       {"lookup_variable(F) leading 0", "variable_directory", "name_of(2, 1, 1)", "variable_directory",
        "name_of(3, 1, 1)", "variable_directory", "name_of(4, 1, 1)"}},
      {"first equal to last", {3, 3}, {"F.P"},
       {"lookup_variable(F) leading 0", "variable_directory", "name_of(3, 1, 1)"}},
      {"first above last", {4, 2}, {}, {"lookup_variable(F) leading 0"}},
      {"compared as signed", {-1, 0}, {"", ""},
       {"lookup_variable(F) leading 0", "variable_directory", "name_of(-1, 1, 1)", "variable_directory",
        "name_of(0, 1, 1)"}},
      {"last index at INT_MAX ends the walk", {INT_MAX, INT_MAX}, {"LAST"},
       {"lookup_variable(F) leading 0", "variable_directory", "name_of(2147483647, 1, 1)"}},
      {"INT_MAX above INT_MIN", {INT_MAX, INT_MIN}, {}, {"lookup_variable(F) leading 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    model.calls.clear();
    // Replaces the range under the same name, so that one identifier serves all cases.
    model.variables["F"] = c.range;
    Val v;
    value_assign_id(v.get(), strdup("F"));
    value_variables(v.get(), &model);
    EXPECT_EQ(identifiers(v.get()), c.result);
    EXPECT_EQ(model.calls, c.calls);
  }
  EXPECT_EQ(err.text(), "");
}

TEST_F(Queries, VariablesOfWhatIsNotAnIdentifier) {
  struct Case {
    const char* label;
    Make make;
    // Tells two kinds of nothing apart: an identifier the host does not know gives an empty list,
    // while a value that is no identifier becomes undefined and no call is made.
    bool list;
    Calls calls;
  } cases[] = {
      {"unknown identifier: empty list", id("NONE"), true, {"lookup_variable(NONE) leading 0"}},
      {"string: undefined", str("F"), false, {}},
      {"number: undefined", integer(1), false, {}},
      {"list: undefined", list({id("F")}), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    model.calls.clear();
    Val v;
    c.make(v.get());
    value_variables(v.get(), &model);
    if (c.list)
      EXPECT_EQ(identifiers(v.get()), Names{});
    else
      zvtest::expect_value(v.get(), zvtest::kNothing);
    EXPECT_EQ(model.calls, c.calls);
  }
}

// ---- value_query_variables ---------------------------------------------------------------------

TEST_F(Queries, QueryVariablesFollowsTheSetInItsOrder) {
  // The indexes are deliberately unsorted, so a query that sorted them or walked from low to high
  // would return A, C, B instead of B, A, C.
  model.names = {{7, "B"}, {2, "A"}, {5, "C"}};
  model.members = {7, 2, 5};
  // The count is set apart from the members, which lets other tests answer with a count that does
  // not match them, even a negative one.
  model.member_count_answer = 3;
  model.scribble_leading_word = 9;  // set once, before the first call only
  Val v;
  value_assign_logical(v.get(), 1);
  value_query_variables(v.get(), &model);
  EXPECT_EQ(identifiers(v.get()), (Names{"B", "A", "C"}));
  // The directory is fetched once before the search and again before each name. Here the leading
  // word is not reset between names, so the first name_of sees 1 and the later ones see the 9 left
  // by the model. The set is released last, after all its members have been read.
  EXPECT_EQ(model.calls, (Calls{"variable_directory", "find_variables(TRUE)", "member_count", "index_at(0)",
                                "variable_directory", "name_of(7, 1, 1)", "index_at(1)", "variable_directory",
                                "name_of(2, 9, 1)", "index_at(2)", "variable_directory", "name_of(5, 9, 1)",
                                "release"}));
}

// How far a query gets depends on what is missing. Without a string form nothing is asked; without
// a set there is no count and no release; with a count of 0 or -3 no member is read but the set is
// still released. The result is an empty list in all these cases.
TEST_F(Queries, QueryVariablesWithoutMembersOrSet) {
  struct Case {
    const char* label;
    Make make;
    bool has_set;
    int count;
    Calls calls;
  } cases[] = {
      {"identifier: its own text, unresolved", id("X.*"), true, 0,
       {"variable_directory", "find_variables(X.*)", "member_count", "release"}},
      {"negative count", str("Q"), true, -3, {"variable_directory", "find_variables(Q)", "member_count", "release"}},
      {"no set: nothing to release", integer(12), false, 0, {"variable_directory", "find_variables(12)"}},
      {"no string form: nothing asked", kUndefined, true, 5, {}},
      {"a list has no string form", list({str("Q")}), true, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    model.calls.clear();
    model.has_set = c.has_set;
    model.member_count_answer = c.count;
    Val v;
    c.make(v.get());
    value_query_variables(v.get(), &model);
    EXPECT_EQ(identifiers(v.get()), Names{});
    EXPECT_EQ(model.calls, c.calls);
  }
  // The identifier X.* was searched for by its own text, and its value was not looked up.
  EXPECT_TRUE(model.resolved.empty());
}

// When the host supplies a name without a terminator, reading has to stop by itself. Both ways of
// getting names from the directory, by range and by set, must return exactly 235 characters.
TEST_F(Queries, ANameWithoutNulIsReadTo235Characters) {
  model.name_without_nul = true;
  model.variables["F"] = {1, 1};
  model.members = {1};
  model.member_count_answer = 1;
  const std::string bounded(235, 'N');
  Val a;
  value_assign_id(a.get(), strdup("F"));
  value_variables(a.get(), &model);
  EXPECT_EQ(identifiers(a.get()), Names{bounded});
  Val b;
  value_assign_string(b.get(), strdup("F"));
  value_query_variables(b.get(), &model);
  EXPECT_EQ(identifiers(b.get()), Names{bounded});
}

// An invalid record is reported and the query still runs to its end. The steps inside it report
// the same record again, so the expected lines also fix the order of coercing, assigning and
// destroying.
TEST_F(Queries, IdentifierQueriesReportABadArgumentAndGoOn) {
  struct Case {
    void (*query)(Value*, EvalContext*);
    const char* message;
    std::vector<std::string> lines;  // after the query's own
  } cases[] = {
      {value_defined, "!!! value_defined: bad argument",
       {"!!! value_coerce: arg is a bad value", "!!! value_assign_logical: bad value type",
        "!!! value_destroy: bad value type"}},
      {value_variables, "!!! value_variables: bad argument",
       {"!!! value_coerce: arg is a bad value", "!!! value_destroy: bad value type"}},
      {value_query_variables, "!!! value_query_variables: bad argument",
       {"!!! value_coerce: arg is a bad value", "!!! value_assign_list: bad value type",
        "!!! value_destroy: bad value type"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    zvtest::StderrCapture lines;
    Value bad = zvtest::fresh();
    // A logical must be 0 or 1, so 2 makes the record invalid without leaving it owning anything.
    bad.type = VALUE_LOGICAL;
    bad.logical = 2;
    c.query(&bad, &model);
    // The query's own message comes first, before those of the steps it calls.
    std::vector<std::string> expected{c.message};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_TRUE(lines_are(lines.text(), expected));
    EXPECT_TRUE(value_okay(&bad)) << "the record is left holding a result";
    value_destroy(&bad);
  }
}

// ---- The names-query builder ------------------------------------------------------------------

struct Query {
  // The three variables a host keeps between calls: the start of the text, its current end and the
  // size of the allocation. They belong together and are passed by address, because a call may
  // move or discard the buffer.
  char* buffer = nullptr;
  char* end = nullptr;
  int capacity = 0;
  // Also right for a query that built nothing, since destroying a null buffer is allowed.
  ~Query() { value_destroy_names_query(buffer); }
  uint8_t add(Value* v) { return value_build_names_query(v, &buffer, &end, &capacity); }
  // Takes the text up to end and does not depend on the terminator, which is checked separately.
  std::string text() const { return buffer ? std::string(buffer, end) : "<none>"; }
};

TEST_F(Queries, BufferGrowsAsHostsHaveAlwaysSeenIt) {
  struct Step {
    const char* name;
    int capacity;
  };
  // The capacities follow one pattern. A name needs its length plus 10 bytes, room for " or name="
  // and the terminator; if fewer are free, the size becomes the larger of twice the old size and
  // the old size plus that need. So ABC gives 0 + 13 = 13, DEF doubles that to 26, and the
  // 24-character name takes 20 to 20 + 34 = 54, because doubling would give just 40.
  const std::vector<std::vector<Step>> sequences = {
      {{"ABC", 13}, {"DEF", 26}, {"GHI", 52}, {"JKL", 52}, {"MNO", 104}},
      // 20 bytes free and an 11-byte name: exactly one byte short, so it grows.
      {{"ABC", 13}, {"DEF", 26}, {"GHI", 52}, {"ABCDEFGHIJK", 104}},
      {{"", 10}, {"", 20}, {"LONGER_THAN_TWENTY_BYTES", 54}},
  };
  for (const std::vector<Step>& steps : sequences) {
    Query q;
    std::string expected;
    for (const Step& s : steps) {
      SCOPED_TRACE(s.name);
      Val v;
      value_assign_string(v.get(), strdup(s.name));
      EXPECT_EQ(q.add(v.get()), 1);
      // The first name has the bare prefix and later ones the joining word. An empty name still
      // adds its prefix, so two of them give "name= or name=".
      expected += (expected.empty() ? "name=" : " or name=") + std::string(s.name);
      EXPECT_EQ(q.capacity, s.capacity);
      EXPECT_EQ(q.text(), expected);
      // The terminator sits at end and is not counted in the text, so the buffer can also be used
      // as a C string.
      EXPECT_EQ(*q.end, '\0');
      EXPECT_EQ(v->type, VALUE_STRING) << "the names are not consumed";
    }
  }
}

// The text comes from the string form of a value, which differs from the printed form: the SI
// marker is {SI} here and {si} when printed. Names are not quoted or escaped. An empty list counts
// as success and allocates nothing, so the buffer stays null and the capacity 0.
TEST_F(Queries, QueryTextOfEveryKindOfName) {
  struct Case {
    const char* label;
    Make make;
    std::string text;
    int capacity;
  } cases[] = {
      {"string", str("FEED"), "name=FEED", 14},
      {"identifier and glob", list({id("FEED"), glob("PROD?")}), "name=FEED or name=PROD?", 29},
      {"integer in its string form", integer(7), "name=7", 11},
      {"logical", [](Value* v) { value_assign_logical(v, 0); }, "name=FALSE", 15},
      {"real with the SI marker", [](Value* v) { value_assign_double(v, 1.5, PTYPE_SI, 0); },
       "name=1.5 {SI}", 18},
      {"empty text", str(""), "name=", 10},
      {"names copied as they are", str("a b\"c'*"), "name=a b\"c'*", 17},
      {"nested lists in order", list({list({id("A")}), list({id("B"), list({list({id("C")})})}), id("D")}),
       "name=A or name=B or name=C or name=D", 44},
      {"empty list adds nothing", list({}), "<none>", 0},
      {"list of empty lists adds nothing", list({list({}), list({list({})})}), "<none>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val v;
    c.make(v.get());
    Query q;
    EXPECT_EQ(q.add(v.get()), 1);
    EXPECT_EQ(q.text(), c.text);
    EXPECT_EQ(q.capacity, c.capacity);
  }
}

// One unusable name spoils the whole query, however deep it is nested, and this includes text from
// earlier successful calls: EARLIER is lost as well. Callers can tell this from an empty list by
// the return value, 0 instead of 1.
TEST_F(Queries, ANameWithoutStringFormDiscardsEverythingBuilt) {
  struct Case {
    const char* label;
    Make make;
  } cases[] = {
      {"undefined after a string", list({str("A"), kUndefined})},
      {"regular expression", [](Value* v) { value_assign_regexp(v, strdup("^A")); }},
      {"range deep inside", list({str("A"), list({str("B"), list({[](Value* v) { value_assign_range(v, 1, 2); }})})})},
      {"pipe", [](Value* v) { value_assign_pipe(v, zinpipe_create_memory()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val first;
    value_assign_string(first.get(), strdup("EARLIER"));
    Val v;
    c.make(v.get());
    Query q;
    ASSERT_EQ(q.add(first.get()), 1);
    EXPECT_EQ(q.add(v.get()), 0);
    EXPECT_EQ(q.buffer, nullptr);
    EXPECT_EQ(q.capacity, 0);
    // Starting again from nothing works as the first time.
    q.end = nullptr;
    EXPECT_EQ(q.add(first.get()), 1);
    EXPECT_EQ(q.text(), "name=EARLIER");
  }
}

// Each of the four arguments is null once, with the others valid, and the call must return 0
// without allocating.
TEST_F(Queries, BuilderRefusesNullArguments) {
  Val v;
  value_assign_string(v.get(), strdup("A"));
  Query q;
  EXPECT_EQ(value_build_names_query(nullptr, &q.buffer, &q.end, &q.capacity), 0);
  EXPECT_EQ(value_build_names_query(v.get(), nullptr, &q.end, &q.capacity), 0);
  EXPECT_EQ(value_build_names_query(v.get(), &q.buffer, nullptr, &q.capacity), 0);
  EXPECT_EQ(value_build_names_query(v.get(), &q.buffer, &q.end, nullptr), 0);
  EXPECT_EQ(q.buffer, nullptr);
  value_destroy_names_query(nullptr);
}

TEST_F(Queries, DeepAndWideNameLists) {
  // 1 000 levels of nesting around one name.
  Val deep;
  value_assign_id(deep.get(), strdup("CORE"));
  // Each round moves the current content into a new heap record and wraps that in a list of one,
  // so the name ends up 1 000 lists deep. A builder that used one stack frame per level would have
  // to get through all of them.
  for (int i = 0; i < 1000; ++i) {
    Value* inner = zvtest::heap_value();
    *inner = *deep;
    // The copy above now owns the text or chain. Without this reset two records would hold it, and
    // assigning the list would release what the inner record still needs.
    value_init(deep.get());
    chain wrapper = ch_create();
    ch_addtoend(wrapper, inner);
    value_assign_list(deep.get(), wrapper);
  }
  Query q;
  // The builder has to run before the query below, which overwrites the nested list with its
  // result.
  EXPECT_EQ(q.add(deep.get()), 1);
  EXPECT_EQ(q.text(), "name=CORE");
  value_specgroups_by_var(deep.get(), &model);
  EXPECT_EQ(model.last_query, "name=CORE");
  EXPECT_EQ(identifiers(deep.get()), Names{});

  // 100 000 names in one list, asked for in one text.
  std::vector<Make> many;
  std::string expected;
  std::vector<std::string> texts(100000);
  for (size_t i = 0; i < texts.size(); ++i) {
    texts[i] = std::string("N").append(std::to_string(i));
    // The expected text is put together along with the names, as "name=N0 or name=N1" and so on,
    // so a single lost or misplaced name among the 100 000 makes the comparison fail.
    expected += (i ? " or name=" : "name=") + texts[i];
  }
  chain items = ch_create();
  for (const std::string& t : texts) {
    Value* item = zvtest::heap_value();
    value_assign_string(item, strdup(t.c_str()));
    ch_addtoend(items, item);
  }
  Val wide;
  value_assign_list(wide.get(), items);
  value_connections_by_var(wide.get(), &model);
  EXPECT_EQ(model.last_query, expected);
}

// ---- The ten model-object queries ---------------------------------------------------------------

struct Family {
  // What tells the ten queries apart: the function, the host call it must make, the message for a
  // bad argument, and whether its argument is turned into a query text.
  void (*query)(Value*, EvalContext*);
  const char* slot;
  const char* message;
  bool by_var;
};
// The order matters to the test with a hundred thousand names, which picks entries 1 and 9 to get
// one query of each kind. Keep that in mind when adding or moving rows.
const Family kFamilies[] = {
    {value_specgroups_by_var, "specgroups_by_query", "!!! value_specgroups_by_var: bad argument", true},
    {value_measurements_by_var, "measurements_by_query", "!!! value_measurements_by_var: bad argument", true},
    {value_connections_by_var, "connections_by_query", "!!! value_connections_by_var: bad argument", true},
    {value_aliases_by_var, "aliases_by_query", "!!! value_aliases_by_var: bad argument", true},
    {value_active_conn, "active_connections", "!!! value_active_conn: bad argument", false},
    {value_inactive_conn, "inactive_connections", "!!! value_inactive_conn: bad argument", false},
    {value_active_specgroups, "active_specgroups", "!!! value_active_specgroups: bad argument", false},
    {value_inactive_specgroups, "inactive_specgroups", "!!! value_inactive_specgroups: bad argument", false},
    {value_active_meas, "active_measurements", "!!! value_active_meas: bad argument", false},
    {value_inactive_meas, "inactive_measurements", "!!! value_inactive_meas: bad argument", false},
};

TEST_F(Queries, EachQueryAsksItsOwnSlotAndKeepsTheHostsOrder) {
  // Contains an empty name and a repeated one in no particular order, so dropping, merging or
  // sorting names would be noticed.
  model.answer_names = {"S2", "", "S1", "S2"};
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.slot);
    model.calls.clear();
    Val v;
    value_assign_string(v.get(), strdup("FEED"));
    f.query(v.get(), &model);
    EXPECT_EQ(identifiers(v.get()), (Names{"S2", "", "S1", "S2"}));
    // By-variable queries pass their text to the host; the others make the call without one.
    // Comparing the complete log also rules out a second call to another slot.
    const std::string asked = f.by_var ? "(name=FEED)" : "()";
    EXPECT_EQ(model.calls, Calls{f.slot + asked});
  }
  EXPECT_EQ(err.text(), "");
}

// Two outcomes of the builder must not be confused. No names at all is a success and asks for
// "*.*", so the host's answer comes back. A name without a string form is a failure: nobody is
// asked and the result is empty.
TEST_F(Queries, ByVariableQueryTexts) {
  struct Case {
    const char* label;
    Make make;
    Calls calls;
  } cases[] = {
      {"string", str("FEED"), {"aliases_by_query(name=FEED)"}},
      {"identifier and glob", list({id("FEED"), glob("PROD?")}), {"aliases_by_query(name=FEED or name=PROD?)"}},
      {"integer", integer(7), {"aliases_by_query(name=7)"}},
      {"empty list: every object", list({}), {"aliases_by_query(name=*.*)"}},
      {"list of empty lists", list({list({}), list({})}), {"aliases_by_query(name=*.*)"}},
      {"a name without string form: nobody asked", list({str("FEED"), kUndefined}), {}},
  };
  model.answer_names = {"A1"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    model.calls.clear();
    Val v;
    c.make(v.get());
    value_aliases_by_var(v.get(), &model);
    EXPECT_EQ(model.calls, c.calls);
    EXPECT_EQ(identifiers(v.get()), c.calls.empty() ? Names{} : Names{"A1"});
  }
}

// A false answer counts for more than the names that came with it: X and Y are dropped. A true
// answer with no names gives the same empty list, so the caller cannot tell the two apart.
TEST_F(Queries, AFalseAnswerOrAnEmptyVectorGivesTheEmptyList) {
  struct Case {
    const char* label;
    bool answer;
    Names names;
  } cases[] = {
      {"false with names put in", false, {"X", "Y"}},
      {"false and empty", false, {}},
      {"true and empty", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    model.answer = c.answer;
    model.answer_names = c.names;
    for (const Family& f : kFamilies) {
      SCOPED_TRACE(f.slot);
      Val v;
      value_assign_id(v.get(), strdup("FEED"));
      f.query(v.get(), &model);
      EXPECT_EQ(identifiers(v.get()), Names{});
    }
  }
}

TEST_F(Queries, StateListsIgnoreTheirArgument) {
  for (const Family& f : kFamilies) {
    if (f.by_var) continue;
    SCOPED_TRACE(f.slot);
    model.calls.clear();
    model.answer_names = {"C1"};
    Val v;
    // The undefined item would make a by-variable query give up without asking. The state lists
    // still call the host, which shows that they do not look at the argument.
    make_list(v.get(), {str("A"), list({integer(3)}), kUndefined});
    f.query(v.get(), &model);
    EXPECT_EQ(identifiers(v.get()), Names{"C1"});
    EXPECT_EQ(model.calls, Calls{f.slot + std::string("()")});
  }
}

TEST_F(Queries, AHostReturningAHundredThousandNames) {
  model.answer_names.resize(100000);
  for (size_t i = 0; i < model.answer_names.size(); ++i) model.answer_names[i] = std::string("M").append(std::to_string(i));
  // One by-variable query and one state list, so both ways of reaching the host are tried with a
  // large answer.
  for (const Family& f : {kFamilies[1], kFamilies[9]}) {
    SCOPED_TRACE(f.slot);
    Val v;
    value_assign_id(v.get(), strdup("FEED"));
    f.query(v.get(), &model);
    EXPECT_EQ(identifiers(v.get()), model.answer_names);
  }
}

// Unlike the identifier queries, these do not report a coercion: after the query's own message
// come just the lines from assigning the result and destroying the old content.
TEST_F(Queries, ModelQueriesReportABadArgumentAndGoOn) {
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.slot);
    model.calls.clear();
    zvtest::StderrCapture lines;
    Value bad = zvtest::fresh();
    bad.type = VALUE_STRING;  // a string without its text: invalid
    f.query(&bad, &model);
    EXPECT_TRUE(lines_are(lines.text(), {f.message, "!!! value_assign_list: bad value type",
                                         "!!! value_destroy: bad value type"}));
    // The missing text contributes no name.
    EXPECT_EQ(model.calls, Calls{f.slot + std::string(f.by_var ? "(name=*.*)" : "()")});
    // The bad record has been overwritten with a valid empty list, which is why it can be
    // destroyed normally afterwards.
    EXPECT_EQ(identifiers(&bad), Names{});
    value_destroy(&bad);
  }
}

// A null record gives one message and nothing else, since there is no place to put a result.
TEST_F(Queries, NullRecordOrContext) {
  struct Case {
    void (*query)(Value*, EvalContext*);
    const char* message;
  } cases[] = {
      {value_defined, "!!! value_defined: bad argument"},
      {value_variables, "!!! value_variables: bad argument"},
      {value_query_variables, "!!! value_query_variables: bad argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    zvtest::StderrCapture lines;
    // The context is valid here, so the empty call log checked at the end shows that the query
    // stopped before asking it.
    c.query(nullptr, &model);
    EXPECT_TRUE(lines_are(lines.text(), {c.message}));
  }
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.slot);
    zvtest::StderrCapture lines;
    f.query(nullptr, &model);
    EXPECT_TRUE(lines_are(lines.text(), {f.message}));
    // Without a context nobody is asked: the result is the empty list.
    Val v;
    value_assign_string(v.get(), strdup("FEED"));
    f.query(v.get(), nullptr);
    EXPECT_EQ(identifiers(v.get()), Names{});
  }
  // Holds for the whole test: neither the null records nor the queries without a context have
  // reached the model.
  EXPECT_TRUE(model.calls.empty());
}

}  // namespace
