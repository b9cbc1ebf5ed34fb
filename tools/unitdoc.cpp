// The unit reference, docs/units.md, written from the unit table itself so that the two can
// never disagree: the build runs this program, and a test fails when the copy in the tree
// differs from what the table gives. It also writes the shell's table of aliases and notes,
// which the shell cannot ask the service for through its exported calls.
//
//   unitdoc --write FILE    the reference
//   unitdoc --check FILE    exit status 1, with the first differing line, when FILE is not it
//   unitdoc --shell FILE    the shell's table (C++ source)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <zinvalue/services/zinuom.h>
#include "zinuom_table.h"

namespace {

using zv::kPtypeRows;
using zv::UnitRow;

std::string format(const char* fmt, double x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, fmt, x);
  return buffer;
}

// M L T Θ N I as the SI compound the number service names products by: KG-M/S2.
std::string dimension(const int8_t* dim) {
  static const char* const kBase[zv::kDimCount] = {"KG", "M", "S", "K", "MOL", "A"};
  std::string out;
  for (int sign : {1, -1}) {
    std::string part;
    for (int i = 0; i < zv::kDimCount; ++i) {
      const int e = sign * dim[i];
      if (e <= 0) continue;
      if (!part.empty()) part += "-";
      part += kBase[i];
      if (e > 1) part += std::to_string(e);
    }
    if (sign > 0) out = part.empty() ? "1" : part;
    else if (!part.empty()) out += "/" + part;
  }
  return out == "1" ? "none (a pure number)" : out;
}

std::string exponents(const int8_t* dim) {
  std::string out;
  for (int i = 0; i < zv::kDimCount; ++i) {
    if (i > 0) out += ' ';
    out += std::to_string(dim[i]);
  }
  return out;
}

// The names that locate to this unit without being its own.
std::vector<std::string> aliases_of(int ptype, int uom) {
  std::vector<std::string> out;
  auto take = [&](const zv::UnitAlias* aliases, int count) {
    for (int i = 0; i < count; ++i) {
      int p = 0, u = 0;
      if (zinuom_locate(aliases[i].alias, &p, &u) && p == ptype && u == uom)
        out.push_back(aliases[i].alias);
    }
  };
  take(zv::kTextAliases, zv::kTextAliasCount);
  take(zv::kWordAliases, zv::kWordAliasCount);
  return out;
}

const char* note_of(int ptype, const char* name) {
  for (int i = 0; i < zv::kUnitNoteCount; ++i)
    if (zv::kUnitNotes[i].ptype == ptype && std::strcmp(zv::kUnitNotes[i].name, name) == 0)
      return zv::kUnitNotes[i].note;
  return "";
}

// A reading's zero where it is not zero in SI.
std::string zero_of(const UnitRow& row, const char* si_name) {
  if (row.gauge) return "gauge: adds the ambient pressure (P_AMB, 101325 Pa unless set)";
  if (row.origin_si != 0)
    return format("%g ", row.origin) + row.name + " = " + format("%g ", row.origin_si) + si_name;
  return "";
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ", ";
    out += w;
  }
  return out;
}

std::string cell(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += "\\";
    out += c;
  }
  return out;
}

std::string reference() {
  std::ostringstream md;
  md << "# Units of measure\n\n"
        "Generated from the unit table (`services/zinuom_table.cpp`) by `tools/unitdoc.cpp`; "
        "the build writes it again and a test fails when this copy differs. Do not edit by "
        "hand: change the table and run `cmake --build build/dev --target units_doc_update`.\n\n"
        "A number holds its magnitude in SI. A magnitude x in a unit is x times the unit's "
        "factor in SI, except for the units with another zero (C and F count from the ice "
        "point) and the gauge units, which add the ambient pressure in force at the moment the "
        "number is read or shown. Ptype codes and unit numbers are stored by scripts and "
        "hosts: new ptypes take codes from 46 up, new units go at the end of their ptype, "
        "nothing is renumbered. Names are read in any case; `*` and `.` read as `-`, `^` is "
        "dropped (`kg/m^3` is KG/M3). Where a name belongs to several ptypes it is found in the "
        "one of the lowest code (PSI is a PRESSURE; a PRESSURE_DIFFERENCE takes it by name).\n\n";

  md << "## Property types\n\n"
        "| code | ptype | dimension (SI) | M L T Θ N I | SI unit | units |\n"
        "|---|---|---|---|---|---|\n";
  for (int p = 0; p < zv::kPtypeCount; ++p) {
    const char* si = zinuom_uom_name(p, 1);
    md << "| " << p << " | " << kPtypeRows[p].name << " | " << dimension(kPtypeRows[p].dim)
       << " | " << exponents(kPtypeRows[p].dim) << " | " << (*si ? si : "(no name)") << " | "
       << ptab_num_units[p] << " |\n";
  }
  md << "\nPTYPE_SI (" << PTYPE_SI << ") marks a product, quotient or compound of a dimension "
        "that no ptype has; it is shown in a compound unit (below). PTYPE_SSI (" << PTYPE_SSI
     << ") marks an SI magnitude of unknown dimension. Products take the one ptype of their "
        "dimension: a temperature dimension gives TEMPERATURE_DIFFERENCE, a pressure one "
        "PRESSURE_DIFFERENCE, a pure number untyped.\n\n";

  md << "## Units\n\n"
        "Columns: the unit's number within its ptype, its name, one unit in the SI unit of the "
        "ptype, its zero where that is not SI's, the other names that read as it, and the "
        "definition taken where trades differ.\n";
  for (int p = 0; p < zv::kPtypeCount; ++p) {
    const char* si = zinuom_uom_name(p, 1);
    md << "\n### " << p << " " << kPtypeRows[p].name << "\n\n"
       << "| # | unit | 1 unit in " << (*si ? si : "SI") << " | zero | aliases | definition |\n"
       << "|---|---|---|---|---|---|\n";
    for (int u = 1; u <= ptab_num_units[p]; ++u) {
      const UnitRow& row = *zv::unit_row(p, u);
      md << "| " << u << " | " << (*row.name ? row.name : "(no name)") << " | "
         << format("%.15g", row.scale / row.per) << " | " << zero_of(row, si) << " | "
         << cell(joined(aliases_of(p, u))) << " | " << cell(note_of(p, row.name)) << " |\n";
    }
  }

  md << "\n## Words read inside compound names\n\n"
        "These stand for a unit's name wherever it appears in a name: KG/HR is KG/H.\n\n"
        "| word | reads as |\n|---|---|\n";
  for (int i = 0; i < zv::kWordAliasCount; ++i)
    md << "| " << zv::kWordAliases[i].alias << " | " << zv::kWordAliases[i].name << " |\n";

  md << "\n## Refused names\n\n"
        "Trades read these differently, so none is guessed: write one of the names that say "
        "which.\n\n| name | why | write instead |\n|---|---|---|\n";
  for (int i = 0; i < zv::kRefusedNameCount; ++i)
    md << "| " << zv::kRefusedNames[i].name << " | " << zv::kRefusedNames[i].why << " | "
       << zv::kRefusedNames[i].instead << " |\n";

  md << "\n## Compound names\n\n"
        "A name that no row or alias spells is read as a product and quotient of the units "
        "above, in the grammar of the table's own names:\n\n"
        "- `-`, `*` and `.` multiply; everything after the first `/` is in the denominator "
        "(BTU/H-FT2-F is BTU per hour, square foot and degree F);\n"
        "- one or two digits after a symbol are its power (M3, S2), unless the symbol with "
        "its digits is itself a unit (G0); a lone `1` is an empty numerator (1/M2);\n"
        "- units with another zero or a gauge (C, F, BARG, PSIG, ...) are refused inside a "
        "compound: the table's own names already read C as a difference (the C of KJ/KG-C is "
        "a kelvin-sized step), so write K or DELTAC (W/M2-K, KJ/KG-DELTAC); K, R, DELTAC and "
        "DELTAF inside a compound are temperature differences;\n"
        "- NONE, the integer unit and angles are refused inside a compound (a revolution "
        "counts as one cycle here, RPM = 1/60 Hz, which a radian read as the number 1 would "
        "contradict; RAD/S is a unit of its own);\n"
        "- powers stay within -15 and 15 for each of M L T Θ N I.\n\n"
        "Names refused inside a compound, because they are read as a different prefix there:\n\n"
        "| name | why | write instead |\n|---|---|---|\n";
  for (int i = 0; i < zv::kNotInCompoundsCount; ++i)
    md << "| " << zv::kNotInCompounds[i].name << " | " << zv::kNotInCompounds[i].why << " | "
       << zv::kNotInCompounds[i].instead << " |\n";
  md << "\nThe compound takes the ptype that products of its dimension take (a pure number "
        "such as KG/KG is untyped), else PTYPE_SI, and becomes a unit of the running process, "
        "numbered after that ptype's own units and named as written (upper-cased): it prints "
        "under that name and `#` converts to and from it. These numbers are not stored codes: "
        "they depend on the order in which names are first read, so a host stores the name. A "
        "process holds at most " << zv::kMaxProcessUnits << " compounds; past that a new one "
        "is refused with a message. A product of a dimension without a ptype is shown in the "
        "SI compound of its dimension: 1 {KG} / 1 {M2} prints 1 {KG/M2}.\n\n"
        "| example | ptype | 1 unit in SI |\n|---|---|---|\n";
  for (const char* example : {"LBMOL/MIN", "KG/M2-S", "BTU/H-FT2", "N-M/S", "KMOL/M3-S", "KG/M2",
                              "MMBTU/D", "KBTU/H", "J/G", "ACRE-FT", "DM3", "1/M2"}) {
    int p = 0, u = 0;
    zinuom_locate(example, &p, &u);
    md << "| " << example << " | " << zinuom_ptype_name(p) << " | "
       << format("%.15g", zinuom_pair2si(1, p, u)) << " |\n";
  }
  return md.str();
}

// The shell's table: every unit's aliases and note, and the refused names.
std::string shell_table() {
  std::ostringstream cpp;
  cpp << "// Generated from the unit table by tools/unitdoc.cpp: do not edit.\n"
         "struct UnitInfo {\n  int ptype;\n  const char* name;\n  const char* aliases;\n"
         "  const char* note;\n};\n"
         "constexpr UnitInfo kUnitInfo[] = {\n";
  for (int p = 0; p < zv::kPtypeCount; ++p)
    for (int u = 1; u <= ptab_num_units[p]; ++u) {
      const UnitRow& row = *zv::unit_row(p, u);
      cpp << "    {" << p << ", \"" << row.name << "\", \"" << joined(aliases_of(p, u)) << "\", \""
          << note_of(p, row.name) << "\"},\n";
    }
  cpp << "};\nstruct RefusedInfo {\n  const char* name;\n  const char* why;\n  const char* instead;\n};\n"
         "constexpr RefusedInfo kRefusedInfo[] = {\n";
  for (int i = 0; i < zv::kRefusedNameCount; ++i)
    cpp << "    {\"" << zv::kRefusedNames[i].name << "\", \"" << zv::kRefusedNames[i].why << "\", \""
        << zv::kRefusedNames[i].instead << "\"},\n";
  cpp << "};\n";
  return cpp.str();
}

bool write_file(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

int check(const char* path, const std::string& want) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  if (in && got.str() == want) return 0;
  std::istringstream a(got.str()), b(want);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, la));
    const bool more_b = static_cast<bool>(std::getline(b, lb));
    if (!more_a && !more_b) break;
    if (!more_a || !more_b || la != lb) {
      std::fprintf(stderr,
                   "%s differs from the unit table at line %d:\n  in the tree: %s\n  from the "
                   "table: %s\nrun: cmake --build <build dir> --target units_doc_update\n",
                   path, line, more_a ? la.c_str() : "(end of file)",
                   more_b ? lb.c_str() : "(end of file)");
      break;
    }
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: unitdoc --write FILE | --check FILE | --shell FILE\n");
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "--write") return write_file(argv[2], reference()) ? 0 : 1;
  if (mode == "--check") return check(argv[2], reference());
  if (mode == "--shell") return write_file(argv[2], shell_table()) ? 0 : 1;
  std::fprintf(stderr, "unitdoc: unknown mode %s\n", argv[1]);
  return 2;
}
