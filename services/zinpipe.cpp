// A handle is a small heap object pointing at a shared core; the core counts its handles
// and goes with the last one. The kind of a core picks one row of kKinds, which says how
// the core writes and what it must release.
//
// The history pipe's handle and core are static and constant-initialised, so zinHisDev is
// usable from any static constructor in any order; its stream is looked up at write time
// because stderr is not a constant expression. That core holds one count for the static
// handle, which is never given up, so it is never released.
//
// Stream pipes that own their stream are also linked into one list, so that
// zinpipe_close_owned_streams can reach them; a core leaves it when its stream is closed,
// either with its last handle or by that call.
//
// Tees nest to any depth (a script can wrap a tee in a tee a million times), so nothing
// here recurses once per level: writes, flushes and error queries walk the members with
// each tee's own list cursor and a parent link in the core, and a dying tee's members are
// released through a list of dead cores. A tee cannot hold itself (its members exist
// before it), so no core is on the walk's path twice.
//
// A failed write, flush or close is kept on the core (its errno, the first only) and
// refuses every later write, so that a file never gets a hole where bytes were lost: it
// holds what was written before the failure and nothing after. The failure is told once on
// the history pipe. A failure met in the middle of a walk over a tee is queued and told
// when the walk is over, since the history pipe may be that very tee.
#include <zinvalue/services/zinpipe.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The most pipes one write to a tee may reach, counting a pipe once for every path to it.
constexpr uint64_t kMaxTeeLeaves = 1024;

enum class Kind { kTextFile, kBinaryFile, kStream, kHistory, kMemory, kTee };

struct Memory {
  char* bytes = nullptr;  // NUL-terminated when not null; malloc'd
  size_t size = 0;
  size_t capacity = 0;    // bytes allocated, terminator included
};

struct PipeCore {
  Kind kind;
  int handles;
  std::FILE* stream;      // file and stream kinds
  bool owns_stream;       // fclose when the last handle goes
  char* owned_desc;       // malloc'd description holding the pipe's own copy of the name
  Memory memory;          // memory kind
  chain members;          // tee kind: owns the list and every handle in it
  PipeCore* prev_owning;  // neighbours in the list of cores that own an open stream
  PipeCore* next_owning;
  int error = 0;                   // errno of the first failed write, flush or close
  uint64_t leaves = 1;             // pipes a write reaches: a tee's sum over its members
  PipeCore* walk_parent = nullptr; // the tee a walk came from, while it is inside this one
  PipeCore* next_queued = nullptr; // failures waiting to be told; dead tees being released
};

}  // namespace

struct zinpipe_s {
  PipeCore* core;
};

namespace {

// Whether a write reached every byte's destination: count, or -1.
typedef int (*WriteFn)(PipeCore* core, const char* bytes, int count);
typedef void (*ReleaseFn)(PipeCore* core);

void failed(PipeCore* core, int error);

std::FILE* stream_of(const PipeCore* core) { return core->kind == Kind::kHistory ? stderr : core->stream; }

// A pipe whose stream has been closed under it (zinpipe_close_owned_streams) has none left
// and refuses every write.
int write_stream(PipeCore* core, const char* bytes, int count) {
  std::FILE* out = stream_of(core);
  if (out == nullptr) return -1;
  size_t n = static_cast<size_t>(count);
  // A stream may take the bytes into its buffer and fail to pass them on in the same call,
  // which only its error flag tells; clearing it first makes the answer this write's own.
  std::clearerr(out);
  errno = 0;
  if (std::fwrite(bytes, 1, n, out) == n && !std::ferror(out)) return count;
  failed(core, errno);
  return -1;
}

int write_memory(PipeCore* core, const char* bytes, int count) {
  Memory& m = core->memory;
  size_t need = m.size + static_cast<size_t>(count) + 1;
  if (need > m.capacity) {
    // The bytes may be the pipe's own text (zinpipe_memory_text), which growing moves.
    const auto at = reinterpret_cast<std::uintptr_t>(bytes);
    const auto base = reinterpret_cast<std::uintptr_t>(m.bytes);
    const bool own_text = m.bytes != nullptr && at >= base && at < base + m.size;
    const size_t own_offset = own_text ? at - base : 0;
    size_t capacity = m.capacity < 64 ? 64 : m.capacity;
    while (capacity < need) capacity *= 2;
    char* grown = static_cast<char*>(std::realloc(m.bytes, capacity));
    if (grown == nullptr) {
      failed(core, ENOMEM);
      return -1;
    }
    m.bytes = grown;
    m.capacity = capacity;
    if (own_text) bytes = grown + own_offset;
  }
  std::memcpy(m.bytes + m.size, bytes, static_cast<size_t>(count));
  m.size += static_cast<size_t>(count);
  m.bytes[m.size] = '\0';
  return count;
}

// ---- Failures --------------------------------------------------------------------------------

int walks_open = 0;                  // walks over tees in progress
PipeCore* untold = nullptr;          // failures waiting to be told, in the order they came
PipeCore* untold_last = nullptr;
bool telling = false;                // a failure is being told: the history pipe's own waits

const char* desc_of(const PipeCore* core);

void tell(PipeCore* core) {
  const char* reason = std::strerror(core->error);
  if (zinHisDev != nullptr && zinHisDev->core == core) {
    // The history pipe cannot carry news of its own failure; standard error may, unless
    // it is the stream that failed.
    if (core->kind != Kind::kHistory && stream_of(core) != stderr)
      std::fprintf(stderr, "!! write to %s failed: %s\n", desc_of(core), reason);
    return;
  }
  zinprintf(zinHisDev, "!! write to %s failed: %s\n", desc_of(core), reason);
}

// Tells every queued failure; one that happens while telling (the history pipe's) joins
// the queue and is told in turn. Each core is queued at most once, with its first failure.
void tell_untold() {
  if (telling || walks_open != 0) return;
  telling = true;
  while (untold != nullptr) {
    PipeCore* core = untold;
    untold = core->next_queued;
    if (untold == nullptr) untold_last = nullptr;
    core->next_queued = nullptr;
    tell(core);
  }
  telling = false;
}

// An exhausted heap is kept like any failure, so the pipe takes nothing more, but it is
// not told: nothing reports an exhausted heap.
void failed(PipeCore* core, int error) {
  if (core->error != 0) return;
  core->error = error != 0 ? error : EIO;
  if (core->error == ENOMEM && core->kind == Kind::kMemory) return;
  core->next_queued = nullptr;
  if (untold_last != nullptr)
    untold_last->next_queued = core;
  else
    untold = core;
  untold_last = core;
  tell_untold();
}

// ---- Walks over tees ------------------------------------------------------------------------

// Calls visit for every member pipe that is not a tee, at any depth, in member order, until
// it answers true; true then. Null members are skipped.
template <typename Visit>
bool for_each_leaf(PipeCore* tee, Visit visit) {
  ++walks_open;
  bool stopped = false;
  PipeCore* at = tee;
  at->walk_parent = nullptr;
  ch_top(at->members);
  while (at != nullptr) {
    if (ch_end(at->members)) {
      at = at->walk_parent;
      if (at != nullptr) ch_next(at->members);
      continue;
    }
    auto member = static_cast<zinpipe>(ch_get(at->members));
    if (member != nullptr && member->core->kind == Kind::kTee) {
      member->core->walk_parent = at;
      at = member->core;
      ch_top(at->members);
      continue;
    }
    if (member != nullptr && visit(member->core)) {
      stopped = true;
      break;
    }
    ch_next(at->members);
  }
  --walks_open;
  tell_untold();
  return stopped;
}

int write_core(PipeCore* core, const char* bytes, int count);

// Every member gets the bytes, even after one has failed.
int write_tee(PipeCore* core, const char* bytes, int count) {
  int result = count;
  for_each_leaf(core, [&](PipeCore* leaf) {
    if (write_core(leaf, bytes, count) < 0) result = -1;
    return false;
  });
  return result;
}

PipeCore* owning_streams = nullptr;  // head of the list of cores that own an open stream

void track_owning(PipeCore* core) {
  core->prev_owning = nullptr;
  core->next_owning = owning_streams;
  if (owning_streams) owning_streams->prev_owning = core;
  owning_streams = core;
}

void untrack_owning(PipeCore* core) {
  if (core->prev_owning)
    core->prev_owning->next_owning = core->next_owning;
  else if (owning_streams == core)
    owning_streams = core->next_owning;
  if (core->next_owning) core->next_owning->prev_owning = core->prev_owning;
  core->prev_owning = core->next_owning = nullptr;
}

// The standard streams are never closed by the close-all, whoever handed them over.
bool standard_stream(const std::FILE* stream) {
  return stream == stdin || stream == stdout || stream == stderr;
}

void release_nothing(PipeCore*) {}
void release_file(PipeCore* core) {
  if (!core->owns_stream) return;
  untrack_owning(core);
  errno = 0;
  if (std::fclose(core->stream) != 0) failed(core, errno);
}
void release_memory(PipeCore* core) { std::free(core->memory.bytes); }
void release_member(void* item) { zindestroy(static_cast<zinpipe>(item)); }
void release_tee_list(chain members) { ch_destroy(members, release_member); }
void release_tee(PipeCore* core) { release_tee_list(core->members); }

struct KindRow {
  Kind kind;
  WriteFn write;
  ReleaseFn release;
  // The description of a core without a name of its own, or the prefix that a file or
  // stream pipe puts before " on <name>".
  const char* desc;
};

constexpr KindRow kKinds[] = {
    {Kind::kTextFile, write_stream, release_file, "text file pipe"},
    {Kind::kBinaryFile, write_stream, release_file, "binary file pipe"},
    {Kind::kStream, write_stream, release_nothing, "stream pipe"},
    {Kind::kHistory, write_stream, release_nothing, "stream pipe on stderr"},
    {Kind::kMemory, write_memory, release_memory, "memory pipe"},
    {Kind::kTee, write_tee, release_tee, nullptr},
};
constexpr bool rows_in_kind_order() {
  for (size_t i = 0; i < sizeof kKinds / sizeof kKinds[0]; ++i) {
    if (static_cast<size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(rows_in_kind_order(), "kKinds rows must follow the Kind order");

const KindRow& row_of(const PipeCore* core) { return kKinds[static_cast<size_t>(core->kind)]; }

constinit PipeCore history_core{Kind::kHistory, 1, nullptr, false, nullptr, {}, nullptr, nullptr, nullptr};
constinit zinpipe_s history_handle{&history_core};

const char* desc_of(const PipeCore* core) { return core->owned_desc ? core->owned_desc : row_of(core).desc; }

// A pipe that has failed refuses everything, even nothing.
int write_core(PipeCore* core, const char* bytes, int count) {
  if (core->error != 0) return -1;
  if (count == 0) return 0;
  return row_of(core).write(core, bytes, count);
}

// A null pipe (also a null member of a tee) takes nothing and refuses nothing.
int write_pipe(zinpipe pipe, const char* bytes, int count) {
  if (pipe == nullptr) return 0;
  return write_core(pipe->core, bytes, count);
}

// Flushes one pipe that is not a tee: false when it has failed, now or before.
bool flush_core(PipeCore* core) {
  if (core->error != 0) return false;
  if (core->kind == Kind::kMemory) return true;
  std::FILE* out = stream_of(core);
  if (out == nullptr) return true;  // closed by the close-all: nothing is waiting
  errno = 0;
  if (std::fflush(out) == 0) return true;
  failed(core, errno);
  return false;
}

// Gives up one handle. A core that dies with it is released at once, unless it is a tee:
// that joins the list of dead tees, whose members zindestroy gives up in turn, so that a
// tee nested a million deep goes without a frame of the machine stack per level.
void give_up(zinpipe pipe, PipeCore** dead_tees) {
  PipeCore* core = pipe->core;
  delete pipe;
  if (--core->handles > 0) return;
  if (core->kind == Kind::kTee) {
    core->next_queued = *dead_tees;
    *dead_tees = core;
    return;
  }
  row_of(core).release(core);
  std::free(core->owned_desc);
  delete core;
}

// A malloc'd "<prefix> on <name>", or the prefix alone for a null name.
char* describe(const char* prefix, const char* name) {
  size_t length = std::strlen(prefix) + (name ? std::strlen(name) + 4 : 0) + 1;
  char* text = static_cast<char*>(std::malloc(length));
  if (text == nullptr) return nullptr;
  if (name)
    std::snprintf(text, length, "%s on %s", prefix, name);
  else
    std::snprintf(text, length, "%s", prefix);
  return text;
}

zinpipe new_handle(PipeCore* core) {
  zinpipe handle = new (std::nothrow) zinpipe_s;
  if (handle == nullptr) return nullptr;
  handle->core = core;
  ++core->handles;
  return handle;
}

// A pipe on a new core of the given kind with its description; null when out of memory,
// and then the core's resources are released as the last handle would have.
zinpipe new_pipe(PipeCore init, const char* prefix, const char* name) {
  if (prefix != nullptr) init.owned_desc = describe(prefix, name);
  PipeCore* core = (prefix == nullptr || init.owned_desc != nullptr) ? new (std::nothrow) PipeCore(init)
                                                                     : nullptr;
  zinpipe handle = core ? new_handle(core) : nullptr;
  if (handle == nullptr) {
    row_of(&init).release(&init);
    std::free(init.owned_desc);
    delete core;
  }
  return handle;
}

zinpipe stream_pipe(Kind kind, std::FILE* stream, const char* name, bool owns_stream) {
  PipeCore init{kind, 0, stream, owns_stream, nullptr, {}, nullptr, nullptr, nullptr};
  zinpipe pipe = new_pipe(init, row_of(&init).desc, name);
  if (pipe != nullptr && owns_stream) track_owning(pipe->core);
  return pipe;
}

char* tee_desc(int count) {
  const char* noun = count == 1 ? "pipe" : "pipes";
  int length = std::snprintf(nullptr, 0, "tee of %d %s", count, noun) + 1;
  char* text = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
  if (text) std::snprintf(text, static_cast<size_t>(length), "tee of %d %s", count, noun);
  return text;
}

// The conversions without flags, width, precision or length that the value library uses,
// formatted in one pass: %s, %d, %i, %g (std::to_chars in general form with precision 6
// writes exactly what printf's %g writes for a finite value) and %%. The length written, or
// -1 when the format needs more (another conversion, a null text, a value that is not
// finite) or the text does not fit: printf then formats it from the start.
int format_plain(char* out, size_t size, const char* format, va_list args) noexcept {
  char* p = out;
  char* const end = out + size - 1;  // room for the terminator printf would write
  for (const char* f = format; *f != '\0'; ++f) {
    if (*f != '%') {
      if (p == end) return -1;
      *p++ = *f;
      continue;
    }
    switch (*++f) {
      case '%':
        if (p == end) return -1;
        *p++ = '%';
        break;
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) return -1;
        const size_t n = std::strlen(text);
        if (n > static_cast<size_t>(end - p)) return -1;
        std::memcpy(p, text, n);
        p += n;
        break;
      }
      case 'd':
      case 'i': {
        const auto [next, error] = std::to_chars(p, end, va_arg(args, int));
        if (error != std::errc()) return -1;
        p = next;
        break;
      }
      case 'g': {
        const double x = va_arg(args, double);
        if (!std::isfinite(x)) return -1;
        const auto [next, error] = std::to_chars(p, end, x, std::chars_format::general, 6);
        if (error != std::errc()) return -1;
        p = next;
        break;
      }
      default:
        return -1;
    }
  }
  *p = '\0';
  return static_cast<int>(p - out);
}

}  // namespace

extern "C" {

constinit zinpipe zinHisDev = &history_handle;

int zinprintf(zinpipe pipe, const char* format, ...) noexcept {
  if (pipe == nullptr || format == nullptr) return 0;
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  {
    va_list quick;
    va_copy(quick, args);
    const int formatted = format_plain(small, sizeof small, format, quick);
    va_end(quick);
    if (formatted >= 0) {
      va_end(again);
      va_end(args);
      return write_pipe(pipe, small, formatted);
    }
  }
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  int result = -1;
  if (length >= 0 && static_cast<size_t>(length) < sizeof small) {
    result = write_pipe(pipe, small, length);
  } else if (length >= 0) {
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (text && std::vsnprintf(text, static_cast<size_t>(length) + 1, format, again) == length)
      result = write_pipe(pipe, text, length);
    std::free(text);
  }
  va_end(again);
  return result;
}

int zinwrite(zinpipe pipe, const void* bytes, size_t count) noexcept {
  if (pipe == nullptr) return 0;
  if ((bytes == nullptr && count > 0) || count > static_cast<size_t>(INT_MAX)) return -1;
  return write_pipe(pipe, static_cast<const char*>(bytes), static_cast<int>(count));
}

const char* zindesc(zinpipe pipe) noexcept {
  if (pipe == nullptr) return "no pipe";
  return desc_of(pipe->core);
}

void zindestroy(zinpipe pipe) noexcept {
  if (pipe == nullptr || pipe == &history_handle) return;
  PipeCore* dead_tees = nullptr;
  give_up(pipe, &dead_tees);
  while (dead_tees != nullptr) {
    PipeCore* tee = dead_tees;
    dead_tees = tee->next_queued;
    chain members = tee->members;
    for (ch_top(members); !ch_end(members); ch_next(members)) {
      if (auto member = static_cast<zinpipe>(ch_get(members))) give_up(member, &dead_tees);
    }
    ch_destroylist(members);
    std::free(tee->owned_desc);
    delete tee;
  }
}

int zinpipe_flush(zinpipe pipe) noexcept {
  if (pipe == nullptr) return 0;
  if (pipe->core->kind != Kind::kTee) return flush_core(pipe->core) ? 0 : -1;
  bool all = true;
  for_each_leaf(pipe->core, [&](PipeCore* leaf) {
    if (!flush_core(leaf)) all = false;
    return false;
  });
  return all ? 0 : -1;
}

int zinpipe_error(zinpipe pipe) noexcept {
  if (pipe == nullptr) return 0;
  if (pipe->core->kind != Kind::kTee) return pipe->core->error;
  int error = 0;
  for_each_leaf(pipe->core, [&](PipeCore* leaf) {
    error = leaf->error;
    return error != 0;
  });
  return error;
}

zinpipe clonePipe(zinpipe pipe) noexcept { return pipe ? new_handle(pipe->core) : nullptr; }

zinpipe create_ascii_stream_zinpipe(FILE* stream, const char* name, int owns_stream) noexcept {
  if (stream == nullptr) return nullptr;
  return stream_pipe(Kind::kTextFile, stream, name, owns_stream != 0);
}

zinpipe create_binary_stream_zinpipe(FILE* stream, const char* name, int owns_stream) noexcept {
  if (stream == nullptr) return nullptr;
  return stream_pipe(Kind::kBinaryFile, stream, name, owns_stream != 0);
}

zinpipe zinpipe_create_stream(FILE* stream, const char* name) noexcept {
  if (stream == nullptr) return nullptr;
  return stream_pipe(Kind::kStream, stream, name, false);
}

zinpipe zinpipe_create_tee(chain pipes) noexcept {
  uint64_t leaves = 0;
  for (ch_top(pipes); !ch_end(pipes); ch_next(pipes)) {
    if (auto member = static_cast<zinpipe>(ch_get(pipes))) leaves += member->core->kind == Kind::kTee ? member->core->leaves : 1;
  }
  if (leaves > kMaxTeeLeaves) {
    // Tees of tees double with every level: forty levels of a tee of itself would be 2^40
    // writes of every byte.
    zinprintf(zinHisDev, "!! tee refused: it would reach %llu pipes, more than %d\n",
              static_cast<unsigned long long>(leaves), static_cast<int>(kMaxTeeLeaves));
    release_tee_list(pipes);
    return nullptr;
  }
  PipeCore init{Kind::kTee, 0, nullptr, false, tee_desc(ch_length(pipes)), {}, pipes, nullptr, nullptr};
  init.leaves = leaves;
  if (init.owned_desc == nullptr) {
    release_tee_list(pipes);
    return nullptr;
  }
  return new_pipe(init, nullptr, nullptr);
}

zinpipe zinpipe_create_memory(void) noexcept {
  PipeCore init{Kind::kMemory, 0, nullptr, false, nullptr, {}, nullptr, nullptr, nullptr};
  return new_pipe(init, nullptr, nullptr);
}

const char* zinpipe_memory_text(zinpipe pipe) noexcept {
  if (pipe == nullptr || pipe->core->kind != Kind::kMemory || pipe->core->memory.bytes == nullptr)
    return "";
  return pipe->core->memory.bytes;
}

size_t zinpipe_memory_size(zinpipe pipe) noexcept {
  if (pipe == nullptr || pipe->core->kind != Kind::kMemory) return 0;
  return pipe->core->memory.size;
}

// A cleared memory pipe starts afresh: what it refused after an exhausted heap is no hole.
void zinpipe_memory_clear(zinpipe pipe) noexcept {
  if (pipe == nullptr || pipe->core->kind != Kind::kMemory) return;
  pipe->core->error = 0;
  Memory& m = pipe->core->memory;
  m.size = 0;
  if (m.bytes) m.bytes[0] = '\0';
}

int zinpipe_close_owned_streams(void) noexcept {
  int closed = 0;
  PipeCore* core = owning_streams;
  while (core != nullptr) {
    PipeCore* next = core->next_owning;
    if (!standard_stream(core->stream)) {
      untrack_owning(core);
      // The stream is gone even when its last flush failed, but it is not counted closed:
      // its file lacks what was written.
      errno = 0;
      const bool closed_whole = std::fclose(core->stream) == 0;
      const int error = errno;
      core->stream = nullptr;
      core->owns_stream = false;
      if (closed_whole)
        ++closed;
      else
        failed(core, error);
    }
    core = next;
  }
  return closed;
}

}  // extern "C"
