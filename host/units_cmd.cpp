// The `units` statement, over the unit service's exported calls and the table of aliases and
// notes that the build writes from the unit table (tools/unitdoc.cpp), which the exported
// calls do not reach.
#include "units_cmd.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

namespace zinsh {
namespace {

#include "unit_info.inc"

// The name must match in case as well. Null means the build's table has no such unit, which
// describe_unit reports as a compound.
const UnitInfo* info_of(int ptype, const char* name) {
  for (const UnitInfo& info : kUnitInfo)
    if (info.ptype == ptype && std::strcmp(info.name, name) == 0) return &info;
  return nullptr;
}

// Ignores case but returns the library's spelling; code is written only on a match.
const char* ptype_named(const std::string& text, int* code) {
  for (int p = 0; p <= kLastPtypeCode; ++p) {
    const char* name = zinuom_ptype_name(p);
    if (name && strcasecmp(text.c_str(), name) == 0) {
      *code = p;
      return name;
    }
  }
  return nullptr;
}

std::string upper(std::string text) {
  // The cast matters: std::toupper is undefined for a negative char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void list_ptypes(zinpipe out) {
  for (int p = 0; p <= kLastPtypeCode; ++p) {
    const char* name = zinuom_ptype_name(p);
    int n = ptab_num_units[p];
    if (name && n > 0) zinprintf(out, "%-28s %d unit%s\n", name, n, n == 1 ? "" : "s");
  }
}

// The units of a ptype, wrapped before column 78; a unit's aliases follow it in brackets.
void list_units(zinpipe out, int p, const char* name) {
  zinprintf(out, "%s:", name);
  // The 1 counts the colon, as the 1 added for each entry below counts its leading space.
  size_t column = std::strlen(name) + 1;
  for (int u = 1; u <= ptab_num_units[p]; ++u) {
    const char* unit = zinuom_uom_name(p, u);
    if (!unit) continue;
    std::string entry = *unit ? unit : "''";
    const UnitInfo* info = info_of(p, unit);
    if (info && *info->aliases) entry += std::string(" (") + info->aliases + ")";
    // Entries are never split. At column 74 a three-letter unit ends at 78 and fits; at 75 it
    // would reach 79 and starts a new line, where column 1 stands for the space just printed.
    if (column + entry.size() + 1 > 78) {
      zinprintf(out, "\n ");
      column = 1;
    }
    zinprintf(out, " %s", entry.c_str());
    column += entry.size() + 1;
  }
  zinprintf(out, "\n");
}

// PSI: PRESSURE, 1 PSI = 6894.757 PA, then its zero where that is not SI's and the
// definition chosen where trades differ.
void describe_unit(zinpipe out, const std::string& text, int p, int u) {
  const char* ptype = zinuom_ptype_name(p);
  const char* name = zinuom_uom_name(p, u);
  const char* si = p == PTYPE_SI ? "in SI" : zinuom_uom_name(p, 1);
  // Converting 0 gives the offset, and taking it from the conversion of 1 leaves the pure factor.
  // For Fahrenheit against kelvin, 0 gives 255.3722 and 1 gives 255.9278, so the factor is
  // 0.5555556.
  const double zero = zinuom_pair2si(0, p, u);
  const double factor = zinuom_pair2si(1, p, u) - zero;
  zinprintf(out, "%s: %s, 1 %s = %.7g %s", text.c_str(), ptype ? ptype : "?", name, factor,
            si && *si ? si : "");
  // A pressure with an offset is described in words; other units print the SI value of their zero.
  if (p == PTYPE_PRESSURE && zero != 0)
    zinprintf(out, " above the ambient pressure");
  else if (zero != 0)
    zinprintf(out, ", 0 %s = %.7g %s", name, zero, si);
  const UnitInfo* info = info_of(p, name);
  if (info == nullptr && p != PTYPE_UNTYPED)
    zinprintf(out, "; a compound, a unit of this run only");
  else if (info && *info->note)
    zinprintf(out, "; %s", info->note);
  zinprintf(out, "\n");
}

// The caller must pass text already in upper case, since only name is converted. An empty text
// matches every name that is not null.
bool holds(const char* name, const std::string& text) {
  return name && upper(name).find(text) != std::string::npos;
}

// One count runs through property types, units and refused spellings, so the message at the end
// appears only when all three gave nothing.
void search(zinpipe out, const std::string& text) {
  const std::string wanted = upper(text);
  int found = 0;
  for (int p = 0; p <= kLastPtypeCode; ++p) {
    const char* name = zinuom_ptype_name(p);
    if (name && ptab_num_units[p] > 0 && holds(name, wanted)) {
      zinprintf(out, "%s (property type)\n", name);
      ++found;
    }
  }
  for (const UnitInfo& info : kUnitInfo) {
    if (!*info.name) continue;
    if (holds(info.name, wanted) || holds(info.aliases, wanted)) {
      zinprintf(out, "%s (%s)%s%s\n", info.name, zinuom_ptype_name(info.ptype),
                *info.aliases ? ", also " : "", info.aliases);
      ++found;
    }
  }
  for (const RefusedInfo& refused : kRefusedInfo)
    if (holds(refused.name, wanted)) {
      zinprintf(out, "%s (refused: write %s)\n", refused.name, refused.instead);
      ++found;
    }
  if (found == 0)
    zinprintf(zinHisDev, "!! units: no property type or unit holds %s\n", text.c_str());
}

}  // namespace

// The order decides what an argument means: a property type wins over a unit of the same name, and
// a refused spelling gets its reason before zinuom_locate is asked. The "search " prefix must be
// in lower case with its space; a bare "search" is looked up as a name.
void units_command(zinpipe out, const std::string& argument) {
  if (argument.empty()) return list_ptypes(out);
  if (argument.compare(0, 7, "search ") == 0) return search(out, argument.substr(7));
  int code = 0;
  if (const char* ptype = ptype_named(argument, &code)) return list_units(out, code, ptype);
  for (const RefusedInfo& refused : kRefusedInfo)
    if (strcasecmp(refused.name, argument.c_str()) == 0) {
      zinprintf(out, "%s: refused, %s: write %s\n", refused.name, refused.why, refused.instead);
      return;
    }
  int p = 0, u = 0;
  if (zinuom_locate(argument.c_str(), &p, &u) && u != 0)
    return describe_unit(out, upper(argument), p, u);
  zinprintf(zinHisDev, "!! units: no property type or unit %s\n", argument.c_str());
}

}  // namespace zinsh
