// truv._truv: the library's public interface for Python.  Decks, results and
// sweeps; every figure is the stored single-precision value, handed to
// Python as the float (a double) that holds it exactly.
#include <Python.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

#include <truv/check.hpp>
#include <truv/truv.hpp>

namespace py = pybind11;

namespace {

// ---------------------------------------------------------------------------
// Numbers and text.

// The shortest form that reads back as the same float, as Python spells
// the values that are not finite numbers.
std::string shortest(float v) {
  // NaN is tested before the sign because v < 0 is false for it and would spell it "inf".
  return truv::number_text(v, std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf");
}

// A Python number as the deck reader would read it written out.  A float
// (a double) is written in its shortest form (repr) and that decimal is
// rounded once to single precision, so 0.1 gives the float the deck's 0.1
// gives.  A NumPy scalar of single or lower precision is already a float and
// is taken as it is; an integer is written in full.
float to_single(py::handle value, const std::string& what) {
  // These three types are turned away first because the code below would take them. A bool is a
  // Python int and would read as 0 or 1, and Python's float() accepts text and bytes such as
  // "0.1".
  if (PyBool_Check(value.ptr()) || PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr())) {
    throw py::type_error(what + ": a number is needed, not " +
                         std::string(py::str(value.get_type().attr("__name__"))));
  }
  const py::module_ numpy = py::module_::import("numpy");
  // Half and single precision scalars fit in a float, so the trip through double and back changes
  // no bit. A NumPy float64 has an itemsize of 8 and goes on to the decimal route below.
  if (py::isinstance(value, numpy.attr("floating")) &&
      value.attr("dtype").attr("itemsize").cast<int>() <= 4) {
    const float v = static_cast<float>(value.cast<double>());
    if (!std::isfinite(v)) throw py::value_error(what + ": " + shortest(v) + " is not a finite number");
    return v;
  }
  std::string text;
  // The integer's full digits go to read_number, so it is rounded once. By way of a double, an
  // integer beyond 2^53 could be rounded twice.
  if (PyLong_Check(value.ptr()) || py::isinstance(value, numpy.attr("integer"))) {
    text = py::str(py::int_(py::reinterpret_borrow<py::object>(value)));
  } else {
    double d = 0;
    try {
      // This accepts whatever Python's float() accepts, so an object with __float__ passes. A
      // failure there is replaced by a type error that names the argument, such as a deck quantity
      // or a batch row.
      d = py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
    } catch (const py::error_already_set&) {
      throw py::type_error(what + ": a number is needed, not " +
                           std::string(py::str(value.get_type().attr("__name__"))));
    }
    // Only the double is tested here. A value such as 1e300 is finite as a double and passes, so
    // what becomes of it in single precision is left to read_number.
    if (!std::isfinite(d)) throw py::value_error(what + ": " + std::string(py::repr(py::float_(d))) + " is not a finite number");
    // repr gives the shortest decimal that reads back as the same double: the double nearest 0.1
    // becomes "0.1" again, not its long binary expansion. That text is what gets rounded to single
    // precision.
    text = py::repr(py::float_(d));
  }
  const auto read = truv::read_number(text);
  if (const auto* message = std::get_if<std::string>(&read)) throw py::value_error(what + ": " + *message);
  return std::get<float>(read);
}

// Bytes as a str that encodes back to the same bytes: UTF-8, and any other
// byte as a lone surrogate (Python's "surrogateescape").
py::str text_of(std::string_view bytes) {
  // A byte that is not valid UTF-8, say a lone 0xE9, becomes the surrogate U+DCE9, and bytes_of()
  // turns it back into 0xE9. Deck titles and file names in other encodings therefore survive the
  // round trip. The call returns a new reference, which reinterpret_steal takes over.
  PyObject* s = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (s == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

std::string bytes_of(py::handle text) {
  // Bytes pass through unchanged. A str is encoded with the same error handler as text_of() uses,
  // so the two functions are inverses; a surrogate outside the range that handler produces raises
  // Python's own encoding error.
  if (PyBytes_Check(text.ptr())) return std::string(py::bytes(py::reinterpret_borrow<py::object>(text)));
  if (!PyUnicode_Check(text.ptr())) throw py::type_error("text or bytes are needed");
  PyObject* b = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
  if (b == nullptr) throw py::error_already_set();
  return std::string(py::reinterpret_steal<py::bytes>(b));
}

// ---------------------------------------------------------------------------
// Decks.

float& field(truv::Deck& deck, int i) { return truv::deck_value(deck, i); }

// A negative index means that no deck quantity has this name. apply_changes() raises on it, while
// batch() goes on to look for a constant.
int deck_index(std::string_view name) { return truv::find_deck_quantity(name); }

std::string deck_names() {
  std::string names;
  for (const char* n : truv::kDeckNames) names += (names.empty() ? "" : ", ") + std::string(n);
  return names;
}

// Applies keyword changes (deck quantities and "title") to a deck.
void apply_changes(truv::Deck& deck, const py::kwargs& changes) {
  // Changes are made in place one at a time, so an error halfway leaves the deck partly changed.
  // Both callers pass a local deck that is dropped when the exception leaves them, so Python does
  // not see that state.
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
  // Indexed by the numeric value of e.kind, so the order here must follow the order of that
  // enumeration, and a new kind needs its word added at the same position.
  static const char* const kinds[] = {"no-title",    "bad-title",    "missing-record-2", "too-few-values",
                                      "bad-value",   "out-of-range", "read-error",       "cannot-open"};
  const py::object cls = py::module_::import("truv._errors").attr("DeckError");
  py::object none = py::none();
  // The exception object is built by calling the Python class, so its parts arrive as attributes
  // and need not be parsed out of the text. A value_index of 0 and an empty quantity both mean
  // "not applicable" and become None. Parts that can quote the deck's own bytes go through
  // text_of().
  const py::object error = cls(
      text_of(truv::describe(e, source)), py::arg("kind") = kinds[static_cast<int>(e.kind)],
      py::arg("line") = e.line, py::arg("column") = e.column, py::arg("text") = text_of(e.text),
      py::arg("value_index") = e.value_index == 0 ? none : py::int_(e.value_index),
      py::arg("quantity") = e.quantity.empty() ? none : py::str(e.quantity),
      py::arg("message") = text_of(e.message), py::arg("source") = text_of(source));
  // Sets the Python error first; error_already_set then picks it up and carries it through the C++
  // frames until pybind11 hands it back to the interpreter.
  PyErr_SetObject(cls.ptr(), error.ptr());
  throw py::error_already_set();
}

// The deck, or DeckError; values left over after the seventeenth are the
// program's warning, given as a truv.DeckWarning where read_deck was called.
truv::Deck deck_or_raise(const truv::DeckResult& read, const std::string& source,
                         const std::string& leftover) {
  // raise_deck_error() does not return, so from here on the variant holds a deck and the std::get
  // at the end cannot fail.
  if (const auto* e = std::get_if<truv::DeckError>(&read)) raise_deck_error(*e, source);
  if (!leftover.empty()) {
    const py::object category = py::module_::import("truv._errors").attr("DeckWarning");
    const std::string text = source + ":" + leftover;
    // Stack level 2 attributes the warning to the caller of the Python function that called this
    // module, since compiled functions have no Python frame of their own. The result is nonzero
    // when a warning filter turns the warning into an exception, which must then be passed on
    // instead of returning the deck.
    if (PyErr_WarnEx(category.ptr(), text.c_str(), 2) != 0) throw py::error_already_set();
  }
  return std::get<truv::Deck>(read);
}

std::string deck_repr(const truv::Deck& deck) {
  // The title goes through Python's repr, so quotes and control characters in it come out escaped
  // and the text keeps the shape of a constructor call.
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
    // Comparing bits and not values makes 0.0 and -0.0 different and lets a NaN equal itself.
    // deck_hash() hashes the same bits; with a plain == here, 0.0 and -0.0 would be equal with
    // different hashes, which breaks Python's rule for dict keys.
    if (std::memcmp(&x, &y, sizeof x) != 0) return false;
  }
  return true;
}

// Equal decks hash alike: the title's bytes and the numbers' bits.
std::size_t deck_hash(const truv::Deck& deck) {
  // The hash covers just what same_deck() compares: the whole stored title, trailing blanks
  // included, then the bits of the numbers in deck order. A change to one of the two functions has
  // to be made in the other.
  std::string bytes(deck.title.begin(), deck.title.end());
  for (int i = 0; i < truv::kDeckValues; ++i) {
    const float v = truv::deck_value(deck, i);
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  return std::hash<std::string>{}(bytes);
}

// ---------------------------------------------------------------------------
// Constants.

truv::Constants constants_of(const py::dict& values) {
  // Starts from the built-in values and replaces only the ones named, so an empty dict gives the
  // default constants.
  truv::Constants constants;
  for (const auto& [key, value] : values) {
    const std::string name = py::str(key);
    const truv::ConstantInfo* c = truv::find_constant(name);
    if (c == nullptr) {
      std::string known;
      for (const truv::ConstantInfo& k : truv::kConstants) known += (known.empty() ? "" : ", ") + std::string(k.name);
      throw py::value_error("unknown constant '" + name + "' (known: " + known + ")");
    }
    // The table entry holds a pointer to the member it describes. Setting, comparing and exporting
    // constants all go through that table, so a constant missing from it would be invisible to
    // same_constants() and lost when a result is pickled.
    constants.*(c->member) = to_single(value, "constant " + name);
  }
  return constants;
}

// Lists the constants that kept their built-in value as well. A pickled result therefore carries
// the full set it was calculated with and does not lean on the defaults in force where it is
// loaded.
py::dict constants_dict(const truv::Constants& constants) {
  py::dict d;
  for (const truv::ConstantInfo& c : truv::kConstants) d[py::str(std::string(c.name))] = constants.*(c.member);
  return d;
}

// ---------------------------------------------------------------------------
// Results.

py::array_t<float> float_array(const float* values, std::size_t n) {
  // The values are copied into memory that NumPy owns, so the source may be a local, as the
  // std::array in Result.table() is.
  py::array_t<float> a(static_cast<py::ssize_t>(n));
  std::copy_n(values, n, a.mutable_data());
  return a;
}

// Keeps the values as NumPy longdouble; a conversion to Python floats would round them to double
// precision.
py::array_t<long double> extended_array(const std::array<long double, 6>& values) {
  py::array_t<long double> a(6);
  std::copy(values.begin(), values.end(), a.mutable_data());
  return a;
}

// The names of the pressure tables, in report order.
const std::vector<std::string>& table_names() {
  // A row other than 0 marks a quantity as one row of a table. The rows of a table share one name,
  // which is kept at its first appearance, so the list follows the catalogue's order. It is built
  // on the first call and reused.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const truv::Quantity& q : truv::quantities()) {
      if (q.row != 0 && std::find(n.begin(), n.end(), q.name) == n.end()) n.emplace_back(q.name);
    }
    return n;
  }();
  return names;
}

// The calculation is a function of its deck and constants: two results are
// the same when those are, bit for bit.
bool same_constants(const truv::Constants& a, const truv::Constants& b) {
  for (const truv::ConstantInfo& c : truv::kConstants) {
    const float x = a.*(c.member), y = b.*(c.member);
    if (std::memcmp(&x, &y, sizeof x) != 0) return false;
  }
  return true;
}

bool same_result(const truv::Result& a, const truv::Result& b) {
  // The figures themselves need not be compared, and results that hold NaN still compare equal
  // when they come from the same input.
  return same_deck(a.deck(), b.deck()) && same_constants(a.constants(), b.constants());
}

// The quantity keys as Python strings, made once.
const py::list& key_list() {
  static const py::list* keys = [] {
    // The list is deliberately not deleted: a static py::list would drop its reference during
    // static destruction, when the interpreter may be gone. It is shared by all results, so
    // callers outside get a copy or an iterator and must not be given the list to change.
    auto* k = new py::list();  // lives as long as the interpreter
    for (const truv::Quantity& q : truv::quantities()) k->append(py::str(q.key()));
    return k;
  }();
  return *keys;
}

// Every quantity by key, made once per result and kept with it.
py::dict quantity_dict(const py::object& self) {
  // The cache lives in the instance's __dict__, which exists only because the class is bound with
  // py::dynamic_attr(). The dict returned here is the cached one itself; the quantities property
  // and to_dict() pass it through copy_of() so that a user's edits do not reach later calls.
  py::dict attributes = self.attr("__dict__");
  if (attributes.contains("_quantities")) return attributes["_quantities"];
  const truv::Result& r = self.cast<const truv::Result&>();
  py::dict d;
  const py::list& keys = key_list();
  std::size_t k = 0;
  // key_list() was filled from the same catalogue in the same order, so a running index pairs each
  // key with its quantity and the string objects are reused. The lookup is dereferenced unchecked,
  // which relies on find() knowing each key in the catalogue.
  for (const truv::Quantity& q : truv::quantities()) d[keys[k++]] = *r.find(q.key());
  attributes["_quantities"] = d;
  return d;
}

// A quantity by key; nothing for a key that is no quantity's (or no str),
// as a mapping answers.
std::optional<float> find_key(const truv::Result& r, const py::object& key) {
  // A key that is not a str counts as absent and is no type error, so 5 in result is False,
  // result.get(5) gives the default and result[5] raises KeyError.
  if (!PyUnicode_Check(key.ptr())) return std::nullopt;
  return r.find(std::string(py::str(key)));
}

py::dict copy_of(const py::dict& d) {
  // A shallow copy is enough, as the keys are strings and the values are floats, both immutable.
  PyObject* copy = PyDict_Copy(d.ptr());
  if (copy == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::dict>(copy);
}

// A few figures that tell one result from another at a glance.
std::string result_repr(const truv::Result& r) {
  std::string text = "<truv.Result " + std::string(py::repr(text_of(truv::title_text(r.deck())))) + ": " +
                     std::string(r.status());
  // These keys must exist in the catalogue, because the lookup below is dereferenced without a
  // test. The string_view compares the text of the key and not its address; the first figure is
  // set off with a semicolon, the others with commas.
  for (const char* key : {"B", "H", "D", "SITA", "PD", "PWAX", "RSH"}) {
    text += std::string(key == std::string_view("B") ? "; " : ", ") + key + "=" + shortest(*r.find(key));
  }
  return text + ">";
}

// ---------------------------------------------------------------------------
// Sweeps.

truv::SweepAxis axis_of(const std::string& name, py::handle values) {
  // There are two ways to give an axis. A str is parsed as the text "name=values"; anything else
  // is read as a sequence of numbers. Both end in the same variant, so one test at the end turns a
  // message from either into a ValueError.
  std::variant<truv::SweepAxis, std::string> axis;
  if (PyUnicode_Check(values.ptr())) {
    axis = truv::SweepAxis::parse(name + "=" + std::string(py::str(values)));
  } else {
    std::vector<float> list;
    const py::module_ numpy = py::module_::import("numpy");
    // The test is for identity with NumPy's native float32 type. A byte-swapped float32 array has
    // another type object and takes the general branch below, where to_single() accepts its
    // elements as they are, only more slowly.
    if (py::isinstance<py::array>(values) &&
        py::reinterpret_borrow<py::array>(values).dtype().is(py::dtype::of<float>())) {
      // Single-precision values are taken as they are.
      const auto a = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(values);
      if (a.ndim() != 1) throw py::value_error("axes: " + name + ": the values must be one-dimensional");
      // The c_style flag above makes NumPy copy an array that is not contiguous, so a slice such
      // as x[::2] can be read here as one plain run of size() floats.
      list.assign(a.data(), a.data() + a.size());
      for (const float v : list) {
        if (!std::isfinite(v)) throw py::value_error("axes: " + name + ": " + shortest(v) + " is not a finite number");
      }
    } else {
      // The shape is checked before iterating, since iterating over a two-dimensional array yields
      // its rows and the error would then be about a row and not about the shape.
      if (py::isinstance<py::array>(values) && py::reinterpret_borrow<py::array>(values).ndim() != 1) {
        throw py::value_error("axes: " + name + ": the values must be one-dimensional");
      }
      for (const py::handle v : py::iter(values)) list.push_back(to_single(v, "axes: " + name));
    }
    axis = truv::SweepAxis::of_values(name, std::move(list));
  }
  if (auto* message = std::get_if<std::string>(&axis)) throw py::value_error(*message);
  return std::get<truv::SweepAxis>(std::move(axis));
}

// ---------------------------------------------------------------------------
// Tables: sweeps and batches written straight into NumPy columns.

// Whoever stops a run from another thread: the run looks at the flag
// between rows, without the interpreter lock.
struct CancelToken {
  // Held through a shared pointer so that copies of a token act on one flag. It is atomic because
  // one thread sets it while the run reads it from another.
  std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
};

// The rows go into one float32 array of (columns, rows), C order: every
// column is contiguous, and the array is the very block pandas keeps for a
// frame of float32 columns, so the frame is built without a copy.  The
// inputs come first, then the result columns; the status is a column of
// exit statuses of its own.
class ColumnSink : public truv::RowSink {
 public:
  // The sink keeps raw pointers only: the two arrays must outlive it and must have been sized from
  // this same layout. Because it touches plain memory and no Python objects, rows can be written
  // while the interpreter lock is released.
  ColumnSink(float* values, std::uint8_t* status, const truv::TableLayout& layout)
      : values_(values), status_(status), rows_(layout.rows), inputs_(layout.inputs.size()),
        columns_(layout.columns.size()) {}

  bool start(const truv::TableLayout& layout) override {
    // put() writes without checking bounds, so a run whose layout differs from the one the arrays
    // were sized for is turned down here.
    return layout.rows == rows_ && layout.inputs.size() == inputs_ && layout.columns.size() == columns_;
  }
  void put(std::int64_t index, const truv::TableRow& row) override {
    // The index counts rows within the table and must lie below rows_. Two different indexes touch
    // no common element, neither here nor in the block below.
    status_[index] = static_cast<std::uint8_t>(truv::exit_status_of(row.status));
    // Starts in column 0 and steps by rows_ to reach the same row of the next column; the pointer
    // carries on from the inputs into the results. With 100 rows and 2 inputs, row 7 writes its
    // inputs at 7 and 107 and its first result at 207.
    float* at = values_ + index;
    for (std::size_t k = 0; k < inputs_; ++k, at += rows_) *at = row.inputs[k];
    for (std::size_t k = 0; k < columns_; ++k, at += rows_) *at = row.values[k];
  }
  // Nothing is buffered, as put() has already placed the rows where they belong.
  bool commit(std::int64_t) override { return true; }

 private:
  float* values_;
  std::uint8_t* status_;
  std::int64_t rows_;
  std::size_t inputs_, columns_;
};

// The argument of truv.sweep() or truv.run() each part of a request comes
// from.
std::string argument_of(truv::SweepField field) {
  switch (field) {
    case truv::SweepField::kAxes: return "axes: ";
    case truv::SweepField::kColumns: return "columns: ";
    case truv::SweepField::kPart: return "part: ";
    case truv::SweepField::kMaxRuns: return "max_runs: ";
    case truv::SweepField::kInputs: return "decks: ";
    // A problem that belongs to no argument gets an empty prefix, so its message stands alone.
    // Leaving out a default label lets compilers that check switches point at an enumerator
    // without a case.
    case truv::SweepField::kNone: break;
  }
  return "";
}

// The memory this process may still take, in bytes: what the system counts
// as available, within the address-space limit.
double available_memory() {
  // -1 stands for "not found", so the fallback below runs both when /proc/meminfo cannot be opened
  // and when it has no MemAvailable line.
  double available = -1;
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      unsigned long long kb = 0;
      // The kernel's "kB" is 1024 bytes, unlike the decimal units of size_text().
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) available = static_cast<double>(kb) * 1024;
    }
    std::fclose(f);
  }
  if (available < 0) {
    // Counts only pages that are free now, without the cache the kernel could give back, so it
    // tends to be lower than MemAvailable.
    available = static_cast<double>(sysconf(_SC_AVPHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    available = std::min(available, static_cast<double>(limit.rlim_cur));
  }
  return available;
}

std::string size_text(double bytes) {
  const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB"};
  // Decimal units: each step divides by 1000, so 2500000 bytes take two steps and print as "2.5
  // MB". Stopping at u = 5 keeps the index inside the table, and whole bytes are printed without a
  // decimal.
  int u = 0;
  while (bytes >= 1000 && u < 5) bytes /= 1000, ++u;
  char text[64];
  std::snprintf(text, sizeof text, u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
  return text;
}

// What a finished table hands back to the package: the input and result
// column names, the titles (None without), the status codes, the float32
// block of (columns, rows) and the sweep's axis lengths (None for a batch).
template <class Request>
py::tuple run_table(const Request& request, const char* what, const py::object& progress,
                    const CancelToken* token, double timeout, py::object titles, py::object shape) {
  // The layout is planned before memory is taken or a row is run, so a bad request is reported at
  // once. The error names the Python argument it came from.
  auto planned = truv::table_layout(request);
  if (const auto* problem = std::get_if<truv::SweepProblem>(&planned)) {
    throw py::value_error(argument_of(problem->field) + problem->message);
  }
  const truv::TableLayout& layout = std::get<truv::TableLayout>(planned);
  const std::size_t count = layout.inputs.size() + layout.columns.size();
  // Four bytes for each float32 cell and one for the status. A million rows with 17 inputs and 3
  // result columns need 1000000 * (4 * 20 + 1) bytes, which is 81 MB. The sum is done in double so
  // that a huge row count cannot overflow it.
  const double need = static_cast<double>(layout.rows) * (4.0 * static_cast<double>(count) + 1.0);
  const double have = available_memory();
  // Checked before allocating because the system may grant a large block and run short only while
  // the rows are being filled, when it is too late for a Python exception.
  if (need > have) {
    PyErr_SetString(PyExc_MemoryError,
                    (std::string(what) + ": the table of " + std::to_string(layout.rows) + " rows and " +
                     std::to_string(count + 1) + " columns needs " + size_text(need) + ", more than the " +
                     size_text(have) + " of memory available")
                        .c_str());
    throw py::error_already_set();
  }
  // The shape is (columns, rows) in NumPy's default C order, which is the layout ColumnSink::put()
  // strides over. Both arrays are created here, while the interpreter lock is still held.
  py::array_t<float> values({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(layout.rows)});
  py::array_t<std::uint8_t> status(static_cast<py::ssize_t>(layout.rows));
  ColumnSink sink(values.mutable_data(), status.mutable_data(), layout);

  std::atomic<bool> local{false};
  // Without a token the local flag takes its place, so a timeout, Ctrl-C or an exception from the
  // callback can still stop the run. Whatever the reason for stopping, it goes through this one
  // flag.
  std::atomic<bool>& cancel = token != nullptr ? *token->flag : local;
  // The request is const, so the pointer to the flag is set in a copy. The flag lives in this
  // function or in the token and outlasts the run below.
  Request run = request;
  run.cancel = &cancel;
  const auto started = std::chrono::steady_clock::now();
  bool timed_out = false;
  // A run on another thread ends with the program: once the main thread has
  // finished (Ctrl-C there, or the script's end), the interpreter would
  // otherwise wait for every row before it exits.
  const py::module_ threading = py::module_::import("threading");
  const py::object main_thread = threading.attr("main_thread")();
  const bool on_main = threading.attr("current_thread")().is(main_thread);
  // These three hold an owned exception while the lock is released. They are filled at most once
  // and handed back by PyErr_Restore after the run.
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;  // a signal's or callback's exception
  truv::SweepOutcome outcome;
  {
    // Other Python threads go on while the rows are computed, among them one that may call
    // cancel() on the token. Inside this block Python objects may be touched only after the lock
    // is taken back, as the callback below does.
    py::gil_scoped_release unlocked;
    auto between = [&](std::int64_t done, std::int64_t rows) {
      // Between blocks, on this thread: let Python run its signal handlers
      // (Ctrl-C) and the caller's progress callback, and stop the run if
      // either raised or the time is up.
      if (timeout > 0 &&
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() > timeout) {
        // The flag alone cannot tell a timeout from a cancelled token, so the reason is noted for
        // the message below. The clock is read only between blocks, so a run can overshoot its
        // limit by the block in progress. A timeout of 0 or less means no limit.
        timed_out = true;
        cancel.store(true);
      }
      py::gil_scoped_acquire locked;
      // The first exception wins. If further calls arrive while the run winds down, neither
      // signals nor the progress callback are served again, and the stored exception is not
      // overwritten.
      if (type != nullptr) return;
      // A nonzero result means that a signal handler raised. The progress callback is then
      // skipped, because Python code must not be called with an exception pending.
      if (PyErr_CheckSignals() == 0 && !progress.is_none()) {
        try {
          progress(done, rows);
        } catch (py::error_already_set& e) {
          // Puts the callback's exception back as Python's current error, so that it takes the
          // same path as one from a signal handler or from the check on the main thread.
          e.restore();
        }
      }
      // The pending error is looked at first, since is_alive() is itself a call into Python. A run
      // on the main thread skips the question.
      if (PyErr_Occurred() == nullptr && !on_main && !main_thread.attr("is_alive")().cast<bool>()) {
        const py::object cls = py::module_::import("truv._errors").attr("Cancelled");
        PyErr_SetObject(cls.ptr(), py::str(std::string(what) + " stopped: the main thread has ended").ptr());
      }
      if (PyErr_Occurred() != nullptr) {
        // Takes the exception out of the interpreter's error state, because the lock is given up
        // again when this callback returns and the run still has to come to its end.
        PyErr_Fetch(&type, &value, &traceback);
        cancel.store(true);
      }
    };
    // Chosen at compile time: each instantiation contains only the call that accepts its request
    // type.
    if constexpr (std::is_same_v<Request, truv::SweepRequest>) {
      outcome = truv::run_sweep(run, sink, between);
    } else {
      outcome = truv::run_batch(run, sink, between);
    }
  }
  // The lock is held again here. This comes before the switch because a run stopped by an
  // exception also ends as cancelled, and the caller should see the KeyboardInterrupt or the
  // callback's own error, not a plain Cancelled. An exception raised at the last block is reported
  // even if all rows were done.
  if (type != nullptr) {
    PyErr_Restore(type, value, traceback);
    throw py::error_already_set();
  }
  const std::string done = std::to_string(outcome.rows) + " of " + std::to_string(layout.rows) + " rows";
  switch (outcome.kind) {
    case truv::SweepOutcome::Kind::kBadRequest:
      throw py::value_error(argument_of(outcome.field) + outcome.message);
    case truv::SweepOutcome::Kind::kNoResources:
      PyErr_SetString(PyExc_MemoryError, (std::string(what) + ": out of memory after " + done).c_str());
      throw py::error_already_set();
    // Only a token or the time limit leads here, as exceptions were raised above. The partly
    // filled arrays are dropped, and the message says how many rows were done.
    case truv::SweepOutcome::Kind::kCancelled: {
      const py::object cls = py::module_::import("truv._errors").attr("Cancelled");
      const std::string why = timed_out ? "ran out of its time (" + std::string(py::repr(py::float_(timeout))) + " s)"
                                        : std::string("was cancelled");
      PyErr_SetObject(cls.ptr(), py::str(std::string(what) + " " + why + " after " + done).ptr());
      throw py::error_already_set();
    }
    case truv::SweepOutcome::Kind::kSinkFailed:
      throw std::runtime_error(std::string(what) + ": the table could not be filled");
    case truv::SweepOutcome::Kind::kDone:
      break;
  }
  return py::make_tuple(layout.inputs, layout.columns, titles, status, values, shape);
}

// Options every table run takes from Python, already checked there.
template <class Request>
void set_options(Request& request, const std::vector<std::string>& columns, std::int64_t jobs,
                 std::int64_t part, std::int64_t parts) {
  request.columns = columns;
  // More threads than processors run as one per processor.
  request.jobs = static_cast<int>(std::clamp<std::int64_t>(jobs, 0, 1 << 20));
  request.part = part;
  request.parts = parts;
}

py::tuple sweep(const truv::Deck& deck, const py::list& axes, const py::dict& constants,
                const std::vector<std::string>& columns, std::int64_t jobs, std::int64_t part,
                std::int64_t parts, std::int64_t max_runs, const py::object& progress,
                const CancelToken* token, double timeout) {
  truv::SweepRequest request;
  request.deck = deck;
  request.constants = constants_of(constants);
  // Each item is a pair of name and values. The order of the list is the order of the axes, both
  // in the request and in the shape handed back.
  for (const py::handle item : axes) {
    const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
    request.axes.push_back(axis_of(py::str(pair[0]), pair[1]));
  }
  set_options(request, columns, jobs, part, parts);
  request.max_runs = max_runs;
  py::list shape;
  // These are the full lengths of the axes. They stay the same when part and parts select only
  // some of the rows, so their product can exceed the number of rows returned.
  for (const truv::SweepAxis& a : request.axes) shape.append(a.count());
  return run_table(request, "sweep", progress, token, timeout, py::none(), shape);
}

// One column of a batch as single-precision values, each rounded as
// to_single() rounds it, without a Python object per value where the
// array's type allows.
void column_values(const py::handle column, std::int64_t rows, const std::string& name,
                   const std::function<void(std::int64_t, float)>& set) {
  // The cast only borrows the reference and converts nothing, so the package must already have
  // made the column a NumPy array.
  const py::array a = py::reinterpret_borrow<py::array>(column);
  // One value per row is required, so the row index passed on to set() stays within the decks that
  // batch() laid out.
  if (a.ndim() != 1 || a.shape(0) != rows) throw py::value_error("decks: column '" + name + "' has the wrong length");
  const char kind = a.dtype().kind();
  auto where = [&](std::int64_t i) { return "decks: column '" + name + "', row " + std::to_string(i) + ": "; };
  // The text route of to_single(): the decimal form is handed to the deck's own number reader, so
  // a value in a column gives the same float as the same value written in a deck.
  auto read = [&](std::int64_t i, std::string_view text) {
    const auto v = truv::read_number(text);
    if (const auto* message = std::get_if<std::string>(&v)) throw py::value_error(where(i) + *message);
    set(i, std::get<float>(v));
  };
  // 64 characters hold whatever is written below: the shortest form of a double takes at most 24
  // and a 64-bit integer at most 20, so to_chars has no failure to handle.
  char text[64];
  if (kind == 'f' && a.itemsize() == 4) {
    // Gives the values in native byte order, which lets a byte-swapped column share this branch.
    // They are already single precision and are not rounded again.
    const auto f = py::array_t<float, py::array::forcecast>::ensure(a);
    for (std::int64_t i = 0; i < rows; ++i) {
      const float v = f.at(i);
      if (!std::isfinite(v)) throw py::value_error(where(i) + shortest(v) + " is not a finite number");
      set(i, v);
    }
  } else if (kind == 'f' && a.itemsize() <= 8) {
    // Half precision comes here too. Widening it to double is exact, and its decimal form rounds
    // back to the very same value in single precision, so the result agrees with to_single().
    const auto d = py::array_t<double, py::array::forcecast>::ensure(a);
    for (std::int64_t i = 0; i < rows; ++i) {
      const double v = d.at(i);
      if (!std::isfinite(v)) throw py::value_error(where(i) + std::string(py::repr(py::float_(v))) + " is not a finite number");
      // Without a precision argument, to_chars writes the shortest text that reads back as the
      // same double. It denotes the same decimal as Python's repr, so 0.1 in a float64 column
      // becomes the deck's 0.1.
      const auto r = std::to_chars(text, text + sizeof text, v);
      read(i, std::string_view(text, static_cast<std::size_t>(r.ptr - text)));
    }
  } else if (kind == 'i' || kind == 'u') {
    const auto n = py::array_t<std::int64_t, py::array::forcecast>::ensure(a);
    for (std::int64_t i = 0; i < rows; ++i) {
      const auto r = std::to_chars(text, text + sizeof text, n.at(i));
      read(i, std::string_view(text, static_cast<std::size_t>(r.ptr - text)));
    }
  } else if (kind == 'O') {
    // An object column can mix types, so each element goes through to_single() as a Python object.
    // A None or a str among them is reported with its row number.
    for (std::int64_t i = 0; i < rows; ++i) {
      set(i, to_single(a.attr("__getitem__")(i), "decks: column '" + name + "', row " + std::to_string(i)));
    }
  } else {
    // Boolean and text columns end up here, in keeping with to_single(), which refuses such values
    // one at a time.
    throw py::type_error("decks: column '" + name + "' must hold numbers, not " +
                         std::string(py::str(a.dtype())));
  }
}

py::tuple batch(const truv::Deck& base, const py::object& decks, std::int64_t rows, const py::list& names,
                const py::list& arrays, const py::object& titles, const py::dict& constants,
                const std::vector<std::string>& columns, std::int64_t jobs, std::int64_t part,
                std::int64_t parts, std::int64_t max_runs, const py::object& progress,
                const CancelToken* token, double timeout) {
  truv::BatchRequest request;
  // The limit applies to the whole batch, even if part selects a slice of it, and is tested before
  // a deck per row is allocated.
  if (rows > max_runs) {
    throw py::value_error("max_runs: the batch has " + std::to_string(rows) + " rows; the limit is " +
                          std::to_string(max_runs) + " (raise it to run them)");
  }
  // Rows are built up in layers: the base deck and the constants first, then whole decks, then
  // single columns, then titles. The order matters, because a whole deck replaces the row's deck
  // and would wipe out column values set before it.
  request.decks.assign(static_cast<std::size_t>(rows), truv::BatchDeck{base, constants_of(constants)});
  if (!decks.is_none()) {
    std::int64_t i = 0;
    for (const py::handle d : decks) {
      if (!py::isinstance<truv::Deck>(d)) {
        throw py::type_error("decks: item " + std::to_string(i) + " is a " +
                             std::string(py::str(d.get_type().attr("__name__"))) + ", not a truv.Deck");
      }
      // The row count must match the number of items in the sequence, since the vector was sized
      // by it. Only the deck is replaced; the row keeps the constants given for the batch.
      request.decks[static_cast<std::size_t>(i++)].deck = d.cast<truv::Deck>();
    }
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string name = py::str(names[k]);
    const int i = deck_index(name);
    // A deck quantity takes precedence: constants are searched only when the name is not one.
    const truv::ConstantInfo* c = i < 0 ? truv::find_constant(name) : nullptr;
    if (i < 0 && c == nullptr) {
      throw py::value_error("decks: column '" + name + "' is neither a deck quantity nor a constant");
    }
    // names and arrays run in parallel, so entry k of one belongs to entry k of the other. The
    // callback stores each value into its row's deck or constants, depending on which of the two
    // lookups succeeded.
    column_values(arrays[k], rows, name, [&](std::int64_t row, float v) {
      truv::BatchDeck& d = request.decks[static_cast<std::size_t>(row)];
      if (i >= 0) {
        field(d.deck, i) = v;
      } else {
        d.constants.*(c->member) = v;
      }
    });
    // The table shows the columns the caller varied, in the order given. Values that come only
    // from the base deck are not repeated as inputs.
    request.inputs.push_back(name);
  }
  py::object shown = py::none();
  if (!titles.is_none()) {
    py::list out;
    std::int64_t i = 0;
    for (const py::handle t : titles) {
      truv::Deck& d = request.decks[static_cast<std::size_t>(i++)].deck;
      // A None in the titles leaves the row the title it already has.
      if (!t.is_none()) truv::set_title(d, bytes_of(t));
    }
    // Titles are read back from the decks and not echoed from the argument, so the table shows
    // them as they are stored.
    for (const truv::BatchDeck& d : request.decks) out.append(text_of(truv::title_text(d.deck)));
    shown = out;
  } else if (!decks.is_none()) {
    // A sequence of decks shows each deck whole: its title and quantities.
    py::list out;
    for (const truv::BatchDeck& d : request.decks) out.append(text_of(truv::title_text(d.deck)));
    shown = out;
    // Replaces the list of inputs and does not add to it: with whole decks, all seventeen
    // quantities may differ from row to row.
    request.inputs.assign(truv::kDeckNames.begin(), truv::kDeckNames.end());
  }
  set_options(request, columns, jobs, part, parts);
  if (parts > 1) {
    // The titles of this part's rows only.
    auto planned = truv::table_layout(request);
    // first and rows mark this part within the batch: with first = 50 and rows = 50 the slice
    // keeps titles 50 to 99. If the layout cannot be planned, the titles stay as they are, because
    // run_table() plans it again and raises the error.
    if (const auto* l = std::get_if<truv::TableLayout>(&planned); l != nullptr && !shown.is_none()) {
      shown = py::reinterpret_borrow<py::list>(shown)[py::slice(l->first, l->first + l->rows, 1)];
    }
  }
  return run_table(request, "run", progress, token, timeout, shown, py::none());
}

}  // namespace

// The exception and warning classes live in the Python module truv._errors and are looked up at
// the moment they are needed. Loading this module therefore does not import the Python side of the
// package, which would risk a circular import.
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
  m.def("row_outcomes", [] {
    // The outcomes a calculation ends with, so a table row's status; the
    // others (usage, bad-deck, ...) are the program's own.
    constexpr truv::RowStatus kRowStatuses[] = {truv::RowStatus::kOk, truv::RowStatus::kNonFinite,
                                                truv::RowStatus::kSkewStop, truv::RowStatus::kRefused,
                                                truv::RowStatus::kOutsideDomain};
    py::list list;
    for (truv::RowStatus s : kRowStatuses) list.append(std::string(truv::outcome_word(s)));
    return list;
  }, "The words of the outcomes a table row can have, in the order of outcomes().");
  m.attr("DEFAULT_MAX_RUNS") = truv::kDefaultMaxRuns;
  m.def("constants", [] {
    py::list list;
    // A default-constructed set of constants holds the built-in values, so the list reports the
    // same defaults that constants_of() starts from.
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
             // Positional arguments are collected only to be refused with a message that shows the
             // right form.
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
             // The original is left alone. Decks can serve as dict keys, and changing one in place
             // would change its hash.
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
            // The state is the raw title bytes and the numbers as Python floats. A float widens to
            // double exactly, so a finite number comes back with the same bits, the sign of a zero
            // included.
            py::list values;
            for (int i = 0; i < truv::kDeckValues; ++i) values.append(truv::deck_value(d, i));
            return py::make_tuple(py::bytes(d.title.data(), d.title.size()), values);
          },
          [](const py::tuple& state) {
            truv::Deck d;
            const std::string title = state[0].cast<std::string>();
            // The copy is cut to the size of the title array, so a longer title in the state
            // cannot run past its end.
            std::copy_n(title.begin(), std::min(title.size(), d.title.size()), d.title.begin());
            const py::list values = state[1];
            // The numbers go straight in, without to_single(): they were single precision when
            // they were saved, so the cast back is exact and no decimal rounding is wanted.
            for (int i = 0; i < truv::kDeckValues; ++i) field(d, i) = static_cast<float>(values[static_cast<std::size_t>(i)].cast<double>());
            return d;
          }));
  // pybind11 sets __hash__ to None on a class that defines __eq__ alone, as Python does. This
  // definition makes decks hashable again.
  deck.def("__hash__", &deck_hash);
  for (int i = 0; i < truv::kDeckValues; ++i) {
    const char* name = truv::kDeckNames[static_cast<std::size_t>(i)];
    const truv::Quantity* q = truv::find_quantity(name);
    const std::string doc = q == nullptr ? std::string(name)
                                         : std::string(q->meaning) + " [" + std::string(q->unit) + "]";
    // The index is captured by value because each property outlives the loop. pybind11 keeps its
    // own copy of the docstring, so the local string may go out of scope.
    deck.def_property_readonly(name, [i](const truv::Deck& d) { return truv::deck_value(d, i); }, doc.c_str());
  }

  // The source argument only names the deck in errors and warnings; nothing is opened by that
  // name.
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
        // Indexing a one-element array yields a NumPy longdouble scalar. Returning the long double
        // directly would turn it into a Python float and lose the extra precision.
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

  py::class_<CancelToken>(m, "CancelToken", R"(Stops a sweep or a run from another thread.

Pass it as cancel= and call cancel() from anywhere: the run stops between
rows and raises truv.Cancelled.  A token that was cancelled stays so.)")
      .def(py::init<>())
      .def("cancel", [](const CancelToken& t) { t.flag->store(true); }, "Stops the runs this token was given to.")
      .def_property_readonly("cancelled", [](const CancelToken& t) { return t.flag->load(); },
                             "Whether cancel() was called.");

  // dynamic_attr() gives each result the __dict__ in which quantity_dict() keeps its cache;
  // without it the first call to items() or to_dict() would fail.
  py::class_<truv::Result>(m, "Result", py::dynamic_attr(), "The results of one calculation.")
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
      .def("__getitem__", [](const truv::Result& r, const py::object& key) {
        const auto v = find_key(r, key);
        if (!v) {
          // The key object itself goes into the KeyError, as with a dict, so a key that is not a
          // str appears there unchanged.
          PyErr_SetObject(PyExc_KeyError, key.ptr());
          throw py::error_already_set();
        }
        return *v;
      })
      .def("__contains__", [](const truv::Result& r, const py::object& key) { return find_key(r, key).has_value(); })
      .def("get", [](const truv::Result& r, const py::object& key, py::object fallback) {
        const auto v = find_key(r, key);
        return v ? py::float_(*v) : fallback;
      }, py::arg("key"), py::arg("default") = py::none())
      .def("keys", [](const truv::Result&) { return py::list(key_list()); },
           "The keys of the reported quantities, in report order.")
      .def("__len__", [](const truv::Result&) { return truv::quantities().size(); })
      .def("__iter__", [](const truv::Result&) { return py::iter(key_list()); })
      .def("items", [](const py::object& self) { return py::list(quantity_dict(self).attr("items")()); },
           "(key, value) for every quantity, in report order.")
      .def("values", [](const py::object& self) { return py::list(quantity_dict(self).attr("values")()); },
           "Every quantity's value, in report order.")
      .def_property_readonly("quantities", [](const py::object& self) { return copy_of(quantity_dict(self)); },
                             "Every reported quantity by its key, in report order (a new dict each time).")
      .def("to_dict", [](const py::object& self) { return copy_of(quantity_dict(self)); },
           "Every quantity by its key, in report order, as a new dict.")
      .def("to_series", [](const py::object& self) {
        const truv::Result& r = self.cast<const truv::Result&>();
        // pandas is imported only here, so the rest of the module works without it.
        const py::module_ pandas = py::module_::import("pandas");
        std::vector<float> values;
        // The values follow the catalogue, which is also the order of key_list(); that is what
        // lines them up with the index below.
        for (const truv::Quantity& q : truv::quantities()) values.push_back(*r.find(q.key()));
        py::object series = pandas.attr("Series")(float_array(values.data(), values.size()),
                                                  py::arg("index") = key_list(),
                                                  py::arg("name") = text_of(truv::title_text(r.deck())));
        py::dict units;
        for (const truv::Quantity& q : truv::quantities()) units[py::str(q.key())] = std::string(q.unit);
        series.attr("attrs")["units"] = units;
        return series;
      }, "Every quantity as a float32 pandas Series indexed by key, named by the title; "
         "attrs[\"units\"] gives the units.")
      .def("__eq__", [](const truv::Result& a, const py::object& b) -> py::object {
        // Returning NotImplemented lets Python ask the other operand and then fall back on
        // identity, so comparing a result with an unrelated object gives False and no error.
        if (!py::isinstance<truv::Result>(b)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        return py::bool_(same_result(a, b.cast<const truv::Result&>()));
      }, py::is_operator())
      .def("__ne__", [](const truv::Result& a, const py::object& b) -> py::object {
        if (!py::isinstance<truv::Result>(b)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        return py::bool_(!same_result(a, b.cast<const truv::Result&>()));
      }, py::is_operator())
      .def("__repr__", &result_repr)
      .def("__reduce__", [](const truv::Result& r) {
        // The calculation is pure: the deck and the constants bring the
        // same result back anywhere.
        return py::make_tuple(py::module_::import("truv").attr("_result_of"),
                              py::make_tuple(r.deck(), constants_dict(r.constants())));
      })
      .def("__copy__", [](const py::object& self) { return self; })
      .def("__deepcopy__", [](const py::object& self, const py::object&) { return self; }, py::arg("memo"))
      .def_property_readonly("units", [](const truv::Result&) {
        py::dict d;
        for (const truv::Quantity& q : truv::quantities()) d[py::str(q.key())] = std::string(q.unit);
        return d;
      }, "The unit of every quantity, as an SI symbol (m, kN/m2, kN m, deg, -).")
      .def("table", [](const truv::Result& r, const py::object& key) {
        if (!PyUnicode_Check(key.ptr())) {
          throw py::type_error("table: a table is named by a str, not " +
                               std::string(py::str(key.get_type().attr("__name__"))));
        }
        const std::string name = py::str(key);
        try {
          const std::array<float, 9> t = r.table(name);
          return float_array(t.data(), t.size());
        } catch (const std::out_of_range&) {
          // pybind11 would turn std::out_of_range into an IndexError; a lookup by name should
          // raise KeyError.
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
           "The drawing of truv --svg.")
      .def("pdf", [](const truv::Result& r) {
        std::string bytes;
        {
          // The lock is released only while the book is made. The inner block ends before the
          // bytes object is created, since that needs the lock again.
          py::gil_scoped_release unlocked;
          bytes = truv::pdf(r);
        }
        return py::bytes(bytes);
      }, "The calculation book of truv --pdf, as the bytes of the PDF file.");

  m.def("calculate", [](const truv::Deck& d, const py::dict& constants) {
    // The dict is read before the lock is released. The result comes back as a C++ object, which
    // pybind11 wraps once the lock is held again.
    const truv::Constants c = constants_of(constants);
    py::gil_scoped_release unlocked;
    return truv::calculate(d, c);
  }, py::arg("deck"), py::arg("constants"), "Runs one deck.");

  m.def("sweep", &sweep, py::arg("deck"), py::arg("axes"), py::arg("constants"), py::arg("columns"),
        py::arg("jobs"), py::arg("part"), py::arg("parts"), py::arg("max_runs"), py::arg("progress"),
        py::arg("cancel").none(true), py::arg("timeout"),
        "Runs a sweep: (inputs, columns, None, status codes, float32 block).");
  m.def("batch", &batch, py::arg("base"), py::arg("decks"), py::arg("rows"), py::arg("names"),
        py::arg("arrays"), py::arg("titles"), py::arg("constants"), py::arg("columns"), py::arg("jobs"),
        py::arg("part"), py::arg("parts"), py::arg("max_runs"), py::arg("progress"),
        py::arg("cancel").none(true), py::arg("timeout"),
        "Runs a batch: (inputs, columns, titles or None, status codes, float32 block).");

  m.def("check_report", [](const py::object& text, const py::object& path, const py::dict& constants,
                           int tolerance) {
    truv::CheckOptions options;
    options.constants = constants_of(constants);
    options.tolerance = tolerance;
    truv::ReportCheck c;
    // A path takes precedence and the text is then ignored. Otherwise the text may be a str or
    // bytes.
    if (!path.is_none()) {
      // Passing the path through str() lets a pathlib.Path be given as well as a plain str. This
      // conversion, like bytes_of() below, has to come before the lock is released.
      const std::string file = py::str(path);
      py::gil_scoped_release unlocked;
      c = truv::check_report_file(file, options);
    } else {
      const std::string bytes = bytes_of(text);
      py::gil_scoped_release unlocked;
      c = truv::check_report(bytes, options);
    }
    // Indexed by the numeric value of the verdict, so the order must follow that enumeration.
    static const char* const verdicts[] = {"agrees", "differs", "unreadable"};
    py::list differences;
    for (const truv::FieldDifference& d : c.differences) {
      differences.append(py::make_tuple(d.quantity, d.group, d.page, d.row, d.line, d.column, d.width,
                                        text_of(d.old_text), text_of(d.new_text),
                                        d.units ? py::object(py::int_(*d.units)) : py::object(py::none()),
                                        d.within_tolerance));
    }
    // The package unpacks this tuple by position. New items or a new order have to be matched
    // there and in the docstring below.
    return py::make_tuple(verdicts[static_cast<int>(c.verdict)], text_of(c.source), c.outcome, c.fields,
                          c.within_tolerance, c.line, c.column, text_of(c.message), differences,
                          text_of(truv::check_text(c, tolerance)));
  }, py::arg("text"), py::arg("path"), py::arg("constants"), py::arg("tolerance"),
     "Checks a printed report: (verdict, source, outcome, fields, within tolerance, line, column, "
     "message, differences, the text of truv check).");
}
