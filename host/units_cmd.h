// The shell's `units` statement: the property types, the units of one with their aliases, a
// unit's definition, and a search through the names.
#ifndef ZINSH_UNITS_CMD_H
#define ZINSH_UNITS_CMD_H

#include <string>
#include <type_traits>

#include <zinvalue/zinvalue.h>

namespace zinsh {

// Ptype codes run from 0 to here: the unit service counts units for every code up to the
// markers' (PTYPE_SI), so a walk over them meets every named ptype, new ones included.
inline constexpr int kLastPtypeCode = static_cast<int>(std::extent_v<decltype(ptab_num_units)>) - 1;
static_assert(kLastPtypeCode == -PTYPE_SI, "the unit counts run to the markers' codes");

// `units` lists the ptypes; `units PTYPE` its units with their aliases; `units NAME` a unit's
// ptype, factor and definition; `units search TEXT` every ptype and unit whose name holds
// TEXT. What a script asked wrongly is said on the history pipe.
void units_command(zinpipe out, const std::string& argument);

}  // namespace zinsh

#endif
