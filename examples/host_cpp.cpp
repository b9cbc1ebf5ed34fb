// A host written against the C++ layer: the heat duty of the feed heater of heater.zs, with
// the plant's streams answered by a Context, errors as exceptions and messages caught.
// Exits 1 when the library answers other than it should.
#include <cstdio>
#include <map>
#include <string>

#include <zinvalue/zinvalue.hpp>

namespace zv = zinvalue;

namespace {

int failures = 0;

void expect(const std::string& label, const std::string& got, const std::string& want) {
  std::printf("%s %s\n", label.c_str(), got.c_str());
  if (got != want) {
    std::fprintf(stderr, "host_cpp: %s gave '%s', expected '%s'\n", label.c_str(), got.c_str(), want.c_str());
    ++failures;
  }
}

}  // namespace

int main() {
  if (zinvalue_version_number() != ZINVALUE_VERSION_NUMBER) return 1;

  // The plant: number text as an engineer types it, each read once and checked.
  std::map<std::string, zv::Value, std::less<>> plant;
  for (auto [name, text] : {std::pair{"FEED.T", "25 {C}"}, {"FEED.F", "1200 {KG/H}"},
                            {"FEED.CP", "4.18 {KJ/KG-K}"}, {"E101.TOUT", "90 {C}"}}) {
    zv::Result<zv::Value> value = zv::parse(text);
    if (!value) {
      std::fprintf(stderr, "host_cpp: %s: %s\n", name, value.error().what());
      return 1;
    }
    plant.emplace(name, std::move(*value));
  }
  zv::Context context;
  context.resolve = [&plant](std::string_view name) {
    auto found = plant.find(name);
    return found == plant.end() ? zv::Value() : found->second;  // a copy: the library keeps it
  };

  // Operators resolve identifiers through the context when a C function is handed one.
  zv::Value rise, duty;
  value_subtract(zv::Value::identifier("E101.TOUT").record(), zv::Value::identifier("FEED.T").record(),
                 rise.record(), &context);
  duty = plant.at("FEED.F") * plant.at("FEED.CP") * rise;
  expect("rise:", rise.str(), "65 {DELTAC}");
  expect("duty:", duty.to("KW").str(), "90.5667 {KW}");
  std::printf("duty in BTU/H: %.0f\n", duty.in("BTU/H"));

  // A typing error in a unit: parse says why, where the library alone reads a plain 25.
  zv::Result<zv::Value> typo = zv::parse("25 {FURLONG}");
  expect("typo:", typo ? typo->str() : typo.error().what(),
         "unknown unit: '25 {FURLONG}': no unit is named 'FURLONG'");

  // Checked operations throw with the library's own line.
  try {
    zv::CheckedScope checked;
    zv::Value nonsense = duty + plant.at("FEED.T");
    expect("duty + T:", nonsense.str(), "(an exception)");
  } catch (const zv::Error& e) {
    expect("duty + T:", e.what(), "bad number: 90566.7 {W} + 25 {C}");
  }
  {
    zv::Messages messages;  // unchecked, the line lands here instead of on standard error
    duty.to("FURLONG");
    expect("caught:", messages.text(), "!! unknown UOM FURLONG unable to coerce 90566.7 {W} to {FURLONG}\n");
  }

  // A block of the host's own with local parameters, gone when it ends.
  {
    zv::LocalParams local;
    local.set("DUTY", duty.to("KW"));
    expect("local DUTY:", local.get("DUTY").str(), "90.5667 {KW}");
  }
  expect("after the block:", zv::Value(param_defined("DUTY", nullptr, nullptr)).str(), "0");
  return failures == 0 ? 0 : 1;
}
