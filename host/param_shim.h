// Stand-in for the library's parameter tables until they are part of it: the same calls,
// backed by a plain map. Removed when the library provides them.
#ifndef ZINSH_PARAM_SHIM_H
#define ZINSH_PARAM_SHIM_H

#include <zinvalue/zinvalue.h>

namespace zinsh::shim {
ParamTable param_init(int local);
void param_destroy(ParamTable table);
void param_set(const char* name, Value* value, ParamTable local, EvalContext* context);
void param_define_local(const char* name, ParamTable local, EvalContext* context);
void param_read(const char* name, Value* result, ParamTable local, EvalContext* context);
int param_defined(const char* name, ParamTable local, int* in_local);
void param_undef(const char* name, ParamTable local);
int param_iterate(void* user_data, ParamTable local, int (*callback)(void*, const char*));
void param_show(zinpipe pipe, ParamTable local);
}  // namespace zinsh::shim

#endif
