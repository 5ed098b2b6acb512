// The batch table read as a stream, a record at a time: memory is bounded
// by the decks it holds, never by a line or a field.
#include "cli/batch_file.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "deck/number.hpp"

namespace truv {

namespace {

// A field longer than this is refused without being held.
constexpr std::size_t kMaxField = static_cast<std::size_t>(kMaxValueLength);

struct Field {
  std::string text;
  long line = 0, column = 0;  // where the field begins
  bool quoted = false;
};

// The records of CSV text.
class Records {
 public:
  explicit Records(std::FILE* in) : in_(in) {
    // A byte-order mark, as spreadsheets write it.
    const int a = std::getc(in_);
    if (a == 0xEF) {
      const int b = std::getc(in_);
      const int c = b == 0xBB ? std::getc(in_) : EOF;
      if (b == 0xBB && c == 0xBF) return;
      failed_ = "a byte-order mark must be that of UTF-8";
      return;
    }
    if (a != EOF) std::ungetc(a, in_);
  }

  // The next record that is not a blank line; false at the end of the input
  // or on an error (error() says which).
  bool next(std::vector<Field>& fields) {
    for (;;) {
      if (!failed_.empty()) return false;
      fields.clear();
      const bool more = record(fields);
      if (!failed_.empty()) return false;
      // A blank line is no record; the end of the input after a line end
      // neither.
      const bool blank = fields.size() == 1 && fields[0].text.empty() && !fields[0].quoted;
      if (!blank) return true;
      if (!more) return false;
    }
  }

  // Why next() stopped early ("" at the end of the input), and where.
  const std::string& error() const { return failed_; }
  long error_line() const { return error_line_; }
  long error_column() const { return error_column_; }
  // Where the last record ended: just past its last character.
  long end_line() const { return end_line_; }
  long end_column() const { return end_column_; }

 private:
  static constexpr int kLineEnd = -2;

  // The next character, a line end (LF, CR LF or CR) as kLineEnd, or EOF.
  int get() {
    int c = std::getc(in_);
    if (c == '\r') {
      const int d = std::getc(in_);
      if (d != '\n' && d != EOF) std::ungetc(d, in_);
      c = kLineEnd;
    } else if (c == '\n') {
      c = kLineEnd;
    }
    if (c == kLineEnd) {
      last_column_ = column_;
      ++line_;
      column_ = 1;
    } else if (c != EOF) {
      ++column_;
    } else if (std::ferror(in_)) {
      fail("the file could not be read", line_, column_);
    }
    return c;
  }

  void fail(const std::string& message, long line, long column) {
    if (!failed_.empty()) return;
    failed_ = message;
    error_line_ = line;
    error_column_ = column;
  }

  void add(Field& f, int c) {
    if (f.text.size() >= kMaxField) {
      fail("a field longer than " + std::to_string(kMaxField) + " bytes", f.line, f.column);
      return;
    }
    f.text += static_cast<char>(c);
  }

  // One record into `fields`; false when the input ended with it.
  bool record(std::vector<Field>& fields) {
    for (;;) {
      Field& f = fields.emplace_back();
      f.line = line_;
      f.column = column_;
      int c = get();
      // Blanks around a field are not part of it.
      while (c == ' ' || c == '\t') c = get();
      if (c != ',' && c != kLineEnd && c != EOF) f.column = column_ - 1;
      if (c == '"') {
        f.quoted = true;
        for (;;) {
          c = get();
          if (c == EOF || c == kLineEnd) {
            fail("the quote that begins this field is not closed on its line", f.line, f.column);
            return false;
          }
          if (c == '"') {
            c = get();
            if (c != '"') break;
          }
          add(f, c);
          if (!failed_.empty()) return false;
        }
        while (c == ' ' || c == '\t') c = get();
        if (c != ',' && c != kLineEnd && c != EOF) {
          fail("a quoted field must be followed by a comma or the end of the line", line_,
               column_ - 1);
          return false;
        }
      } else {
        while (c != ',' && c != kLineEnd && c != EOF) {
          if (c == '"') {
            fail("a quote inside a field that does not begin with one", line_, column_ - 1);
            return false;
          }
          add(f, c);
          if (!failed_.empty()) return false;
          c = get();
        }
        const std::size_t end = f.text.find_last_not_of(" \t");
        f.text.erase(end == std::string::npos ? 0 : end + 1);
      }
      if (!failed_.empty()) return false;
      if (c == ',') continue;
      end_line_ = c == kLineEnd ? line_ - 1 : line_;
      end_column_ = c == kLineEnd ? last_column_ : column_;
      return c == kLineEnd;
    }
  }

  std::FILE* in_;
  long line_ = 1, column_ = 1;  // of the next character
  long last_column_ = 1;  // where the last line ended
  long end_line_ = 1, end_column_ = 1;
  std::string failed_;
  long error_line_ = 0, error_column_ = 0;
};

// A column of the header: the deck quantity or constant it sets, or the
// title.
struct Column {
  std::string name;
  int deck_index = -1;
  float Constants::*constant = nullptr;  // neither: the title
};

std::string known_names() {
  std::string s;
  for (const char* n : kDeckNames) s += std::string(s.empty() ? "" : ", ") + n;
  for (const ConstantInfo& c : kConstants) s += ", " + std::string(c.name);
  return s + ", title";
}

}  // namespace

std::variant<BatchRequest, std::string> read_batch_file(std::FILE* in, const std::string& source,
                                                        const Deck& base,
                                                        const Constants& constants,
                                                        std::int64_t max_rows) {
  auto at = [&source](long line, long column) {
    return source + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
  };
  Records records(in);
  std::vector<Field> fields;
  if (!records.next(fields)) {
    if (!records.error().empty()) {
      return at(records.error_line(), records.error_column()) + records.error();
    }
    return source + ": the batch is empty; its first line names the columns (" + known_names() + ")";
  }

  BatchRequest request;
  std::vector<Column> columns;
  for (const Field& f : fields) {
    Column c;
    c.name = f.text;
    bool known = c.name == "title";
    for (int i = 0; i < kDeckValues && !known; ++i) {
      if (c.name == kDeckNames[i]) c.deck_index = i, known = true;
    }
    if (const ConstantInfo* k = known ? nullptr : find_constant(c.name)) {
      c.constant = k->member;
      known = true;
    }
    if (c.name.empty()) return at(f.line, f.column) + "the header has an empty column name";
    if (!known) {
      return at(f.line, f.column) + "column '" + c.name +
             "' is neither a deck quantity nor a constant (known: " + known_names() + ")";
    }
    for (const Column& other : columns) {
      if (other.name == c.name) return at(f.line, f.column) + "column '" + c.name + "' is given twice";
    }
    if (c.name == "title") {
      request.titles = true;
    } else {
      request.inputs.push_back(c.name);
    }
    columns.push_back(c);
  }

  try {
    while (records.next(fields)) {
      if (static_cast<std::int64_t>(request.decks.size()) >= max_rows) {
        return at(fields[0].line, fields[0].column) + "the batch has more than " +
               std::to_string(max_rows) + " rows; --max-runs " + std::to_string(max_rows) +
               " is the limit (raise it to run them)";
      }
      if (fields.size() > columns.size()) {
        const Field& extra = fields[columns.size()];
        return at(extra.line, extra.column) + "more fields than the header's " +
               std::to_string(columns.size()) + " columns";
      }
      if (fields.size() < columns.size()) {
        return at(records.end_line(), records.end_column()) + "the row ends before column '" +
               columns[fields.size()].name + "'";
      }
      BatchDeck& row = request.decks.emplace_back(BatchDeck{base, constants});
      for (std::size_t k = 0; k < columns.size(); ++k) {
        const Column& c = columns[k];
        const Field& f = fields[k];
        if (c.deck_index < 0 && c.constant == nullptr) {
          set_title(row.deck, f.text);
          continue;
        }
        const std::string where = at(f.line, f.column) + "column '" + c.name + "': ";
        if (f.text.empty()) return where + "no value";
        float v = 0;
        const NumberStatus status = read_number(f.text, v);
        if (status != NumberStatus::kOk) return where + number_problem("'" + f.text + "'", status);
        if (c.deck_index >= 0) {
          deck_value(row.deck, c.deck_index) = v;
        } else {
          row.constants.*(c.constant) = v;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return source + ": not enough memory for the batch after " + std::to_string(request.decks.size()) +
           " rows";
  }
  if (!records.error().empty()) return at(records.error_line(), records.error_column()) + records.error();
  return request;
}

}  // namespace truv
