// Files as pipe values: opening by path, by the candidate paths of an identifier or with a
// mode word; tees; pipe descriptions; and closing every stream the library opened.
//
// Every stream opened here goes straight to the pipe service with ownership (the 1 of the
// stream-wrapping calls), so the service closes it with the pipe's last handle or in the
// close-all; this file never closes a stream itself. Error texts are strerror of the error
// number saved straight after the failing call, so nothing in between can change them.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "internal.h"

namespace {

constexpr const char* kModule = zv::kValueModule;

constexpr char kNoMemory[] = "Unable to allocate memory!\n";
constexpr char kNoCandidateOpens[] = "Unable to open file: %s\n";
constexpr char kPathWontOpen[] = "Unable to open file %s for WRITE: %s\n";

enum class PipeKind { kText, kBinary };

// One row per mode word, matched byte for byte in this order. A null binary mode is a word
// value_openbinary does not accept.
struct ModeWord {
  const char* word;
  const char* file_mode;  // value_openfile's C mode ...
  PipeKind file_kind;     // ... and pipe
  const char* binary_mode;
};

constexpr ModeWord kModeWords[] = {
    {"READ", "r", PipeKind::kText, "rb"},
    {"WRITE", "w", PipeKind::kText, "wb"},
    {"APPEND", "a", PipeKind::kText, "ab"},
    {"BINARY_READ", "rb", PipeKind::kBinary, nullptr},
    {"BINARY_WRITE", "wb", PipeKind::kBinary, nullptr},
    {"BINARY_APPEND", "ab", PipeKind::kBinary, nullptr},
};

// What tells the two openers apart.
struct Opener {
  const char* bad_argument;
  const char* path_mode;          // forms 1 and 2
  bool binary;                    // every pipe binary, and only the first three words
  bool keeps_unopened_path;       // form 1 leaves the string when fopen fails
  bool destroys_other_types;
  const char* listed_file_wont_open;  // form 3 with a string file
};

constexpr Opener kOpenFile{"!!! value_openfile: bad argument", "w", false, false, true,
                           "Unable to open file %s for %s: %s\n"};
constexpr Opener kOpenBinary{"!!! value_openbinary: bad argument", "wb", true, true, false,
                             "Unable to open binary file %s for %s: %s\n"};

// The C mode and pipe kind of a word for this opener, or false for a word it refuses.
struct Mode {
  const char* c_mode;
  PipeKind kind;
};

bool mode_of(const Opener& opener, const char* word, Mode* mode) noexcept {
  for (const ModeWord& row : kModeWords) {
    if (std::strcmp(row.word, word) != 0) continue;
    if (!opener.binary) {
      *mode = {row.file_mode, row.file_kind};
      return true;
    }
    if (row.binary_mode == nullptr) return false;
    *mode = {row.binary_mode, PipeKind::kBinary};
    return true;
  }
  return false;
}

bool reading(const char* c_mode) noexcept { return c_mode[0] == 'r'; }

// The pipe service takes the stream over and copies the name. A pipe it cannot make (an
// exhausted heap) has already closed the stream again.
zinpipe wrap(std::FILE* stream, const char* name, PipeKind kind) noexcept {
  return kind == PipeKind::kBinary ? create_binary_stream_zinpipe(stream, name, 1)
                                   : create_ascii_stream_zinpipe(stream, name, 1);
}

// Makes v the pipe; false (v untouched) when the pipe could not be made.
bool assign_wrapped(Value* v, std::FILE* stream, const char* name, PipeKind kind) noexcept {
  zinpipe pipe = wrap(stream, name, kind);
  if (pipe == nullptr) {
    zv::history("%s", kNoMemory);
    return false;
  }
  value_assign_pipe(v, pipe);
  return true;
}

// Tries each candidate in turn; the iterator is released on every path. When none opens,
// the error reported is the last failed fopen's or, with no candidate at all, the one the
// name service gave for having none.
bool open_by_candidates(nf_iter* candidates, const char* c_mode, PipeKind kind, Value* v) noexcept {
  int error = 0;
  bool tried = false;
  while (const char* path = nf_next(candidates)) {
    errno = 0;
    if (std::FILE* stream = std::fopen(path, c_mode)) {
      const bool made = assign_wrapped(v, stream, path, kind);
      nf_destroy(candidates);
      return made;
    }
    error = errno;
    tried = true;
  }
  if (!tried) error = errno != 0 ? errno : ENOENT;
  zv::history(kNoCandidateOpens, std::strerror(error));
  nf_destroy(candidates);
  return false;
}

// Form 1: the string is the path, opened for writing.
void open_path(const Opener& opener, Value* v) noexcept {
  const char* path = v->text;
  if (path == nullptr) {  // an invalid string names no file
    value_destroy(v);
    return;
  }
  errno = 0;
  std::FILE* stream = std::fopen(path, opener.path_mode);
  if (stream == nullptr) {
    const int error = errno;
    zv::history(kPathWontOpen, path, std::strerror(error));
    if (!opener.keeps_unopened_path) value_destroy(v);
    return;
  }
  if (!assign_wrapped(v, stream, path, opener.binary ? PipeKind::kBinary : PipeKind::kText))
    value_destroy(v);
}

// Form 2: the identifier names a new file; the candidates hold what they need of the name,
// so the record is released before any of them is tried.
void open_identifier(const Opener& opener, Value* v) noexcept {
  if (v->text == nullptr) {  // an invalid identifier names no file
    value_destroy(v);
    return;
  }
  nf_iter* candidates = nf_newfile(v->text);
  value_destroy(v);
  if (candidates == nullptr) {
    zv::history("%s", kNoMemory);
    return;
  }
  open_by_candidates(candidates, opener.path_mode, opener.binary ? PipeKind::kBinary : PipeKind::kText, v);
}

// Form 3: a file and a mode word; anything else in a list is refused without a message.
void open_with_mode(const Opener& opener, Value* v) noexcept {
  chain items = v->list;
  Value* file = nullptr;
  Value* word = nullptr;
  if (ch_length(items) == 2) {
    ch_top(items);
    file = static_cast<Value*>(ch_get(items));
    ch_next(items);
    word = static_cast<Value*>(ch_get(items));
  }
  Mode mode{};
  const bool fits = file != nullptr && word != nullptr &&
                    (file->type == VALUE_STRING || file->type == VALUE_IDENTIFIER) && file->text != nullptr &&
                    word->type == VALUE_IDENTIFIER && word->text != nullptr && mode_of(opener, word->text, &mode);
  if (!fits) {
    value_destroy(v);
    return;
  }
  if (file->type == VALUE_STRING) {
    errno = 0;
    std::FILE* stream = std::fopen(file->text, mode.c_mode);
    if (stream == nullptr) {
      const int error = errno;
      zv::history(opener.listed_file_wont_open, file->text, word->text, std::strerror(error));
      value_destroy(v);
      return;
    }
    if (!assign_wrapped(v, stream, file->text, mode.kind)) value_destroy(v);
    return;
  }
  nf_iter* candidates = reading(mode.c_mode) ? nf_existing(file->text) : nf_newfile(file->text);
  if (candidates == nullptr) {  // reported as the identifier form reports it
    zv::history("%s", kNoMemory);
    value_destroy(v);
    return;
  }
  if (!open_by_candidates(candidates, mode.c_mode, mode.kind, v)) value_destroy(v);
}

void open_file(const Opener& opener, Value* v) noexcept {
  ZV_CHECK(v != nullptr && value_okay(v), opener.bad_argument);
  if (v == nullptr) return;
  switch (v->type) {
    case VALUE_STRING: open_path(opener, v); return;
    case VALUE_IDENTIFIER: open_identifier(opener, v); return;
    case VALUE_LIST: open_with_mode(opener, v); return;
    default:
      if (opener.destroys_other_types) value_destroy(v);
      return;
  }
}

// Every item is checked before any handle moves: a list that will not make a tee loses
// all its pipes with it, and one that will hands each handle on exactly once.
void open_tee(Value* v) noexcept {
  bool all_pipes = v->type == VALUE_LIST && v->list != nullptr;
  if (all_pipes) {
    for (ch_top(v->list); !ch_end(v->list); ch_next(v->list)) {
      auto* item = static_cast<Value*>(ch_get(v->list));
      if (item == nullptr || item->type != VALUE_PIPE) {
        all_pipes = false;
        break;
      }
    }
  }
  if (!all_pipes) {
    value_destroy(v);
    return;
  }
  chain members = ch_create();
  if (members == nullptr) {  // no heap for a tee: the pipes go with the argument
    value_destroy(v);
    return;
  }
  for (ch_top(v->list); !ch_end(v->list); ch_next(v->list)) {
    auto* item = static_cast<Value*>(ch_get(v->list));
    ch_addtoend(members, item->pipe);
    value_init(item);  // the handle now belongs to the members list
  }
  value_destroy(v);
  if (zinpipe tee = zinpipe_create_tee(members)) value_assign_pipe(v, tee);
}

void devinfo(Value* v, EvalContext* context) noexcept {
  zv::TempValue pipe;
  value_coerce(v, pipe.get(), VALUE_PIPE, context);
  value_destroy(v);
  if (pipe->type != VALUE_PIPE) return;
  if (char* text = strdup(zindesc(pipe->pipe))) value_assign_string(v, text);
}

}  // namespace

extern "C" {

void value_openfile(Value* v) noexcept { open_file(kOpenFile, v); }

void value_openbinary(Value* v) noexcept { open_file(kOpenBinary, v); }

void value_opentee(Value* v) noexcept {
  ZV_CHECK(v != nullptr && value_okay(v), "!!! value_opentee: bad argument");
  if (v != nullptr) open_tee(v);
}

void value_devinfo(Value* v, EvalContext* context) noexcept {
  ZV_CHECK(v != nullptr && value_okay(v), "!!! value_devinfo: bad argument");
  if (v != nullptr) devinfo(v, context);
}

// Only the streams of pipes this library opened (and other pipes that own theirs): never
// the standard streams or a stream the host keeps. Their pipes stay, closed.
int value_close_all_files_opened_by_zinvalue(void) noexcept { return zinpipe_close_owned_streams(); }

}  // extern "C"
