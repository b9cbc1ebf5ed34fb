// zinpipe: reference-counted output pipes (streams, memory, tees) behind shared handles.
//
// A handle is one reference on a pipe; clonePipe adds a second handle on the same pipe and
// zindestroy gives one up. The pipe goes when its last handle does. A null pipe is accepted
// by every operation and does nothing (writes are dropped, zindesc names it).
//
// Kinds:
//   - text and binary stream pipes over a C stream, named by a file name the pipe copies;
//     with owns_stream non-zero the pipe closes the stream when its last handle goes;
//   - plain stream pipes over a stream the caller keeps open (stdout, stderr);
//   - memory pipes, which keep every byte written (for tests and hosts that capture);
//   - tees, which pass each write on to every member pipe; a tee takes over its list and
//     the member handles in it.
//
// Descriptions (zindesc), held by the pipe until its last handle goes:
//   "text file pipe on NAME", "binary file pipe on NAME", "stream pipe on NAME" (without
//   " on NAME" when the name was null), "memory pipe", "tee of N pipes" ("tee of 1 pipe"),
//   "stream pipe on stderr" for the default history pipe, and "no pipe" for a null handle.
// The file pipes' names are the pipe's own copies: the caller may free its text at once.
//
// Writes to a tee reach every member, also after one has refused them; the tee then
// reports -1. A null pipe takes nothing and reports 0 bytes written. A tee reaches at most
// 1024 pipes, a pipe counted once for every way to it (a tee of a tee and itself reaches
// its pipes twice); zinpipe_create_tee refuses a larger one with a line on the history
// pipe. Tees nest to any depth.
//
// Failures: every pipe keeps the errno of its first failed write, flush or close
// (zinpipe_error) and from then on refuses every write with -1, so that a file holds what
// was written before the failure and nothing after it, never a hole. The first failure is
// told with one line on the history pipe, "!! write to DESC failed: REASON", DESC being
// what zindesc says and REASON strerror of the error. A failure of the history pipe itself
// is told on standard error instead (when that is not the stream that failed). A memory
// pipe whose heap gave out keeps ENOMEM without a line; zinpipe_memory_clear forgives it.
// A tee has no failure of its own: it answers for its members.
//
// The service keeps track of the stream pipes that own their stream (owns_stream non-zero),
// which is how the value library opens its files. zinpipe_close_owned_streams closes
// exactly those streams, except the standard ones, and leaves their pipes in place but
// closed: a write to one then takes nothing and reports -1, its description stays, and its
// last handle closes nothing again. Streams the caller keeps (owns_stream 0,
// zinpipe_create_stream) are never touched.
//
// zinHisDev is the history pipe: a text pipe on standard error until the host assigns
// another handle. The default pipe is never released; a handle the host assigns stays the
// host's to release. To catch the script messages the library writes:
//   zinpipe saved = zinHisDev, caught = zinpipe_create_memory();
//   zinHisDev = caught;  /* calls */  zinHisDev = saved;
//   /* read zinpipe_memory_text(caught) */  zindestroy(caught);
//
// Standard output: zinpipe out = zinpipe_create_stream(stdout, "stdout"); print with
// value_print(out, v) or zinprintf; zindestroy(out) leaves stdout open.
#ifndef ZIN_SERVICES_ZINPIPE_H
#define ZIN_SERVICES_ZINPIPE_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdio>
#else
#include <stddef.h>
#include <stdio.h>
#endif

#include <zinvalue/services/chain.h>
#include <zinvalue/services/zinapi.h>

typedef struct zinpipe_s* zinpipe;

#ifdef __cplusplus
extern "C" {
#endif

ZIN_API extern zinpipe zinHisDev;

// printf-style output of any length (nothing is truncated); returns the bytes written or -1.
ZIN_API int zinprintf(zinpipe pipe, const char* format, ...) noexcept
    __attribute__((format(printf, 2, 3)));
// Writes exactly count bytes; returns count, or -1 when the pipe could not take them
// (also for null bytes with a non-zero count, and for counts above INT_MAX).
ZIN_API int zinwrite(zinpipe pipe, const void* bytes, size_t count) noexcept;
// A short description such as "text file pipe on out.txt"; owned by the pipe.
ZIN_API const char* zindesc(zinpipe pipe) noexcept;
ZIN_API void zindestroy(zinpipe pipe) noexcept;
// A second handle on the same pipe (null for null).
ZIN_API zinpipe clonePipe(zinpipe pipe) noexcept;

// A null stream gives a null pipe. With owns_stream non-zero the pipe closes the stream when
// its last handle goes (and at once when the pipe cannot be made).
ZIN_API zinpipe create_ascii_stream_zinpipe(FILE* stream, const char* name, int owns_stream) noexcept;
ZIN_API zinpipe create_binary_stream_zinpipe(FILE* stream, const char* name, int owns_stream) noexcept;
// Takes over the list and every pipe handle in it, also when it gives null.
ZIN_API zinpipe zinpipe_create_tee(chain pipes) noexcept;

ZIN_API zinpipe zinpipe_create_memory(void) noexcept;
// Everything written so far, NUL-terminated (for a clone or a tee member, the shared
// contents); valid until the next write, clear or destroy. "" for other pipes.
ZIN_API const char* zinpipe_memory_text(zinpipe pipe) noexcept;
ZIN_API size_t zinpipe_memory_size(zinpipe pipe) noexcept;
ZIN_API void zinpipe_memory_clear(zinpipe pipe) noexcept;
// A text pipe over a stream the caller keeps open; never closes it.
ZIN_API zinpipe zinpipe_create_stream(FILE* stream, const char* name) noexcept;
// Closes the stream of every live pipe that owns one (never stdin, stdout or stderr) and
// returns how many it closed whole; those pipes stay valid handles, closed as described
// above. A stream whose close failed (its last buffered bytes were not written) is not
// counted, and its pipe keeps the failure.
ZIN_API int zinpipe_close_owned_streams(void) noexcept;
// Flushes the pipe's stream, or every stream of a tee's members: 0, or -1 when a write, a
// flush or a close has failed on it (now or before). A memory pipe or a closed one has
// nothing waiting: 0 unless it failed. 0 for a null pipe.
ZIN_API int zinpipe_flush(zinpipe pipe) noexcept;
// 0, or the errno of the first write, flush or close that failed on the pipe; for a tee,
// that of the first of its members (in member order, at any depth) that failed.
ZIN_API int zinpipe_error(zinpipe pipe) noexcept;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif
