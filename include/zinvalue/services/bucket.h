// bucket: a hash table of caller-owned items, found through caller-supplied hash and
// comparison functions. The table never owns or copies items: bktRemoveItem hands an
// item back untouched and bktDestroy passes each one to the caller's release function.
//
// bktCreate(initial_size, hash, max_load, compare, grow, reserved):
//   initial_size  bucket count to start with, rounded up to a power of two (values below 1
//                 give 1);
//   hash          hash of an item;
//   max_load      accepted for the call's shape; the table keeps at most half its buckets
//                 full whatever it says;
//   compare       0 for items with equal keys, otherwise -1 or 1; called with a stored item
//                 first and the probe second, and must answer the same for the same keys;
//   grow          accepted for the call's shape: the bucket count always doubles when the
//                 table passes half full, so that lookups stay constant time however many
//                 items are added;
//   reserved      pass 0.
// Walks (bktDataIterate) visit the items in no particular order and stop early when the
// callback returns non-zero; the table must not change during a walk.
// A table cannot be made without a hash and a comparison function (bktCreate gives null).
// A null table is accepted everywhere as an empty table that cannot change; a null item
// or probe is never stored or found (bktAddItem gives 0).
#ifndef ZIN_SERVICES_BUCKET_H
#define ZIN_SERVICES_BUCKET_H

#include <zinvalue/services/zinapi.h>

typedef struct bucket_s* bucket;
typedef bucket ParamTable;

typedef unsigned int (*bkt_hash_fn)(const void* item);
typedef int (*bkt_compare_fn)(const void* a, const void* b);
typedef int (*bkt_visit_fn)(void* user_data, void* item);
typedef void (*bkt_release_fn)(void* item);

#ifdef __cplusplus
extern "C" {
#endif

ZIN_API bucket bktCreate(int initial_size, bkt_hash_fn hash, int max_load, bkt_compare_fn compare,
                         int grow, int reserved) noexcept;
// The stored item whose key equals the probe's, or null.
ZIN_API void* bktFindItem(bucket table, const void* probe) noexcept;
// Stores the item (even when an equal one is there: callers look first); 1 on success.
ZIN_API int bktAddItem(bucket table, void* item) noexcept;
// Removes that very item (found by key, then by address); 1 when it was there.
ZIN_API int bktRemoveItem(bucket table, void* item) noexcept;
// Calls visit for each item until one call returns non-zero; returns that last result.
ZIN_API int bktDataIterate(bucket table, void* user_data, bkt_visit_fn visit) noexcept;
ZIN_API int bktNum(bucket table) noexcept;
// Calls release (when not null) once for each item, then frees the table; returns the count.
ZIN_API int bktDestroy(bucket table, bkt_release_fn release) noexcept;
// The classic PJW (ELF) hash of a NUL-terminated text; 0 for null.
ZIN_API unsigned int bkt_pjw(const char* text) noexcept;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif
