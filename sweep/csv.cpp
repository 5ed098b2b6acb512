// The CSV writer: rows formatted by the threads that computed them, each
// into its slot of the window, and passed on in order as they are
// committed.
#include "sweep/csv.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "core/shortest.hpp"
#include "sweep/pool.hpp"

namespace truv {

namespace {

// The longest number written: "-1.17549435e-38".
constexpr std::size_t kMaxNumber = 16;
// A title quoted, every character a doubled quote.
constexpr std::size_t kMaxTitle = 2 * sizeof(Title) + 2;

// Writes v at p in the shortest form that reads back as the same float
// (nothing for an undefined value); returns the end.
char* put_number(char* p, float v) { return put_shortest(p, v, kCsvNonFinite); }

// The title as one field: in quotes, its quotes doubled, when it holds a
// comma, a quote or a line end.
char* put_title(char* p, const Deck& deck) {
  const std::string text = title_text(deck);
  if (text.find_first_of(",\"\r\n") == std::string::npos) return std::copy(text.begin(), text.end(), p);
  *p++ = '"';
  for (const char c : text) {
    if (c == '"') *p++ = '"';
    *p++ = c;
  }
  *p++ = '"';
  return p;
}

// Room on the stack for the rows of most tables; a thread-local buffer
// would need memory of its own at thread exit, which may be what is short.
constexpr std::size_t kStackRow = 8192;

}  // namespace

std::size_t csv_row_capacity(const TableLayout& layout) {
  return (layout.inputs.size() + 1 + layout.columns.size()) * (kMaxNumber + 1) + kMaxTitle + 32;
}

char* put_csv_row(char* p, const TableLayout& layout, const TableRow& row) {
  if (layout.titles) {
    p = put_title(p, *row.deck);
    *p++ = ',';
  }
  for (std::size_t k = 0; k < layout.inputs.size(); ++k) {
    p = put_number(p, row.inputs[k]);
    *p++ = ',';
  }
  const std::string_view word = status_word(row.status);
  p = std::copy(word.begin(), word.end(), p);
  if (row.status == RowStatus::kOk || row.status == RowStatus::kNonFinite ||
      row.status == RowStatus::kOutsideDomain) {
    for (std::size_t k = 0; k < layout.columns.size(); ++k) {
      *p++ = ',';
      p = put_number(p, row.values[k]);
    }
  } else {
    p = std::fill_n(p, layout.columns.size(), ',');
  }
  *p++ = '\n';
  return p;
}

CsvWriter::CsvWriter(std::function<bool(std::string_view)> out, bool header)
    : out_(std::move(out)), header_(header) {}

bool CsvWriter::start(const TableLayout& layout) {
  // The room first: running out of memory here writes nothing.
  slots_.assign(static_cast<std::size_t>(std::max<std::int64_t>(layout.window, 1)), std::string());
  layout_ = layout;
  committed_ = 0;
  if (!header_) return true;
  std::string header;
  if (layout.titles) header += "title,";
  for (const std::string& name : layout.inputs) header += name + ",";
  header += "status";
  for (const std::string& key : layout.columns) header += "," + key;
  header += '\n';
  return out_(header);
}

void CsvWriter::put(std::int64_t index, const TableRow& row) {
  std::string& slot = slots_[static_cast<std::size_t>(index % static_cast<std::int64_t>(slots_.size()))];
  const std::size_t capacity = csv_row_capacity(layout_);
  if (capacity <= kStackRow) {
    char text[kStackRow];
    slot.assign(text, static_cast<std::size_t>(put_csv_row(text, layout_, row) - text));
  } else {
    std::string text(capacity, '\0');
    text.resize(static_cast<std::size_t>(put_csv_row(text.data(), layout_, row) - text.data()));
    slot = std::move(text);
  }
}

bool CsvWriter::commit(std::int64_t rows) {
  // Nothing changes before the text is whole: a commit that runs out of
  // memory can be made again.
  text_.clear();
  for (std::int64_t r = committed_; r < rows; ++r) {
    text_ += slots_[static_cast<std::size_t>(r % static_cast<std::int64_t>(slots_.size()))];
  }
  const bool written = out_(text_);
  committed_ = rows;
  return written;
}

}  // namespace truv
