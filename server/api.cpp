#include "server/api.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include <truv/truv.hpp>

#include "core/shortest.hpp"
#include "server_assets.hpp"  // generated from server/web by server/embed.cmake

namespace truv::server {

namespace {

using Json = nlohmann::json;
// A request keeps its members in the order they were sent: a batch's input
// columns are those of its first row, as written.
using Request = nlohmann::ordered_json;

// Requests are small and flat; anything nested deeper is refused.
constexpr int kMaxDepth = 8;
// An object of a request has a few dozen members at most (a batch row:
// the deck quantities, the constants and the title); more are refused, as
// an ordered object finds its members by a linear search.
constexpr std::size_t kMaxMembers = 64;

// Builds the document of a request like nlohmann's own DOM parser, except
// that a number with a fraction or an exponent is kept as its text (in a
// binary value, which JSON text cannot otherwise produce), so that it is
// rounded to single precision once, from its decimal digits, as the deck
// reader rounds it.
class RequestParser final : public nlohmann::json_sax<Request> {
 public:
  Request root;
  std::string error;
  bool too_large = false;  // valid JSON, perhaps, but beyond a request's shape

  bool null() override { return add(Request(nullptr)); }
  bool boolean(bool v) override { return add(Request(v)); }
  bool number_integer(number_integer_t v) override { return add(Request(v)); }
  bool number_unsigned(number_unsigned_t v) override { return add(Request(v)); }
  bool number_float(number_float_t, const string_t& text) override {
    return add(Request::binary(Request::binary_t::container_type(text.begin(), text.end())));
  }
  bool string(string_t& v) override { return add(Request(std::move(v))); }
  bool binary(binary_t& v) override { return add(Request::binary(v)); }
  bool start_object(std::size_t) override { return open(Request::object()); }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Request::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& e) override {
    // nlohmann's message names the byte and what was expected.
    error = e.what();
    const std::size_t cut = error.find("] ");
    if (cut != std::string::npos) error = error.substr(cut + 2);
    error += " (byte " + std::to_string(position) + ")";
    return false;
  }

 private:
  bool add(Request v) {
    if (stack_.empty()) {
      root = std::move(v);
      return true;
    }
    Request& top = *stack_.back();
    if (top.is_object()) {
      if (top.size() >= kMaxMembers && !top.contains(key_)) {
        error = "an object of the request has more than " + std::to_string(kMaxMembers) + " members";
        too_large = true;
        return false;
      }
      top[key_] = std::move(v);
    } else {
      top.push_back(std::move(v));
    }
    return true;
  }
  Request* last_added() {
    if (stack_.empty()) return &root;
    Request& top = *stack_.back();
    return top.is_object() ? &top[key_] : &top.back();
  }
  bool open(Request v) {
    if (static_cast<int>(stack_.size()) >= kMaxDepth) {
      error = "the request is nested deeper than " + std::to_string(kMaxDepth) + " levels";
      too_large = true;
      return false;
    }
    if (!add(std::move(v))) return false;
    stack_.push_back(last_added());
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  std::vector<Request*> stack_;
  std::string key_;
};

// Text for any byte string in a JSON answer: invalid UTF-8 becomes U+FFFD.
std::string json_string(std::string_view text) {
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dump(const Json& doc) {
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Bytes as base64 (RFC 4648, padded): a PDF inside a JSON document.
std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return out;
}

// The deck source the calculation book of the page names on its cover.
constexpr std::string_view kPageSource = "explorer";

// A float in the shortest form that reads back as the same value, or null.
std::string number(float v) { return shortest(v, kJsonNonFinite); }

// The request's field each part of a sweep comes from.
std::string field_of(SweepField field) {
  switch (field) {
    case SweepField::kAxes: return "\"sweeps\": ";
    case SweepField::kColumns: return "\"columns\": ";
    case SweepField::kInputs: return "\"rows\": ";
    case SweepField::kPart:
    case SweepField::kMaxRuns:
    case SweepField::kNone: break;
  }
  return "";
}

// A request that cannot be answered, with its status.
struct Refusal {
  int status;
  std::string message;
  Json details = Json::object();
};

Answer refuse(const Refusal& r) {
  // The message first, then its details.
  nlohmann::ordered_json doc;
  doc["error"] = r.message;
  for (const auto& [key, value] : r.details.items()) doc[key] = value;
  return Answer{r.status, "application/json",
                doc.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n", {}};
}

template <typename T>
using Checked = std::variant<T, Refusal>;

Refusal bad(std::string message) { return Refusal{400, std::move(message)}; }

// A number of the request, as a JSON number or as a string in the deck's
// syntax ("1.5D2").
Checked<float> read_number_field(const Request& v, const std::string& where) {
  std::string text;
  if (v.is_binary()) {
    text.assign(v.get_binary().begin(), v.get_binary().end());
  } else if (v.is_number_integer()) {
    text = v.is_number_unsigned() ? std::to_string(v.get<std::uint64_t>())
                                  : std::to_string(v.get<std::int64_t>());
  } else if (v.is_string()) {
    text = v.get<std::string>();
  } else {
    return bad(where + " must be a number");
  }
  const auto value = read_number(text);
  if (const float* v = std::get_if<float>(&value)) return *v;
  return bad(where + ": " + std::get<std::string>(value));
}

// The first member of `request` that is not one of `known`, refused.
std::optional<Refusal> unknown_member(const Request& request,
                                      std::initializer_list<std::string_view> known) {
  for (auto it = request.begin(); it != request.end(); ++it) {
    bool found = false;
    for (const std::string_view k : known) found = found || it.key() == k;
    if (!found) return bad("unknown member \"" + it.key() + "\"");
  }
  return std::nullopt;
}

Checked<Request> parse_request(std::string_view body) {
  RequestParser parser;
  if (!Request::sax_parse(body.begin(), body.end(), &parser)) {
    return bad(parser.too_large ? parser.error : "the request is not valid JSON: " + parser.error);
  }
  if (!parser.root.is_object()) return bad("the request must be a JSON object");
  return std::move(parser.root);
}

struct Input {
  Deck deck;
  Constants constants;
  // The reader's note on values left over after the seventeenth, named
  // "deck:LINE:COLUMN: ..." as its errors are; empty when there are none.
  std::string leftover;
};

// The deck of a request: {"deck": text} by the deck's rules, or
// {"title": text, "values": {"B": 5, ...}} with every value not given 0 as
// an empty value of a deck; and the constants, {"PHAI": 35, ...}.
Checked<Input> read_input(const Request& request) {
  Input input;
  const auto deck = request.find("deck");
  const auto title = request.find("title");
  const auto values = request.find("values");
  if (deck != request.end()) {
    if (title != request.end() || values != request.end()) {
      return bad("give either \"deck\" or \"title\" and \"values\", not both");
    }
    if (!deck->is_string()) return bad("\"deck\" must be a string, the text of a deck");
    const DeckResult read = read_deck(deck->get<std::string>(), &input.leftover);
    if (!input.leftover.empty()) input.leftover = "deck:" + input.leftover;
    if (const auto* e = std::get_if<DeckError>(&read)) {
      Refusal r = bad(describe(*e, "deck"));
      r.details = Json{{"message", e->message}, {"line", e->line},   {"column", e->column},
                       {"text", e->text},       {"value", e->value_index}, {"quantity", e->quantity}};
      return r;
    }
    input.deck = std::get<Deck>(read);
  } else if (values != request.end()) {
    if (!values->is_object()) return bad("\"values\" must be an object of deck quantities");
    if (title != request.end()) {
      if (!title->is_string()) return bad("\"title\" must be a string");
      set_title(input.deck, title->get<std::string>());
    } else {
      set_title(input.deck, "");
    }
    for (auto it = values->begin(); it != values->end(); ++it) {
      const int index = find_deck_quantity(it.key());
      if (index < 0) return bad("\"values\": unknown deck quantity \"" + it.key() + "\"");
      auto v = read_number_field(it.value(), "values." + it.key());
      if (auto* r = std::get_if<Refusal>(&v)) return *r;
      deck_value(input.deck, index) = std::get<float>(v);
    }
  } else {
    return bad("the request needs \"deck\" (a deck's text) or \"values\"");
  }

  const auto constants = request.find("constants");
  if (constants != request.end()) {
    if (!constants->is_object()) return bad("\"constants\" must be an object");
    for (auto it = constants->begin(); it != constants->end(); ++it) {
      const ConstantInfo* c = find_constant(it.key());
      if (c == nullptr) return bad("\"constants\": unknown constant \"" + it.key() + "\"");
      auto v = read_number_field(it.value(), "constants." + it.key());
      if (auto* r = std::get_if<Refusal>(&v)) return *r;
      input.constants.*(c->member) = std::get<float>(v);
    }
  }
  return input;
}

// A run the server does not make: its time would be unbounded.
std::optional<Refusal> too_slow(double levels, const Limits& limits, const std::string& which) {
  if (levels <= limits.max_wheel_load_levels) return std::nullopt;
  char count[32];
  std::snprintf(count, sizeof count, "%.3g", levels);
  return Refusal{422,
                 which + "would sum about " + count +
                     " wheel-load levels on the wing walls (a deep cover with NNW below 1); the "
                     "server calculates at most " +
                     std::to_string(static_cast<long>(limits.max_wheel_load_levels)) +
                     " per run, the command line any number",
                 Json{{"levels", levels}, {"max_levels", limits.max_wheel_load_levels}}};
}

// A member that must be a list of strings (absent: empty).
Checked<std::vector<std::string>> read_strings(const Request& request, const char* name) {
  std::vector<std::string> out;
  const auto it = request.find(name);
  if (it == request.end()) return out;
  if (!it->is_array()) return bad(std::string("\"") + name + "\" must be a list of strings");
  for (const Request& v : *it) {
    if (!v.is_string()) return bad(std::string("\"") + name + "\" must be a list of strings");
    out.push_back(v.get<std::string>());
  }
  return out;
}

// POST /api/calculate: the program's JSON document, with the report, the
// drawing and the calculation book (base64) spliced in as the last members
// when asked for.
Answer calculate_answer(const Request& request, const Work& work) {
  if (auto r = unknown_member(request, {"deck", "title", "values", "constants", "include"})) {
    return refuse(*r);
  }
  auto input = read_input(request);
  if (auto* r = std::get_if<Refusal>(&input)) return refuse(*r);
  auto include = read_strings(request, "include");
  if (auto* r = std::get_if<Refusal>(&include)) return refuse(*r);
  bool want_report = false, want_svg = false, want_pdf = false;
  for (const std::string& name : std::get<std::vector<std::string>>(include)) {
    if (name == "report") {
      want_report = true;
    } else if (name == "svg") {
      want_svg = true;
    } else if (name == "pdf") {
      want_pdf = true;
    } else {
      return refuse(bad("\"include\": unknown part \"" + name + "\" (known: report, svg, pdf)"));
    }
  }
  const Input& in = std::get<Input>(input);
  // The book takes milliseconds to lay out: never on the quick path.
  if (work.quick_levels >= 0 &&
      (want_pdf || wheel_load_levels(in.deck, in.constants) > work.quick_levels)) {
    return Answer{0, {}, {}, {}};
  }
  // A deck the calculation refuses (its wheel-load levels would not end)
  // is answered as the program answers it: status "refused".
  const Result result = calculate(in.deck, in.constants, in.leftover);
  std::string doc = json(result);
  if (want_report || want_svg || want_pdf) {
    // The document ends in "\n}\n": the members go before that line.
    std::string extra;
    if (want_report) extra += ",\n  \"report\": " + json_string(report(result));
    if (want_svg) extra += ",\n  \"svg\": " + json_string(svg(result));
    if (want_pdf) extra += ",\n  \"pdf\": \"" + base64(pdf(result, kPageSource)) + "\"";
    const std::size_t end = doc.rfind("\n}");
    doc.insert(end == std::string::npos ? doc.size() : end, extra);
  }
  return Answer{200, "application/json", std::move(doc), {}};
}

// POST /api/deck: the deck as read, and as a file in the program's format.
Answer deck_answer(const Request& request) {
  if (auto r = unknown_member(request, {"deck", "title", "values", "constants"})) return refuse(*r);
  auto input = read_input(request);
  if (auto* r = std::get_if<Refusal>(&input)) return refuse(*r);
  const Deck& deck = std::get<Input>(input).deck;
  const std::string& leftover = std::get<Input>(input).leftover;
  std::string doc = "{\"title\": " + json_string(title_text(deck)) + ", \"values\": {";
  for (int i = 0; i < kDeckValues; ++i) {
    doc += std::string(i == 0 ? "" : ", ") + "\"" + kDeckNames[static_cast<std::size_t>(i)] +
           "\": " + number(deck_value(deck, i));
  }
  doc += "}, \"text\": " + json_string(deck_text(deck)) + ", \"warnings\": [" +
         (leftover.empty() ? "" : json_string(leftover)) + "]}\n";
  return Answer{200, "application/json", std::move(doc), {}};
}

// The CSV table of a sweep or a batch of `runs` rows: every row within the
// time bound of a run, and all of them within the bound on the request's
// work, before any runs; then the table as it comes, in parts.  `row`
// gives row i's deck and constants (called once per row, in order) and
// how a message names it; `run` runs the table into the text sink it is
// given.
Answer table_answer(const std::string& what, std::int64_t runs,
                    const std::function<std::string(std::int64_t, Deck&, Constants&)>& row,
                    const Limits& limits, const Work& work,
                    const std::function<SweepOutcome(const std::function<bool(std::string_view)>&)>& run) {
  double total_levels = 0;
  for (std::int64_t i = 0; i < runs; ++i) {
    Deck deck;
    Constants constants;
    const std::string which = row(i, deck, constants);
    // The levels cost a geometry and the side pressures: formed once a row.
    const double levels = wheel_load_levels(deck, constants);
    if (auto r = too_slow(levels, limits, which)) return refuse(*r);
    total_levels += levels;
  }

  if (total_levels > limits.max_sweep_levels) {
    char count[32];
    std::snprintf(count, sizeof count, "%.3g", total_levels);
    return refuse(Refusal{
        422,
        "the " + what + "'s " + std::to_string(runs) + " runs would sum about " + count +
            " wheel-load levels on the wing walls; the server calculates at most " +
            std::to_string(static_cast<long>(limits.max_sweep_levels)) + " per request",
        Json{{"runs", runs}, {"levels", total_levels}, {"max_levels", limits.max_sweep_levels}}});
  }

  // A long table is handed on in parts of about this size as its rows come.
  constexpr std::size_t kPart = 64 << 10;
  std::string csv;
  std::int64_t fields = -1;
  bool streamed = false, stopped = false;
  const SweepOutcome outcome = run([&](std::string_view text) {
    if (fields < 0) {
      // The header: refuse a table too large to hold before any row runs.
      fields = 1;
      for (const char ch : text) fields += ch == ',' ? 1 : 0;
      if (fields > limits.max_sweep_cells / std::max<std::int64_t>(runs, 1)) return false;
    }
    csv.append(text);
    if (work.stream && csv.size() >= kPart) {
      if (!work.stream(csv)) {
        stopped = true;
        return false;
      }
      streamed = true;
      csv.clear();
    }
    return true;
  });
  const std::string cancelled = "the " + what + " was cancelled";
  if (stopped) return refuse(Refusal{503, cancelled});
  switch (outcome.kind) {
    case SweepOutcome::Kind::kDone: {
      Answer done{200, "text/csv; charset=utf-8", std::move(csv), {}};
      done.streamed = streamed;
      return done;
    }
    case SweepOutcome::Kind::kBadRequest:
      return refuse(bad(field_of(outcome.field) + outcome.message));
    case SweepOutcome::Kind::kSinkFailed:
      return refuse(Refusal{422,
                            "the table would have " + std::to_string(runs) + " rows of " +
                                std::to_string(fields) + " fields; the server writes at most " +
                                std::to_string(limits.max_sweep_cells) +
                                " fields per request (choose fewer columns)",
                            Json{{"runs", runs}, {"max_fields", limits.max_sweep_cells}}});
    case SweepOutcome::Kind::kCancelled:
      return refuse(Refusal{503, cancelled});
    case SweepOutcome::Kind::kNoResources:
      break;
  }
  return refuse(Refusal{503, "the " + what + " could not run: " + outcome.message});
}

// POST /api/sweep: the CSV table of `truv --sweep` for the same deck.
Answer sweep_answer(const Request& request, const Limits& limits, const Work& work) {
  if (auto r = unknown_member(request,
                              {"deck", "title", "values", "constants", "sweeps", "columns"})) {
    return refuse(*r);
  }
  auto input = read_input(request);
  if (auto* r = std::get_if<Refusal>(&input)) return refuse(*r);
  auto sweeps = read_strings(request, "sweeps");
  if (auto* r = std::get_if<Refusal>(&sweeps)) return refuse(*r);
  auto columns = read_strings(request, "columns");
  if (auto* r = std::get_if<Refusal>(&columns)) return refuse(*r);
  if (std::get<std::vector<std::string>>(sweeps).empty()) {
    return refuse(bad("\"sweeps\" needs at least one NAME=FROM:TO:STEP"));
  }

  SweepRequest sweep;
  sweep.deck = std::get<Input>(input).deck;
  sweep.constants = std::get<Input>(input).constants;
  for (const std::string& text : std::get<std::vector<std::string>>(sweeps)) {
    auto axis = SweepAxis::parse(text);
    if (auto* message = std::get_if<std::string>(&axis)) return refuse(bad("\"sweeps\": " + *message));
    sweep.axes.push_back(std::move(std::get<SweepAxis>(axis)));
  }
  sweep.columns = std::get<std::vector<std::string>>(columns);
  sweep.jobs = 1;  // the calling thread: the server's own pool bounds the threads
  sweep.max_runs = SweepAxis::kHuge;
  const auto size = sweep_size(sweep);
  if (const auto* problem = std::get_if<SweepProblem>(&size)) {
    return refuse(bad(field_of(problem->field) + problem->message));
  }
  const std::int64_t runs = std::get<std::int64_t>(size);
  if (runs > limits.max_sweep_runs) {
    return refuse(Refusal{422,
                          "the sweep has " + std::to_string(runs) + " runs; the server runs at most " +
                              std::to_string(limits.max_sweep_runs) + " per request",
                          Json{{"runs", runs}, {"max_runs", limits.max_sweep_runs}}});
  }
  sweep.max_runs = limits.max_sweep_runs;
  sweep.cancel = work.cancel;
  std::vector<std::int64_t> index(sweep.axes.size(), 0);
  const auto row = [&](std::int64_t, Deck& deck, Constants& constants) {
    deck = sweep.deck;
    constants = sweep.constants;
    std::string which = "the run with";
    for (std::size_t a = 0; a < sweep.axes.size(); ++a) {
      const float v = sweep.axes[a].value(index[a]);
      sweep.axes[a].apply(v, deck, constants);
      which += " " + sweep.axes[a].name() + "=" + number(v);
    }
    // The next combination, the last axis fastest.
    for (std::size_t a = sweep.axes.size(); a-- > 0;) {
      if (++index[a] < sweep.axes[a].count()) break;
      index[a] = 0;
    }
    return which + " ";
  };
  return table_answer("sweep", runs, row, limits, work, [&](const auto& out) {
    return run_sweep(sweep, out);
  });
}

// POST /api/batch: the CSV table of `truv --batch` for the same rows, each
// row naming the deck quantities and constants (and the title) it sets on
// the request's deck.
Answer batch_answer(const Request& request, const Limits& limits, const Work& work) {
  if (auto r = unknown_member(request,
                              {"deck", "title", "values", "constants", "rows", "columns"})) {
    return refuse(*r);
  }
  auto input = read_input(request);
  if (auto* r = std::get_if<Refusal>(&input)) return refuse(*r);
  auto columns = read_strings(request, "columns");
  if (auto* r = std::get_if<Refusal>(&columns)) return refuse(*r);
  const auto rows = request.find("rows");
  if (rows == request.end() || !rows->is_array() || rows->empty()) {
    return refuse(bad("\"rows\" needs a list of at least one object of deck quantities and constants"));
  }
  const std::int64_t runs = static_cast<std::int64_t>(rows->size());
  if (runs > limits.max_sweep_runs) {
    return refuse(Refusal{422,
                          "the batch has " + std::to_string(runs) + " rows; the server runs at most " +
                              std::to_string(limits.max_sweep_runs) + " per request",
                          Json{{"runs", runs}, {"max_runs", limits.max_sweep_runs}}});
  }

  BatchRequest batch;
  batch.columns = std::get<std::vector<std::string>>(columns);
  batch.jobs = 1;  // the calling thread: the server's own pool bounds the threads
  batch.cancel = work.cancel;
  // The first row names the table's input columns (in the order the
  // request's objects keep their members, by name); every row names them all.
  const Request& first = rows->front();
  if (first.is_object()) {
    for (auto it = first.begin(); it != first.end(); ++it) {
      if (it.key() == "title") {
        batch.titles = true;
      } else {
        batch.inputs.push_back(it.key());
      }
    }
  }
  const Input& base = std::get<Input>(input);
  batch.decks.reserve(rows->size());
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const Request& r = (*rows)[i];
    const std::string where = "rows[" + std::to_string(i) + "]";
    if (!r.is_object()) return refuse(bad(where + " must be an object of deck quantities and constants"));
    BatchDeck& row = batch.decks.emplace_back(BatchDeck{base.deck, base.constants});
    for (auto it = r.begin(); it != r.end(); ++it) {
      const std::string field = where + "." + it.key();
      if (it.key() == "title") {
        if (!it.value().is_string()) return refuse(bad(field + " must be a string"));
        set_title(row.deck, it.value().get<std::string>());
        continue;
      }
      const int deck_index = find_deck_quantity(it.key());
      const ConstantInfo* constant = deck_index < 0 ? find_constant(it.key()) : nullptr;
      if (deck_index < 0 && constant == nullptr) {
        return refuse(bad(where + ": \"" + it.key() + "\" is neither a deck quantity nor a constant"));
      }
      auto v = read_number_field(it.value(), field);
      if (auto* problem = std::get_if<Refusal>(&v)) return refuse(*problem);
      if (deck_index >= 0) {
        deck_value(row.deck, deck_index) = std::get<float>(v);
      } else {
        row.constants.*(constant->member) = std::get<float>(v);
      }
    }
    // The same columns on every row, as a table has them.
    if (r.size() != first.size()) {
      for (auto it = first.begin(); it != first.end(); ++it) {
        if (!r.contains(it.key())) return refuse(bad(where + ": no \"" + it.key() + "\" (rows[0] names it)"));
      }
    }
    for (auto it = r.begin(); it != r.end(); ++it) {
      if (!first.contains(it.key())) {
        return refuse(bad(where + "." + it.key() + ": not a column of the table (rows[0] does not name it)"));
      }
    }
  }
  const auto row = [&](std::int64_t i, Deck& deck, Constants& constants) {
    deck = batch.decks[static_cast<std::size_t>(i)].deck;
    constants = batch.decks[static_cast<std::size_t>(i)].constants;
    return "rows[" + std::to_string(i) + "] ";
  };
  return table_answer("batch", runs, row, limits, work, [&](const auto& out) {
    CsvWriter writer(out);
    return run_batch(batch, writer);
  });
}

// GET /api/quantities: what the page offers in its forms.
Answer quantities_answer() {
  static const std::string body = [] {
    Json doc;
    doc["version"] = std::string(version());
    doc["deck"] = Json::array();
    for (const char* name : kDeckNames) doc["deck"].push_back(name);
    doc["constants"] = Json::array();
    const Constants defaults;
    for (const ConstantInfo& c : kConstants) {
      doc["constants"].push_back(Json{{"name", c.name},
                                      {"meaning", c.meaning},
                                      {"unit", c.unit},
                                      {"value", Json::parse(number(defaults.*(c.member)))}});
    }
    doc["outcomes"] = Json::array();
    for (const OutcomeInfo& o : kOutcomes) {
      doc["outcomes"].push_back(Json{{"word", o.word}, {"exit_status", o.exit_status}, {"reason", o.reason}});
    }
    doc["results"] = Json::array();
    for (const Quantity& q : quantities()) {
      doc["results"].push_back(Json{{"key", q.key()},
                                    {"name", q.name},
                                    {"row", q.row},
                                    {"unit", q.unit},
                                    {"group", q.group},
                                    {"meaning", q.meaning},
                                    {"decimals", q.decimals}});
    }
    return dump(doc);
  }();
  return Answer{200, "application/json", body, {}};
}

std::string_view type_of(std::string_view name) {
  const auto ends = [&](std::string_view s) {
    return name.size() >= s.size() && name.substr(name.size() - s.size()) == s;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  return "text/plain; charset=utf-8";
}

}  // namespace

Answer error_answer(int status, std::string_view message) {
  return refuse(Refusal{status, std::string(message)});
}

Answer answer(std::string_view method, std::string_view target, std::string_view body,
              const Limits& limits, const Work& work) {
  std::string_view path = target.substr(0, target.find('?'));
  const bool get = method == "GET";
  const bool post = method == "POST";

  // The page and its files, from the program itself.
  std::string_view asset = path == "/" ? "index.html" : path.substr(path.empty() ? 0 : 1);
  for (const assets::Asset& a : assets::kAssets) {
    if (path.empty() || path[0] != '/' || a.name != asset) continue;
    if (!get) return Answer{405, "application/json", dump(Json{{"error", "use GET"}}), "GET"};
    return Answer{200, std::string(type_of(a.name)), std::string(a.bytes), {}};
  }
  if (path == "/api/quantities") {
    if (!get) return Answer{405, "application/json", dump(Json{{"error", "use GET"}}), "GET"};
    return quantities_answer();
  }
  const bool table = path == "/api/sweep" || path == "/api/batch";
  if (path == "/api/calculate" || table || path == "/api/deck") {
    if (!post) return Answer{405, "application/json", dump(Json{{"error", "use POST"}}), "POST"};
    if (body.size() > limits.max_body) {
      return error_answer(413, "the request body is over " + std::to_string(limits.max_body) +
                                   " bytes");
    }
    if (work.quick_levels >= 0 && table) return Answer{0, {}, {}, {}};
    auto request = parse_request(body);
    if (auto* r = std::get_if<Refusal>(&request)) return refuse(*r);
    const Request& doc = std::get<Request>(request);
    if (path == "/api/calculate") return calculate_answer(doc, work);
    if (path == "/api/deck") return deck_answer(doc);
    if (path == "/api/batch") return batch_answer(doc, limits, work);
    return sweep_answer(doc, limits, work);
  }
  return error_answer(404, "no such page: " + std::string(path.substr(0, 200)));
}

}  // namespace truv::server
