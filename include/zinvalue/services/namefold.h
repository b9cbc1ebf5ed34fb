// namefold: candidate paths for a file named by an identifier.
//
// Scripts name files by identifiers, which are upper case, while the file system is case
// sensitive. Only the last component of a path is folded; the directory part is used as
// written.
//   nf_existing(name): the paths of existing entries in the directory whose names equal
//     the last component without regard to ASCII case; the exact name first when it exists,
//     then the others in byte order of their names.
//   nf_newfile(name): the first path nf_existing would give that is not a directory, when
//     there is one, so that a file written is the file read back; otherwise the name
//     with its last component in lower case (which nf_existing then finds), then the name
//     as given (once only when the two are equal).
// Both copy what they need, so the name may be freed at once; both give null only for a
// null name (or an exhausted heap). A directory that cannot be read, or a name without a
// match, gives an iterator with no paths; nf_existing then sets errno to say why (the
// directory's error, else ENOENT), and so does every nf_next of that iterator, so that a
// caller reporting strerror(errno) after the candidates run out reports the real reason.
// nf_next gives the next path (owned by the iterator, valid until nf_destroy) or null when
// none is left, and otherwise leaves errno alone; nf_next of a null iterator gives null and
// nf_destroy of one does nothing.
#ifndef ZIN_SERVICES_NAMEFOLD_H
#define ZIN_SERVICES_NAMEFOLD_H

#include <zinvalue/services/zinapi.h>

typedef struct nf_iter nf_iter;

#ifdef __cplusplus
extern "C" {
#endif

ZIN_API nf_iter* nf_existing(const char* name) noexcept;
ZIN_API nf_iter* nf_newfile(const char* name) noexcept;
ZIN_API const char* nf_next(nf_iter* iter) noexcept;
ZIN_API void nf_destroy(nf_iter* iter) noexcept;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif
