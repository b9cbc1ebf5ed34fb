// Private to the library: the refusal to run beside a services library of another version.
// The value library reads the services' list nodes (chain_nodes.h) and number kinds
// (quant_kind.h) in place, so a services library built from other sources would be misread
// rather than called; the check runs when the library is loaded.
#ifndef ZINVALUE_VERSION_CHECK_H
#define ZINVALUE_VERSION_CHECK_H

#include <string>

namespace zv {

// The line that refuses a value library of version `values` beside a services library of
// version `services` (null: one that gives none), or an empty text when the two are one.
std::string version_refusal(const char* values, const char* services);

}  // namespace zv

#endif
