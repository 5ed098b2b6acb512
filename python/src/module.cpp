// truv._truv: the library's public interface for Python.  Decks, results and
// sweeps; every figure is the stored single-precision value, handed to
// Python as the float (a double) that holds it exactly.
#include <Python.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <truv/truv.hpp>

namespace py = pybind11;

namespace {

// ---------------------------------------------------------------------------
// Numbers and text.

// A Python number as the deck reader would read it written out.  A float
// (a double) is written in its shortest form (repr) and that decimal is
// rounded once to single precision, so 0.1 gives the float the deck's 0.1
// gives.  A NumPy scalar of single or lower precision is already a float and
// is taken as it is; an integer is written in full.
float to_single(py::handle value, const std::string& what) {
  if (PyBool_Check(value.ptr()) || PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr())) {
    throw py::type_error(what + ": a number is needed, not " +
                         std::string(py::str(value.get_type().attr("__name__"))));
  }
  const py::module_ numpy = py::module_::import("numpy");
  if (py::isinstance(value, numpy.attr("floating")) &&
      value.attr("dtype").attr("itemsize").cast<int>() <= 4) {
    return static_cast<float>(value.cast<double>());
  }
  std::string text;
  if (PyLong_Check(value.ptr()) || py::isinstance(value, numpy.attr("integer"))) {
    text = py::str(py::int_(py::reinterpret_borrow<py::object>(value)));
  } else {
    double d = 0;
    try {
      d = py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
    } catch (const py::error_already_set&) {
      throw py::type_error(what + ": a number is needed, not " +
                           std::string(py::str(value.get_type().attr("__name__"))));
    }
    if (!std::isfinite(d)) throw py::value_error(what + ": " + std::string(py::repr(py::float_(d))) + " is not a finite number");
    text = py::repr(py::float_(d));
  }
  const auto read = truv::read_number(text);
  if (const auto* message = std::get_if<std::string>(&read)) throw py::value_error(what + ": " + *message);
  return std::get<float>(read);
}

// Bytes as a str that encodes back to the same bytes: UTF-8, and any other
// byte as a lone surrogate (Python's "surrogateescape").
py::str text_of(std::string_view bytes) {
  PyObject* s = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (s == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

std::string bytes_of(py::handle text) {
  if (PyBytes_Check(text.ptr())) return std::string(py::bytes(py::reinterpret_borrow<py::object>(text)));
  if (!PyUnicode_Check(text.ptr())) throw py::type_error("text or bytes are needed");
  PyObject* b = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
  if (b == nullptr) throw py::error_already_set();
  return std::string(py::reinterpret_steal<py::bytes>(b));
}

// The shortest form that reads back as the same float, as Python spells
// the values that are not finite numbers.
std::string shortest(float v) {
  return truv::number_text(v, std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf");
}

// ---------------------------------------------------------------------------
// Decks.

float& field(truv::Deck& deck, int i) { return truv::deck_value(deck, i); }

int deck_index(std::string_view name) { return truv::find_deck_quantity(name); }

std::string deck_names() {
  std::string names;
  for (const char* n : truv::kDeckNames) names += (names.empty() ? "" : ", ") + std::string(n);
  return names;
}

// Applies keyword changes (deck quantities and "title") to a deck.
void apply_changes(truv::Deck& deck, const py::kwargs& changes) {
  for (const auto& [key, value] : changes) {
    const std::string name = py::str(key);
    if (name == "title") {
      truv::set_title(deck, bytes_of(value));
      continue;
    }
    const int i = deck_index(name);
    if (i < 0) throw py::type_error("unknown deck quantity '" + name + "' (known: title, " + deck_names() + ")");
    field(deck, i) = to_single(value, name);
  }
}

// The deck's DeckError, raised as truv.DeckError with its parts.
[[noreturn]] void raise_deck_error(const truv::DeckError& e, const std::string& source) {
  static const char* const kinds[] = {"no-title",    "bad-title",    "missing-record-2", "too-few-values",
                                      "bad-value",   "out-of-range", "read-error",       "cannot-open"};
  const py::object cls = py::module_::import("truv._errors").attr("DeckError");
  py::object none = py::none();
  const py::object error = cls(
      text_of(truv::describe(e, source)), py::arg("kind") = kinds[static_cast<int>(e.kind)],
      py::arg("line") = e.line, py::arg("column") = e.column, py::arg("text") = text_of(e.text),
      py::arg("value_index") = e.value_index == 0 ? none : py::int_(e.value_index),
      py::arg("quantity") = e.quantity.empty() ? none : py::str(e.quantity),
      py::arg("message") = text_of(e.message), py::arg("source") = text_of(source));
  PyErr_SetObject(cls.ptr(), error.ptr());
  throw py::error_already_set();
}

// The deck, or DeckError; values left over after the seventeenth are the
// program's warning, given as a truv.DeckWarning where read_deck was called.
truv::Deck deck_or_raise(const truv::DeckResult& read, const std::string& source,
                         const std::string& leftover) {
  if (const auto* e = std::get_if<truv::DeckError>(&read)) raise_deck_error(*e, source);
  if (!leftover.empty()) {
    const py::object category = py::module_::import("truv._errors").attr("DeckWarning");
    const std::string text = source + ":" + leftover;
    if (PyErr_WarnEx(category.ptr(), text.c_str(), 2) != 0) throw py::error_already_set();
  }
  return std::get<truv::Deck>(read);
}

std::string deck_repr(const truv::Deck& deck) {
  std::string r = "truv.Deck(title=" + std::string(py::repr(text_of(truv::title_text(deck))));
  for (int i = 0; i < truv::kDeckValues; ++i) {
    r += ", " + std::string(truv::kDeckNames[static_cast<std::size_t>(i)]) + "=" +
         shortest(truv::deck_value(deck, i));
  }
  return r + ")";
}

bool same_deck(const truv::Deck& a, const truv::Deck& b) {
  if (a.title != b.title) return false;
  for (int i = 0; i < truv::kDeckValues; ++i) {
    const float x = truv::deck_value(a, i), y = truv::deck_value(b, i);
    if (std::memcmp(&x, &y, sizeof x) != 0) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Constants.

truv::Constants constants_of(const py::dict& values) {
  truv::Constants constants;
  for (const auto& [key, value] : values) {
    const std::string name = py::str(key);
    const truv::ConstantInfo* c = truv::find_constant(name);
    if (c == nullptr) {
      std::string known;
      for (const truv::ConstantInfo& k : truv::kConstants) known += (known.empty() ? "" : ", ") + std::string(k.name);
      throw py::value_error("unknown constant '" + name + "' (known: " + known + ")");
    }
    constants.*(c->member) = to_single(value, "constant " + name);
  }
  return constants;
}

py::dict constants_dict(const truv::Constants& constants) {
  py::dict d;
  for (const truv::ConstantInfo& c : truv::kConstants) d[py::str(std::string(c.name))] = constants.*(c.member);
  return d;
}

// ---------------------------------------------------------------------------
// Results.

py::array_t<float> float_array(const float* values, std::size_t n) {
  py::array_t<float> a(static_cast<py::ssize_t>(n));
  std::copy_n(values, n, a.mutable_data());
  return a;
}

py::array_t<long double> extended_array(const std::array<long double, 6>& values) {
  py::array_t<long double> a(6);
  std::copy(values.begin(), values.end(), a.mutable_data());
  return a;
}

// The names of the pressure tables, in report order.
const std::vector<std::string>& table_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const truv::Quantity& q : truv::quantities()) {
      if (q.row != 0 && std::find(n.begin(), n.end(), q.name) == n.end()) n.emplace_back(q.name);
    }
    return n;
  }();
  return names;
}

// ---------------------------------------------------------------------------
// Sweeps.

truv::SweepAxis axis_of(const std::string& name, py::handle values) {
  std::variant<truv::SweepAxis, std::string> axis;
  if (PyUnicode_Check(values.ptr())) {
    axis = truv::SweepAxis::parse(name + "=" + std::string(py::str(values)));
  } else {
    std::vector<float> list;
    const py::module_ numpy = py::module_::import("numpy");
    if (py::isinstance<py::array>(values) &&
        py::reinterpret_borrow<py::array>(values).dtype().is(py::dtype::of<float>())) {
      // Single-precision values are taken as they are.
      const auto a = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(values);
      if (a.ndim() != 1) throw py::value_error("sweep " + name + ": the values must be one-dimensional");
      list.assign(a.data(), a.data() + a.size());
    } else {
      if (py::isinstance<py::array>(values) && py::reinterpret_borrow<py::array>(values).ndim() != 1) {
        throw py::value_error("sweep " + name + ": the values must be one-dimensional");
      }
      for (const py::handle v : py::iter(values)) list.push_back(to_single(v, "sweep " + name));
    }
    axis = truv::SweepAxis::of_values(name, std::move(list));
  }
  if (auto* message = std::get_if<std::string>(&axis)) throw py::value_error(*message);
  return std::get<truv::SweepAxis>(std::move(axis));
}

// The CSV of a sweep read back into columns as it is handed out: the header
// gives the names, each row its swept values, its status and its columns.
// A number is read with from_chars, which rounds the shortest form back to
// the very float that was written; an empty field (a skew-stop row) is NaN.
class TableReader {
 public:
  bool take(std::string_view text) {
    try {
      while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return false;  // rows come whole
        line(text.substr(0, end));
        text.remove_prefix(end + 1);
      }
      return true;
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
      return false;
    }
  }

  std::vector<std::string> names;
  std::size_t axes = 0;
  std::vector<std::uint8_t> status;  // the row's outcome as its exit status
  std::vector<std::vector<float>> columns;  // swept values and results, without status
  bool bad_row = false;
  bool out_of_memory = false;

 private:
  void line(std::string_view row) {
    std::size_t k = 0;
    if (names.empty()) {
      for (std::string_view field : split(row)) {
        if (field == "status") axes = k;
        names.emplace_back(field);
        ++k;
      }
      columns.resize(names.size() - 1);
      return;
    }
    for (std::string_view field : split(row)) {
      if (k == axes) {
        const std::optional<truv::Outcome> o = truv::outcome_of_word(field);
        if (!o) bad_row = true;
        status.push_back(static_cast<std::uint8_t>(truv::exit_status_of(o.value_or(truv::Outcome::kOk))));
      } else if (k < names.size()) {
        float v = std::nanf("");
        if (!field.empty()) {
          const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
          if (ec != std::errc() || end != field.data() + field.size()) bad_row = true;
        }
        columns[k < axes ? k : k - 1].push_back(v);
      }
      ++k;
    }
    if (k != names.size()) bad_row = true;
  }

  static std::vector<std::string_view> split(std::string_view row) {
    std::vector<std::string_view> fields;
    for (;;) {
      const std::size_t comma = row.find(',');
      fields.push_back(row.substr(0, comma));
      if (comma == std::string_view::npos) return fields;
      row.remove_prefix(comma + 1);
    }
  }
};

// The argument of truv.sweep() each part of a request comes from.
std::string argument_of(truv::SweepField field) {
  switch (field) {
    case truv::SweepField::kAxes: return "axes: ";
    case truv::SweepField::kColumns: return "columns: ";
    case truv::SweepField::kPart: return "part: ";
    case truv::SweepField::kMaxRuns: return "max_runs: ";
    case truv::SweepField::kNone: break;
  }
  return "";
}

py::tuple sweep(const truv::Deck& deck, const py::list& axes, const py::dict& constants,
                const std::vector<std::string>& columns, int jobs, std::int64_t part, std::int64_t parts,
                std::int64_t max_runs) {
  truv::SweepRequest request;
  request.deck = deck;
  request.constants = constants_of(constants);
  for (const py::handle item : axes) {
    const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
    request.axes.push_back(axis_of(py::str(pair[0]), pair[1]));
  }
  request.columns = columns;
  if (jobs < 0) throw py::value_error("jobs must be at least 1 (or None: one per processor)");
  request.jobs = jobs;
  request.part = part;
  request.parts = parts;
  request.max_runs = max_runs;
  std::atomic<bool> cancel{false};
  request.cancel = &cancel;

  TableReader table;
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;  // a signal's exception
  truv::SweepOutcome outcome;
  {
    py::gil_scoped_release unlocked;
    outcome = truv::run_sweep(
        request, [&table](std::string_view text) { return table.take(text); },
        [&](std::int64_t, std::int64_t) {
          // Between blocks, on this thread: let Python run its signal
          // handlers (Ctrl-C), and stop the sweep if one raised.
          py::gil_scoped_acquire locked;
          if (PyErr_CheckSignals() != 0) {
            PyErr_Fetch(&type, &value, &traceback);
            cancel.store(true);
          }
        });
  }
  if (type != nullptr) {
    PyErr_Restore(type, value, traceback);
    throw py::error_already_set();
  }
  switch (outcome.kind) {
    case truv::SweepOutcome::Kind::kBadRequest:
      throw py::value_error(argument_of(outcome.field) + outcome.message);
    case truv::SweepOutcome::Kind::kNoResources:
      throw std::bad_alloc();
    case truv::SweepOutcome::Kind::kCancelled:
      throw std::runtime_error("truv: the sweep was cancelled");
    case truv::SweepOutcome::Kind::kSinkFailed:
      if (table.out_of_memory) throw std::bad_alloc();
      throw std::runtime_error("truv: the sweep's table could not be read back");
    case truv::SweepOutcome::Kind::kDone:
      break;
  }
  if (table.bad_row) throw std::runtime_error("truv: the sweep's table could not be read back");

  py::list arrays;
  for (const std::vector<float>& c : table.columns) arrays.append(float_array(c.data(), c.size()));
  py::array_t<std::uint8_t> status(static_cast<py::ssize_t>(table.status.size()));
  std::copy(table.status.begin(), table.status.end(), status.mutable_data());
  return py::make_tuple(table.names, table.axes, status, arrays);
}

}  // namespace

PYBIND11_MODULE(_truv, m) {
  m.doc() = "The truv calculation library (the compiled part of the truv package).";
  m.def("version", [] { return std::string(truv::version()); }, "The program's version.");
  m.def("single", [](py::handle v) { return to_single(v, "value"); }, py::arg("value"),
        "The number rounded to single precision as the deck reader rounds it written out.");

  // The catalogue of reported quantities and constants.
  m.def("quantities", [] {
    py::list list;
    for (const truv::Quantity& q : truv::quantities()) {
      list.append(py::make_tuple(q.key(), std::string(q.name), q.row, std::string(q.unit), std::string(q.group),
                                 std::string(q.meaning), q.decimals));
    }
    return list;
  }, "The quantity catalogue: (key, name, row, unit, group, meaning, decimals).");
  m.def("outcomes", [] {
    py::list list;
    for (const truv::OutcomeInfo& o : truv::kOutcomes) {
      list.append(py::make_tuple(std::string(o.word), o.exit_status, std::string(o.reason)));
    }
    return list;
  }, "Every outcome of the program: (word, exit status, reason).");
  m.attr("DEFAULT_MAX_RUNS") = truv::kDefaultMaxRuns;
  m.def("constants", [] {
    py::list list;
    const truv::Constants defaults;
    for (const truv::ConstantInfo& c : truv::kConstants) {
      list.append(py::make_tuple(std::string(c.name), defaults.*(c.member), std::string(c.meaning), std::string(c.unit)));
    }
    return list;
  }, "Every replaceable constant: (name, built-in value, meaning, unit).");
  m.attr("DECK_NAMES") = py::cast(std::vector<std::string>(truv::kDeckNames.begin(), truv::kDeckNames.end()));
  m.attr("TABLE_NAMES") = py::cast(table_names());

  py::class_<truv::Deck> deck(m, "Deck", R"(An input deck: the title and the seventeen numbers.

Deck(B=5.0, H=3.0, ..., title="...") builds one from values, each rounded to
single precision as the deck reader rounds the same number written out (a
float by its shortest form, so 0.1 is the deck's 0.1).  Quantities left out
are 0, as a deck that leaves them empty.  Decks are immutable: replace()
gives a changed copy.)");
  deck.def(py::init([](const py::args& args, const py::kwargs& values) {
             if (!args.empty()) throw py::type_error("Deck() takes keyword arguments only (B=..., title=...)");
             truv::Deck d;
             truv::set_title(d, "");
             apply_changes(d, values);
             return d;
           }))
      .def_property_readonly("title", [](const truv::Deck& d) { return text_of(truv::title_text(d)); },
                             "The title without its trailing blanks.")
      .def_property_readonly("title_bytes", [](const truv::Deck& d) { return py::bytes(d.title.data(), d.title.size()); },
                             "The title's 80 bytes as the reader stores them.")
      .def("replace", [](const truv::Deck& d, const py::kwargs& changes) {
             truv::Deck copy = d;
             apply_changes(copy, changes);
             return copy;
           }, "A copy with the given quantities (and title) changed.")
      .def("values", [](const truv::Deck& d) {
             py::dict out;
             for (int i = 0; i < truv::kDeckValues; ++i) out[truv::kDeckNames[static_cast<std::size_t>(i)]] = truv::deck_value(d, i);
             return out;
           }, "The seventeen numbers by name, in deck order.")
      .def("text", [](const truv::Deck& d) { return text_of(truv::deck_text(d)); },
           "The deck as a file that reads back to the same deck.")
      .def("__eq__", [](const truv::Deck& a, const truv::Deck& b) { return same_deck(a, b); }, py::is_operator())
      .def("__ne__", [](const truv::Deck& a, const truv::Deck& b) { return !same_deck(a, b); }, py::is_operator())
      .def("__repr__", &deck_repr)
      .def(py::pickle(
          [](const truv::Deck& d) {
            py::list values;
            for (int i = 0; i < truv::kDeckValues; ++i) values.append(truv::deck_value(d, i));
            return py::make_tuple(py::bytes(d.title.data(), d.title.size()), values);
          },
          [](const py::tuple& state) {
            truv::Deck d;
            const std::string title = state[0].cast<std::string>();
            std::copy_n(title.begin(), std::min(title.size(), d.title.size()), d.title.begin());
            const py::list values = state[1];
            for (int i = 0; i < truv::kDeckValues; ++i) field(d, i) = static_cast<float>(values[static_cast<std::size_t>(i)].cast<double>());
            return d;
          }));
  deck.attr("__hash__") = py::none();
  for (int i = 0; i < truv::kDeckValues; ++i) {
    deck.def_property_readonly(truv::kDeckNames[static_cast<std::size_t>(i)],
                               [i](const truv::Deck& d) { return truv::deck_value(d, i); });
  }

  m.def("read_deck_bytes", [](const std::string& bytes, const std::string& source) {
    std::string leftover;
    const truv::DeckResult read = truv::read_deck(bytes, &leftover);
    return deck_or_raise(read, source, leftover);
  }, py::arg("data"), py::arg("source"), "Reads a deck from its bytes; raises truv.DeckError.");
  m.def("read_deck_file", [](const std::string& path, const std::string& source) {
    std::string leftover;
    const truv::DeckResult read = truv::read_deck_file(path, &leftover);
    return deck_or_raise(read, source, leftover);
  }, py::arg("path"), py::arg("source"), "Reads the deck in a file; raises truv.DeckError.");

  py::class_<truv::EquilibriumCheck>(m, "Equilibrium", R"(The equilibrium check of the soil-spring system.

residual, relative_to_loads and relative_to_row are six values each (rows
DX, DY, DZ, SY, SI, SZ), load_scale one, all as NumPy longdouble: the check
is made in the x87 extended precision.)")
      .def_property_readonly("residual", [](const truv::EquilibriumCheck& e) { return extended_array(e.residual); })
      .def_property_readonly("load_scale", [](const truv::EquilibriumCheck& e) {
        py::array_t<long double> a(1);
        a.mutable_data()[0] = e.load_scale;
        return a.attr("__getitem__")(0);
      })
      .def_property_readonly("relative_to_loads", [](const truv::EquilibriumCheck& e) { return extended_array(e.relative_to_loads); })
      .def_property_readonly("relative_to_row", [](const truv::EquilibriumCheck& e) { return extended_array(e.relative_to_row); });

  py::class_<truv::DomainWarning>(m, "DomainWarning",
                                  "A condition of the method that the deck fails: its id and "
                                  "the reason, in the program's words.")
      .def_property_readonly("id", [](const truv::DomainWarning& w) { return std::string(w.id); })
      .def_property_readonly("reason", [](const truv::DomainWarning& w) { return w.reason; })
      .def_property_readonly("outside_domain", [](const truv::DomainWarning& w) { return w.outside_domain; },
                             "False for values left over, a doubt about the reading only.")
      .def("__str__", [](const truv::DomainWarning& w) { return w.reason; })
      .def("__repr__", [](const truv::DomainWarning& w) {
        return "truv.DomainWarning(id=" + std::string(py::repr(py::str(std::string(w.id)))) +
               ", reason=" + std::string(py::repr(py::str(w.reason))) + ")";
      });

  py::class_<truv::Result>(m, "Result", "The results of one calculation.")
      .def_property_readonly("outcome", [](const truv::Result& r) { return std::string(r.status()); },
                             "\"ok\", \"non-finite\", \"outside-domain\", \"skew-check-stop\" or \"refused\".")
      .def_property_readonly("exit_status", [](const truv::Result& r) { return static_cast<int>(r.exit_status()); },
                             "The program's exit status for this result: 0, 1, 2, 5 or 7.")
      .def_property_readonly("reason", [](const truv::Result& r) {
        const std::string why = r.reason();
        return why.empty() ? py::object(py::none()) : py::object(py::str(why));
      }, "Why the outcome is not \"ok\" (None for ok).")
      .def_property_readonly("undefined", &truv::Result::undefined,
                             "The keys of the quantities without a value (NaN): never computed, or not finite.")
      .def("__getitem__", [](const truv::Result& r, const std::string& key) {
        const auto v = r.find(key);
        if (!v) throw py::key_error(key);
        return *v;
      })
      .def("__contains__", [](const truv::Result& r, const std::string& key) { return r.find(key).has_value(); })
      .def("get", [](const truv::Result& r, const std::string& key, py::object fallback) {
        const auto v = r.find(key);
        return v ? py::float_(*v) : fallback;
      }, py::arg("key"), py::arg("default") = py::none())
      .def("keys", [](const truv::Result&) {
        py::list keys;
        for (const truv::Quantity& q : truv::quantities()) keys.append(q.key());
        return keys;
      }, "The keys of the reported quantities, in report order.")
      .def_property_readonly("quantities", [](const truv::Result& r) {
        py::dict d;
        for (const truv::Quantity& q : truv::quantities()) d[py::str(q.key())] = *r.find(q.key());
        return d;
      }, "Every reported quantity by its key, in report order.")
      .def_property_readonly("units", [](const truv::Result&) {
        py::dict d;
        for (const truv::Quantity& q : truv::quantities()) d[py::str(q.key())] = std::string(q.unit);
        return d;
      }, "The unit of every quantity, as an SI symbol (m, kN/m2, kN m, deg, -).")
      .def("table", [](const truv::Result& r, const std::string& name) {
        try {
          const std::array<float, 9> t = r.table(name);
          return float_array(t.data(), t.size());
        } catch (const std::out_of_range&) {
          throw py::key_error(name);
        }
      }, py::arg("name"), "A pressure table's nine rows, bottom first, as float32.")
      .def_property_readonly("non_finite", &truv::Result::non_finite,
                             "The keys of the reported quantities that are not finite numbers.")
      .def_property_readonly("warning", &truv::Result::warning,
                             "The program's warning for them (empty when every quantity is finite).")
      .def_property_readonly("warnings", &truv::Result::warnings,
                             "The conditions of the method the deck fails, one DomainWarning "
                             "each (empty inside them); the figures are the same either way.")
      .def_property_readonly("equilibrium", &truv::Result::equilibrium)
      .def_property_readonly("deck", &truv::Result::deck)
      .def_property_readonly("constants", [](const truv::Result& r) { return constants_dict(r.constants()); })
      .def("report", [](const truv::Result& r) { return text_of(truv::report(r)); },
           "The two-page report as the program writes it to a file.")
      .def("json", [](const truv::Result& r) { return text_of(truv::json(r)); },
           "The JSON document of truv --format json.")
      .def("svg", [](const truv::Result& r) { return text_of(truv::svg(r)); },
           "The drawing of truv --svg.");

  m.def("calculate", [](const truv::Deck& d, const py::dict& constants) {
    const truv::Constants c = constants_of(constants);
    py::gil_scoped_release unlocked;
    return truv::calculate(d, c);
  }, py::arg("deck"), py::arg("constants"), "Runs one deck.");

  m.def("sweep", &sweep, py::arg("deck"), py::arg("axes"), py::arg("constants"), py::arg("columns"),
        py::arg("jobs"), py::arg("part"), py::arg("parts"), py::arg("max_runs"),
        "Runs a sweep: (names, number of axes, status codes, float32 columns).");
}
