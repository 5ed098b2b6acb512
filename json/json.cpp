/*
 * Writes one finished calculation as JSON text by appending to strings, without building a
 * document tree. The fixed text around the values is laid out on first use and kept; each document
 * then walks that layout, fetches the values and sends them through one Writer, which appends to
 * the body and collects the names of numbers that are not finite. The header is put together after
 * the body because its warnings need those names, yet it comes first in the result. Pieces of the
 * body therefore carry their own leading commas.
 */
#include "json/json.hpp"

#include "report/utf8.hpp"

#include "core/shortest.hpp"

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

// The constants of the run block use this directly instead of Writer::num, so one that is not
// finite becomes null without being named in the warnings.
std::string number(float value) { return shortest(value, kJsonNonFinite); }

}  // namespace json_internal

namespace {

using json_internal::number;
using json_internal::quoted;
using G = QuantityGroup;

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
  // A view into the quantity table, whose names must live as long as the layout.
  std::string_view name;
  std::string before;  // "NAME": {"value":
  std::string after;   // , "unit": "UNIT"}
  // True for a pressure table: its rows share this one entry and are written as an array.
  bool column = false;
  // Decided by the quantity that opened the entry; for a table, the later rows follow the first.
  bool kept_on_stop = false;
  std::vector<std::size_t> quantities;  // indices into report_quantities()
};

struct GroupLayout {
  G id;
  std::string head;  // ,\n  "group": {
  std::vector<EntryLayout> entries;
};

// Passes once over the quantities. The first row of a table opens an entry and later rows of the
// same name only add their index, so nine A0PY rows become one entry with nine indices. A group
// that turns up again later is found by its id, which keeps its key from appearing twice.
std::vector<GroupLayout> build_layout() {
  std::vector<GroupLayout> groups;
  // The explicit reference return type matters: the caller must fill the stored group, not a copy.
  // The reference holds only until the next group is added, as the vector may then move its
  // elements.
  auto group = [&groups](G id) -> GroupLayout& {
    for (GroupLayout& g : groups) {
      if (g.id == id) return g;
    }
    return groups.emplace_back(GroupLayout{id, ",\n  " + quoted(group_key(id)) + ": {", {}});
  };
  auto entry = [](const ReportQuantity& q) {
    EntryLayout e;
    e.name = q.name;
    e.before = quoted(q.name) + ": {\"value\": ";
    e.after = ", \"unit\": " + quoted(q.unit) + "}";
    e.column = q.row != 0;
    e.kept_on_stop = kept_after_stop(q);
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
    if (column == nullptr) column = &g.entries.emplace_back(entry(q));
    // Writer::list numbers values by position, so a table's rows must come in the order 1, 2, 3
    // for a warning such as "A0PY(3)" to mean row 3.
    column->quantities.push_back(k);
  }
  return groups;
}

const std::vector<GroupLayout>& layout() {
  // A local static is initialised once even if several threads get here together, and it is only
  // read afterwards.
  static const std::vector<GroupLayout> groups = build_layout();
  return groups;
}

// Builds the text; every number passes through `num`, which records the
// name of each one that is not finite.
class Writer {
 public:
  // Keeps a reference, so the string must outlive the Writer.
  explicit Writer(std::string& out) : out_(out) {}

  void text(std::string_view s) { out_.append(s); }

  // v, or null: its name is then `name` with `index` in parentheses
  // ("A0PY(3)", "equilibrium.matrix(2,5)") when there is one.
  void num(float v, std::string_view name, std::string_view index = {}) {
    if (!std::isfinite(v)) {
      std::string w(name);
      if (!index.empty()) w.append("(").append(index).append(")");
      warnings_.push_back(std::move(w));
    }
    char buf[kShortestMax];
    out_.append(buf, put_shortest(buf, v, kJsonNonFinite));
  }

  void list(const float* v, int n, std::string_view name) {
    out_ += '[';
    for (int i = 0; i < n; ++i) {
      if (i) out_.append(", ");
      // std::to_chars writes no terminator, so the length comes from its end pointer. Four
      // characters hold positions up to 9999, which is why the error code can be ignored.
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
    // A size above 1 means an item already follows the opening bracket.
    if (s.size() > 1) s += ", ";
    s += quoted(it);
  }
  return s + "]";
}

void equilibrium_block(const SpringSystem& s, Writer& w) {
  static const std::string kNames = "{\n    \"unknowns\": " +
                                    string_list({"DX", "DY", "DZ", "SY", "SI", "SZ"}) +
                                    ",\n    \"units\": " +
                                    string_list({"kN", "kN", "kN", "kN m", "kN m", "kN m"}) + ",\n";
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
      // The matrix is stored column by column but written row by row: row 2, column 5 is i = 1, j
      // = 4, element 25, named "equilibrium.matrix(2,5)". One character per index suffices for
      // order 6.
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
  // The temporary array lives until the end of the full statement, so the pointer stays valid
  // throughout the call.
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

namespace {

// One line per member, so that a reader can see at a glance what changed.
std::string run_block(const RunInfo& run) {
  // The version is always written and comes first, so every optional member after it can open with
  // a comma.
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
  // Any stored outcome but kOk drops the entries not kept on a stop, and the equilibrium block
  // too. The reported status is worked out separately by result_outcome.
  const bool stopped = result.outcome != Outcome::kOk;
  const std::vector<ReportQuantity>& all = report_quantities();

  // The groups and the equilibrium check first, since the warnings that
  // precede them name their values that are not finite.
  std::string body;
  body.reserve(12288);
  Writer w(body);
  for (const GroupLayout& g : layout()) {
    // The group's head waits for the first entry that is kept, so a group with none leaves no
    // empty object behind.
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
      if (!e.column) {
        w.num(all[e.quantities.front()].value(result), e.name);
      } else {
        // Sized for table rows 1 to 9; a longer table would need a larger array.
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

  const Outcome outcome = result_outcome(result);

  std::string doc;
  doc.reserve(body.size() + 1024);
  doc += "{\n";
  doc += "  \"format_version\": " + std::to_string(kJsonFormatVersion) + ",\n";
  doc += "  \"title\": " + quoted(title_text(result.title)) + ",\n";
  doc += "  \"status\": " + quoted(outcome_word(outcome)) + ",\n";
  doc += "  \"exit_status\": " + std::to_string(exit_status_of(outcome)) + ",\n";
  const std::string reason = outcome_reason(result);
  if (!reason.empty()) doc += "  \"reason\": " + quoted(reason) + ",\n";
  if (outcome == Outcome::kSkewStop) {
    doc += "  \"stop\": {\"code\": \"2222\", \"reason\": " +
           quoted(outcome_info(Outcome::kSkewStop).reason) + "},\n";
  } else if (outcome == Outcome::kRefused) {
    doc += "  \"refusal\": {\"reason\": " + quoted(reason) + "},\n";
  } else {
    const std::string text = non_finite_warning(result);
    if (!text.empty()) doc += "  \"warning_text\": " + quoted(text) + ",\n";
  }
  if (run != nullptr) doc += run_block(*run);
  // The names of the values that are not finite, then the reason of each
  // condition of the method the deck fails; those again with their ids.
  doc += "  \"warnings\": [";
  const char* comma = "";
  // The separator carries over into the next loop, so the first reason gets a comma only if a name
  // came before it.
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
  // A non-empty body starts with the comma that separates it from the list just closed, and an
  // empty one still leaves a valid document.
  doc += body;
  doc += "\n}\n";
  return doc;
}

}  // namespace truv
