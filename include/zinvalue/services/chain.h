// chain: an ordered list of opaque item pointers with one cursor per list.
//
// The list never owns its items: they are released only by the callback handed to
// ch_destroy, or by a caller that has taken one back (ch_unlinkcur, ch_replcur).
// Append, length, unlink and replace at the cursor take constant time.
//
// Cursor protocol: ch_top puts the cursor on the first item (or past the end of an empty
// list); while ch_end is zero, ch_get reads and ch_next steps. Every walker calls ch_top
// first and never relies on where another walk left the cursor.
//
// A null list handle is accepted everywhere as an empty list that cannot change: lengths
// are 0, ch_end is non-zero, ch_get/ch_unlinkcur/ch_replcur give null, the rest do nothing.
#ifndef ZIN_SERVICES_CHAIN_H
#define ZIN_SERVICES_CHAIN_H

#include <zinvalue/services/zinapi.h>

typedef struct chain_s* chain;
typedef void (*ch_release_fn)(void* item);

#ifdef __cplusplus
extern "C" {
#endif

// A new, empty list; release it with ch_destroy or ch_destroylist.
ZIN_API chain ch_create(void) noexcept;
ZIN_API int ch_length(chain list) noexcept;
ZIN_API void ch_top(chain list) noexcept;
// Non-zero once the cursor is past the last item.
ZIN_API int ch_end(chain list) noexcept;
// The item under the cursor, or null when the cursor is past the end.
ZIN_API void* ch_get(chain list) noexcept;
ZIN_API void ch_next(chain list) noexcept;
ZIN_API void ch_addtoend(chain list, void* item) noexcept;
// Removes the item under the cursor and hands it back; the cursor moves to the next item.
ZIN_API void* ch_unlinkcur(chain list) noexcept;
// Puts item in place of the one under the cursor and hands the old one back; the cursor
// stays on the new item. Past the end nothing changes and null comes back.
ZIN_API void* ch_replcur(chain list, void* item) noexcept;
// Calls release (when not null) once for every item in order, then frees the list.
ZIN_API void ch_destroy(chain list, ch_release_fn release) noexcept;
// Frees the list itself; the items are not touched.
ZIN_API void ch_destroylist(chain list) noexcept;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif
