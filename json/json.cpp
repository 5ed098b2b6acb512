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

// The fixed part of the document, laid out once: the groups in the order
// of their first quantity, each entry with its text before and after the
// value and where its values come from.
struct EntryLayout {
  std::string_view name;
  std::string before;  // "NAME": {"value":
  std::string after;   // , "unit": "UNIT"}
  bool column = false;
  bool kept_on_stop = false;
  std::vector<std::size_t> quantities;  // indices into report_quantities()
  const Extra* extra = nullptr;         // or the extra word
};

struct GroupLayout {
  G id;
  std::string head;  // ,\n  "group": {
  std::vector<EntryLayout> entries;
};

std::vector<GroupLayout> build_layout() {
  std::vector<GroupLayout> groups;
  auto group = [&groups](G id) -> GroupLayout& {
    for (GroupLayout& g : groups) {
      if (g.id == id) return g;
    }
    return groups.emplace_back(GroupLayout{id, ",\n  " + quoted(group_key(id)) + ": {", {}});
  };
  auto entry = [](G id, std::string_view name, std::string_view unit, bool column) {
    EntryLayout e;
    e.name = name;
    e.before = quoted(name) + ": {\"value\": ";
    e.after = ", \"unit\": " + quoted(unit) + "}";
    e.column = column;
    e.kept_on_stop = id == G::kInput || id == G::kConstants ||
                     (id == G::kGeometry && formed_before_skew_check(name));
    return e;
  };
  const std::vector<ReportQuantity>& all = report_quantities();
  for (std::size_t k = 0; k < all.size(); ++k) {
    const ReportQuantity& q = all[k];
    GroupLayout& g = group(q.group);
    EntryLayout* column = nullptr;
    if (q.row != 0) {
      for (EntryLayout& e : g.entries) {
        if (e.name == q.name) column = &e;
      }
    }
    if (column == nullptr) column = &g.entries.emplace_back(entry(q.group, q.name, q.unit, q.row != 0));
    column->quantities.push_back(k);
  }
  for (const Extra& x : kExtras) {
    EntryLayout e = entry(x.group, x.name, x.unit, false);
    e.extra = &x;
    group(x.group).entries.push_back(std::move(e));
  }
  return groups;
}

const std::vector<GroupLayout>& layout() {
  static const std::vector<GroupLayout> groups = build_layout();
  return groups;
}

// Builds the text; every number passes through `num`, which records the
// name of each one that is not finite.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void text(std::string_view s) { out_.append(s); }

  // v, or null: its name is then `name` with `index` in parentheses
  // ("A0PY(3)", "equilibrium.matrix(2,5)") when there is one.
  void num(float v, std::string_view name, std::string_view index = {}) {
    if (!std::isfinite(v)) {
      std::string w(name);
      if (!index.empty()) w.append("(").append(index).append(")");
      warnings_.push_back(std::move(w));
      out_.append("null");
      return;
    }
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;  // 32 characters hold any float
    out_.append(buf, end);
  }

  void list(const float* v, int n, std::string_view name) {
    out_ += '[';
    for (int i = 0; i < n; ++i) {
      if (i) out_.append(", ");
      char index[4];
      const auto [end, ec] = std::to_chars(index, index + sizeof index, i + 1);
      (void)ec;
      num(v[i], name, std::string_view(index, static_cast<std::size_t>(end - index)));
    }
    out_ += ']';
  }

  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  std::string& out_;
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

void equilibrium_block(const SpringSystem& s, Writer& w) {
  static const std::string kNames = "{\n    \"unknowns\": " +
                                    string_list({"DX", "DY", "DZ", "SY", "SI", "SZ"}) +
                                    ",\n    \"units\": " +
                                    string_list({"kN", "kN", "kN", "kNM", "kNM", "kNM"}) + ",\n";
  const EquilibriumCheck c = equilibrium_check(s);
  auto floats = [](const std::array<Ext, 6>& v) {
    std::array<float, 6> f{};
    for (int i = 0; i < 6; ++i) f[i] = static_cast<float>(v[i]);
    return f;
  };
  w.text(kNames);
  w.text("    \"matrix\": [\n");
  for (int i = 0; i < 6; ++i) {
    w.text("      [");
    for (int j = 0; j < 6; ++j) {
      if (j) w.text(", ");
      const char index[] = {static_cast<char>('1' + i), ',', static_cast<char>('1' + j)};
      w.num(s.A[i + 6 * j].f(), "equilibrium.matrix", std::string_view(index, 3));
    }
    w.text(i < 5 ? "],\n" : "]\n");
  }
  w.text("    ],\n");
  std::array<float, 6> f{}, x{};
  for (int i = 0; i < 6; ++i) {
    f[i] = s.F[i].f();
    x[i] = s.X[i].f();
  }
  w.text("    \"loads\": ");
  w.list(f.data(), 6, "equilibrium.loads");
  w.text(",\n    \"solution\": ");
  w.list(x.data(), 6, "equilibrium.solution");
  w.text(",\n    \"residuals\": ");
  w.list(floats(c.residual).data(), 6, "equilibrium.residuals");
  w.text(",\n    \"load_scale\": ");
  w.num(static_cast<float>(c.load_scale), "equilibrium.load_scale");
  w.text(",\n    \"relative_to_loads\": ");
  w.list(floats(c.relative_to_loads).data(), 6, "equilibrium.relative_to_loads");
  w.text(",\n    \"relative_to_row\": ");
  w.list(floats(c.relative_to_row).data(), 6, "equilibrium.relative_to_row");
  w.text("\n  }");
}

}  // namespace

std::string_view result_status(const Calculation& result) {
  if (result.outcome == Outcome::kSkewStop) return "skew-check-stop";
  if (result.outcome == Outcome::kRefused) return "refused";
  if (!all_finite(result)) return "non-finite";
  return "ok";
}

namespace {

// One line per member, so that a reader can see at a glance what changed.
std::string run_block(const RunInfo& run) {
  std::string b = "  \"run\": {\n    \"version\": " + quoted(run.version);
  if (!run.commit.empty()) b += ",\n    \"commit\": " + quoted(run.commit);
  if (!run.source.empty()) b += ",\n    \"source\": " + quoted(run.source);
  if (!run.date.empty()) b += ",\n    \"date\": " + quoted(run.date);
  b += ",\n    \"constants\": {";
  const char* comma = "";
  for (const RunInfo::Constant& c : run.constants) {
    b += comma;
    b += "\n      " + quoted(c.name) + ": {\"value\": " + number(c.value) +
         ", \"built_in\": " + number(c.built_in) + ", \"changed\": " +
         (c.changed() ? "true" : "false") + ", \"unit\": " + quoted(c.unit) + "}";
    comma = ",";
  }
  b += "\n    }\n  },\n";
  return b;
}

}  // namespace

std::string json_document(const Calculation& result, const RunInfo* run) {
  const bool stopped = result.outcome != Outcome::kOk;
  const std::vector<ReportQuantity>& all = report_quantities();

  // The groups and the equilibrium check first, since the warnings that
  // precede them name their values that are not finite.
  std::string body;
  body.reserve(12288);
  Writer w(body);
  for (const GroupLayout& g : layout()) {
    bool first = true;
    for (const EntryLayout& e : g.entries) {
      if (stopped && !e.kept_on_stop) continue;
      if (first) {
        w.text(g.head);
        w.text("\n    ");
      } else {
        w.text(",\n    ");
      }
      first = false;
      w.text(e.before);
      if (e.extra != nullptr) {
        w.num(e.extra->value(result), e.name);
      } else if (!e.column) {
        w.num(all[e.quantities.front()].value(result), e.name);
      } else {
        float v[9];
        const int n = static_cast<int>(e.quantities.size());
        for (int i = 0; i < n; ++i) v[i] = all[e.quantities[static_cast<std::size_t>(i)]].value(result);
        w.list(v, n, e.name);
      }
      w.text(e.after);
    }
    if (!first) w.text("\n  }");
  }
  if (!stopped) {
    w.text(",\n  \"equilibrium\": ");
    equilibrium_block(result.system, w);
  }

  // The title without the blanks that pad it to its 80 characters.
  std::string_view title(result.title.data(), result.title.size());
  while (!title.empty() && title.back() == ' ') title.remove_suffix(1);

  std::string doc;
  doc.reserve(body.size() + 1024);
  doc += "{\n";
  doc += "  \"format_version\": 1,\n";
  doc += "  \"title\": " + quoted(title) + ",\n";
  doc += "  \"status\": " + quoted(result_status(result)) + ",\n";
  if (run != nullptr) doc += run_block(*run);
  if (stopped) {
    doc += "  \"stop\": {\"code\": \"2222\", \"reason\": "
           "\"the skew angle is too small for the culvert length: L/2 exceeds LB\"},\n";
  } else {
    const std::string text = non_finite_warning(result);
    if (!text.empty()) doc += "  \"warning_text\": " + quoted(text) + ",\n";
  }
  // The names of the values that are not finite, then the reason of each
  // condition of the method the deck fails; those again with their ids.
  doc += "  \"warnings\": [";
  const char* comma = "";
  for (const std::string& name : w.warnings()) doc += comma + quoted(name), comma = ", ";
  for (const DomainWarning& d : result.warnings) doc += comma + quoted(d.reason), comma = ", ";
  doc += "],\n  \"domain_warnings\": [";
  comma = "";
  for (const DomainWarning& d : result.warnings) {
    doc += comma;
    doc += "{\"id\": " + quoted(d.id) + ", \"reason\": " + quoted(d.reason) +
           ", \"outside_domain\": " + (d.outside_domain ? "true" : "false") + "}";
    comma = ", ";
  }
  doc += "]";
  doc += body;
  doc += "\n}\n";
  return doc;
}

}  // namespace truv
