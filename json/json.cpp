#include "json/json.hpp"

#include "report/utf8.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "report/quantities.hpp"
#include "report/warning.hpp"

namespace truv {

namespace json_internal {

namespace {

}  // namespace

std::string quoted(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    const std::size_t n = utf8_length(bytes, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  out += '"';
  return out;
}

std::string number(float value) {
  if (!std::isfinite(value)) return "null";
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;  // 32 characters hold any float
  return std::string(buf, end);
}

}  // namespace json_internal

namespace {

using json_internal::number;
using json_internal::quoted;
using G = QuantityGroup;

// A design word the report does not print but the document carries, in the
// group it belongs to.
struct Extra {
  G group;
  std::string_view name;
  std::string_view unit;
  float (*value)(const Calculation&);
};

const Extra kExtras[] = {
    {G::kConstants, "HW1", "M", [](const Calculation& r) { return r.d.comb.HW1.f(); }},
    {G::kConstants, "HW2", "M", [](const Calculation& r) { return r.d.comb.HW2.f(); }},
    {G::kConstants, "PI", "-", [](const Calculation& r) { return r.d.comb.PI.f(); }},
    {G::kGeometry, "LBS1", "M", [](const Calculation& r) { return r.d.com3.LBS1.f(); }},
    {G::kGeometry, "LBS2", "M", [](const Calculation& r) { return r.d.com3.LBS2.f(); }},
    {G::kGeometry, "LBS3", "M", [](const Calculation& r) { return r.d.com3.LBS3.f(); }},
    {G::kGeometry, "LBS4", "M", [](const Calculation& r) { return r.d.com3.LBS4.f(); }},
    {G::kGeometry, "AP", "M2", [](const Calculation& r) { return r.d.com5.AP.f(); }},
    {G::kGeometry, "APT", "M2", [](const Calculation& r) { return r.d.com5.APT.f(); }},
    {G::kGeometry, "APR", "M2", [](const Calculation& r) { return r.d.com5.APR.f(); }},
    {G::kGeometry, "HAREF", "M", [](const Calculation& r) { return r.d.com4.HAREF.f(); }},
    // The side-wall forces the spring system was loaded with, before the
    // distribution stage replaced PA1 and PB1 by its section resultants.
    {G::kResultants, "PA1_SPRINGS", "kN", [](const Calculation& r) { return r.system.PA1.f(); }},
    {G::kResultants, "PB1_SPRINGS", "kN", [](const Calculation& r) { return r.system.PB1.f(); }},
    // The rotation the compatibility system solves for but keeps to itself.
    {G::kDisplacement, "SY", "-", [](const Calculation& r) { return r.system.X[3].f(); }},
};

// What the skew check leaves: the geometry stage has formed these words
// when it stops; every later word is still 0 and is left out.
bool formed_before_skew_check(std::string_view name) {
  for (std::string_view n : {"B0", "H0", "NX", "NY", "LA", "LB"}) {
    if (name == n) return true;
  }
  return false;
}

// "wing walls" -> "wing_walls", "bottom-slab reaction" -> "bottom_slab_reaction".
std::string group_key(G group) {
  std::string k(group_name(group));
  for (char& c : k) {
    if (c == ' ' || c == '-') c = '_';
  }
  return k;
}

// One named quantity: a single value, or a table column of nine rows.
struct Entry {
  std::string name;
  std::string unit;
  std::vector<float> values;
  bool column = false;
};

struct Group {
  G id;
  std::vector<Entry> entries;
};

std::vector<Group> collect(const Calculation& r) {
  const bool stopped = r.outcome != Outcome::kOk;
  std::vector<Group> groups;
  auto group = [&groups](G id) -> Group& {
    for (Group& g : groups) {
      if (g.id == id) return g;
    }
    return groups.emplace_back(Group{id, {}});
  };
  auto kept = [stopped](G id, std::string_view name) {
    if (!stopped) return true;
    if (id == G::kInput || id == G::kConstants) return true;
    return id == G::kGeometry && formed_before_skew_check(name);
  };

  for (const ReportQuantity& q : report_quantities()) {
    if (!kept(q.group, q.name)) continue;
    Group& g = group(q.group);
    if (q.row == 0) {
      g.entries.push_back({std::string(q.name), std::string(q.unit), {q.value(r)}, false});
      continue;
    }
    Entry* column = nullptr;
    for (Entry& e : g.entries) {
      if (e.name == q.name) column = &e;
    }
    if (column == nullptr) {
      column = &g.entries.emplace_back(Entry{std::string(q.name), std::string(q.unit), {}, true});
    }
    column->values.push_back(q.value(r));
  }
  for (const Extra& x : kExtras) {
    if (!kept(x.group, x.name)) continue;
    group(x.group).entries.push_back({std::string(x.name), std::string(x.unit), {x.value(r)}, false});
  }
  return groups;
}

// Builds the text; every number passes through `num`, which records the
// name of each one that is not finite.
class Writer {
 public:
  std::string num(float v, const std::string& name) {
    if (!std::isfinite(v)) warnings_.push_back(name);
    return number(v);
  }

  std::string list(const float* v, int n, const std::string& name) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) {
      if (i) s += ", ";
      s += num(v[i], name + "(" + std::to_string(i + 1) + ")");
    }
    return s + "]";
  }

  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  std::vector<std::string> warnings_;
};

std::string string_list(std::initializer_list<std::string_view> items) {
  std::string s = "[";
  for (std::string_view it : items) {
    if (s.size() > 1) s += ", ";
    s += quoted(it);
  }
  return s + "]";
}

std::string equilibrium_block(const SpringSystem& s, Writer& w) {
  const EquilibriumCheck c = equilibrium_check(s);
  const std::string p = "equilibrium.";
  auto floats = [](const std::array<Ext, 6>& v) {
    std::array<float, 6> f{};
    for (int i = 0; i < 6; ++i) f[i] = static_cast<float>(v[i]);
    return f;
  };
  std::string b = "{\n";
  b += "    \"unknowns\": " + string_list({"DX", "DY", "DZ", "SY", "SI", "SZ"}) + ",\n";
  b += "    \"units\": " + string_list({"kN", "kN", "kN", "kNM", "kNM", "kNM"}) + ",\n";
  b += "    \"matrix\": [\n";
  for (int i = 0; i < 6; ++i) {
    std::array<float, 6> row{};
    for (int j = 0; j < 6; ++j) row[j] = s.A[i + 6 * j].f();
    std::string rows = "      [";
    for (int j = 0; j < 6; ++j) {
      if (j) rows += ", ";
      rows += w.num(row[j], p + "matrix(" + std::to_string(i + 1) + "," + std::to_string(j + 1) + ")");
    }
    b += rows + (i < 5 ? "],\n" : "]\n");
  }
  b += "    ],\n";
  std::array<float, 6> f{}, x{};
  for (int i = 0; i < 6; ++i) {
    f[i] = s.F[i].f();
    x[i] = s.X[i].f();
  }
  b += "    \"loads\": " + w.list(f.data(), 6, p + "loads") + ",\n";
  b += "    \"solution\": " + w.list(x.data(), 6, p + "solution") + ",\n";
  b += "    \"residuals\": " + w.list(floats(c.residual).data(), 6, p + "residuals") + ",\n";
  b += "    \"load_scale\": " + w.num(static_cast<float>(c.load_scale), p + "load_scale") + ",\n";
  b += "    \"relative_to_loads\": " +
       w.list(floats(c.relative_to_loads).data(), 6, p + "relative_to_loads") + ",\n";
  b += "    \"relative_to_row\": " +
       w.list(floats(c.relative_to_row).data(), 6, p + "relative_to_row") + "\n";
  b += "  }";
  return b;
}

}  // namespace

std::string_view result_status(const Calculation& result) {
  if (result.outcome == Outcome::kSkewStop) return "skew-check-stop";
  if (result.outcome == Outcome::kRefused) return "refused";
  if (!non_finite_quantities(result).empty()) return "non-finite";
  return "ok";
}

std::string json_document(const Calculation& result) {
  const bool stopped = result.outcome != Outcome::kOk;
  Writer w;

  std::string body;
  for (const Group& g : collect(result)) {
    body += ",\n  " + quoted(group_key(g.id)) + ": {";
    for (std::size_t k = 0; k < g.entries.size(); ++k) {
      const Entry& e = g.entries[k];
      const std::string value = e.column
                                    ? w.list(e.values.data(), static_cast<int>(e.values.size()), e.name)
                                    : w.num(e.values.front(), e.name);
      body += (k ? ",\n    " : "\n    ") + quoted(e.name) + ": {\"value\": " + value +
              ", \"unit\": " + quoted(e.unit) + "}";
    }
    body += "\n  }";
  }
  if (!stopped) body += ",\n  \"equilibrium\": " + equilibrium_block(result.system, w);

  // The title without the blanks that pad it to its 80 characters.
  std::string_view title(result.title.data(), result.title.size());
  while (!title.empty() && title.back() == ' ') title.remove_suffix(1);

  std::string doc = "{\n";
  doc += "  \"format_version\": 1,\n";
  doc += "  \"title\": " + quoted(title) + ",\n";
  doc += "  \"status\": " + quoted(result_status(result)) + ",\n";
  if (stopped) {
    doc += "  \"stop\": {\"code\": \"2222\", \"reason\": "
           "\"the skew angle is too small for the culvert length: L/2 exceeds LB\"},\n";
  } else {
    const std::string text = non_finite_warning(result);
    if (!text.empty()) doc += "  \"warning_text\": " + quoted(text) + ",\n";
  }
  doc += "  \"warnings\": [";
  for (std::size_t i = 0; i < w.warnings().size(); ++i) {
    doc += (i ? ", " : "") + quoted(w.warnings()[i]);
  }
  doc += "]";
  doc += body;
  doc += "\n}\n";
  return doc;
}

}  // namespace truv
