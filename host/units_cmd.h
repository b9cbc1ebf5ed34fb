// The shell's `units` statement: the property types, the units of one with their aliases, a
// unit's definition, and a search through the names.
#ifndef ZINSH_UNITS_CMD_H
#define ZINSH_UNITS_CMD_H

#include <string>

#include <zinvalue/zinvalue.h>

namespace zinsh {

// `units` lists the ptypes; `units PTYPE` its units with their aliases; `units NAME` a unit's
// ptype, factor and definition; `units search TEXT` every ptype and unit whose name holds
// TEXT. What a script asked wrongly is said on the history pipe.
void units_command(zinpipe out, const std::string& argument);

}  // namespace zinsh

#endif
