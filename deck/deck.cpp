// The deck reader.  Three reads, each starting on a fresh record (line):
// the title, read free-form as one quoted character value; the second
// record, which only has to be present; and the seventeen numbers, read as a
// list-directed list.  The input is taken byte by byte through a small
// buffer, so neither a very long line nor a deck without line ends is ever
// held in memory, and nothing after the seventeenth value is read.
#include <truv/deck.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/shortest.hpp"
#include "deck/number.hpp"

namespace truv {

namespace {

constexpr std::array<float Deck::*, kDeckValues> kFields = {
    &Deck::B,     &Deck::H,    &Deck::L,  &Deck::T1,  &Deck::T2, &Deck::T3,
    &Deck::D,     &Deck::SITA, &Deck::WSITA, &Deck::BETA0, &Deck::BETA, &Deck::PL,
    &Deck::PHL,   &Deck::NN,   &Deck::NNW, &Deck::MN, &Deck::LW};

// What the scanner hands out besides the bytes 0 to 255.
constexpr int kEnd = -1;       // end of the input
constexpr int kLineEnd = 256;  // LF, CR LF or CR

// Bytes of a stream or of a string in memory.  A stream is read through a
// fixed buffer; a string is read in place.
class ByteSource {
 public:
  explicit ByteSource(std::FILE* file) : file_(file), at_end_(file == nullptr) {}
  explicit ByteSource(const std::string& bytes)
      : cur_(reinterpret_cast<const unsigned char*>(bytes.data())),
        end_(cur_ + bytes.size()),
        at_end_(true) {}

  int get() { return cur_ != end_ || refill() ? *cur_++ : kEnd; }
  int peek() { return cur_ != end_ || refill() ? *cur_ : kEnd; }

  // Skips a UTF-8 byte-order mark at the very start, as some editors write
  // one before the title's apostrophe.
  void skip_byte_order_mark() {
    static constexpr unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
    if (peek() == kEnd || end_ - cur_ < 3) return;
    if (std::memcmp(cur_, kMark, sizeof kMark) == 0) cur_ += sizeof kMark;
  }

  // Whether the stream ended because of an error, and its errno.
  bool failed() const { return failed_; }
  int error_number() const { return error_number_; }

 private:
  bool refill() {
    if (at_end_) return false;
    const std::size_t n = std::fread(buffer_, 1, sizeof buffer_, file_);
    if (n == 0) {
      at_end_ = true;
      if (std::ferror(file_)) {
        failed_ = true;
        error_number_ = errno;
      }
      return false;
    }
    cur_ = buffer_;
    end_ = buffer_ + n;
    return true;
  }

  std::FILE* file_ = nullptr;
  const unsigned char* cur_ = nullptr;
  const unsigned char* end_ = nullptr;
  bool at_end_ = false;
  bool failed_ = false;
  int error_number_ = 0;
  unsigned char buffer_[16384];
};

struct Position {
  long line = 1;
  long column = 1;
};

// Characters with their positions: line ends folded into kLineEnd, one
// character of look-ahead.
class Scanner {
 public:
  explicit Scanner(ByteSource& source) : source_(source) {}

  int peek() {
    if (!has_next_) {
      next_ = fetch();
      has_next_ = true;
    }
    return next_;
  }

  int get() {
    const int c = peek();
    has_next_ = false;
    if (c == kLineEnd) {
      last_line_length_ = here_.column - 1;
      ++here_.line;
      here_.column = 1;
    } else if (c != kEnd) {
      ++here_.column;
    }
    return c;
  }

  // Position of the next character.
  Position here() const { return here_; }

  // Where the input ended, once get() has returned kEnd: just past the last
  // character of the last line, not on a line after a final line end.
  Position end() const {
    if (here_.column == 1 && here_.line > 1) return {here_.line - 1, last_line_length_ + 1};
    return here_;
  }

  // Skips what is left of the current record, its line end included.
  void skip_record() {
    for (int c = get(); c != kLineEnd && c != kEnd; c = get()) {
    }
  }

 private:
  // Every line end a deck may have: LF, CR LF, a lone CR (old Mac editors;
  // also the last line of a CR LF file whose final line feed was lost).
  // The CRs just before an LF end one line with it, so CR CR LF (a CR LF
  // file copied once more in text mode) reads as LF; a run of CRs that no
  // LF follows ends as many lines, counted rather than held.
  int fetch() {
    if (pending_line_ends_ > 0) {
      --pending_line_ends_;
      return kLineEnd;
    }
    const int c = source_.get();
    if (c == '\n') return kLineEnd;
    if (c == '\r') {
      long run = 1;
      while (source_.peek() == '\r') {
        source_.get();
        ++run;
      }
      if (source_.peek() == '\n') {
        source_.get();
      } else {
        pending_line_ends_ = run - 1;
      }
      return kLineEnd;
    }
    return c;
  }

  ByteSource& source_;
  Position here_;
  long last_line_length_ = 0;
  int next_ = kEnd;
  bool has_next_ = false;
  long pending_line_ends_ = 0;
};

bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Ends a value: a blank, a comma, a slash, a line end or the end of input.
bool ends_value(int c) { return is_blank(c) || c == ',' || c == '/' || c == kLineEnd || c == kEnd; }

std::string shortened(const std::string& text) {
  if (text.size() <= static_cast<std::size_t>(kMaxErrorText)) return text;
  return text.substr(0, kMaxErrorText - 3) + "...";
}

// The text as it appears inside a message: bytes outside printable ASCII as
// \xNN, so that a binary deck cannot garble the terminal.
std::string quoted(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "'";
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7f) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xf];
    }
  }
  return out + "'";
}

class Reader {
 public:
  explicit Reader(ByteSource& source) : source_(source), in_(source) {}

  DeckResult read(std::string* warning) {
    Deck deck;
    source_.skip_byte_order_mark();
    std::optional<DeckError> error = read_title(deck);
    if (!error) error = read_record2();
    if (!error) error = read_values(deck);
    if (!error && warning != nullptr) *warning = check_rest_of_record();
    // A stream error looks like an early end; say what it really was.
    if (source_.failed()) {
      const Position p = in_.end();
      return DeckError{DeckError::Kind::kReadError, p.line, p.column, "", 0, "",
                       std::string("the input could not be read (") +
                           std::strerror(source_.error_number()) + ")"};
    }
    if (error) return *error;
    return deck;
  }

 private:
  static DeckError make(DeckError::Kind kind, Position p, std::string text, std::string message) {
    return DeckError{kind, p.line, p.column, std::move(text), 0, "", std::move(message)};
  }

  // Up to kMaxErrorText + 1 characters from here to the end of a value (or,
  // with to_line_end, of the line), shortened.
  std::string take_text(bool to_line_end) {
    std::string text;
    for (int c = in_.peek(); text.size() <= static_cast<std::size_t>(kMaxErrorText); c = in_.peek()) {
      if (c == kLineEnd || c == kEnd || (!to_line_end && ends_value(c))) break;
      text += static_cast<char>(in_.get());
    }
    return shortened(text);
  }

  std::optional<DeckError> read_title(Deck& deck) {
    int c = in_.peek();
    while (is_blank(c) || c == kLineEnd) {
      in_.get();
      c = in_.peek();
    }
    if (c == kEnd) {
      return make(DeckError::Kind::kNoTitle, in_.end(), "",
                  "end of input before the title (the input is empty or holds only blanks)");
    }
    if (c != '\'') {
      const Position p = in_.here();
      return make(DeckError::Kind::kBadTitle, p, take_text(true),
                  "the title must be enclosed in apostrophes");
    }
    const long opened = in_.here().line;
    in_.get();
    // The opening of the title as written, for a message about it.
    std::string head = "'";
    std::size_t length = 0;
    for (;;) {
      c = in_.get();
      if (c == kEnd) {
        return make(DeckError::Kind::kBadTitle, in_.end(), shortened(head),
                    "end of input inside the title begun on line " + std::to_string(opened) +
                        "; its closing apostrophe is missing");
      }
      if (c == kLineEnd) continue;  // the title continues on the next line
      if (head.size() <= static_cast<std::size_t>(kMaxErrorText)) head += static_cast<char>(c);
      if (c == '\'') {
        if (in_.peek() != '\'') break;  // the closing apostrophe
        in_.get();                      // a doubled one stands for itself
      }
      if (length < deck.title.size()) deck.title[length++] = static_cast<char>(c);
    }
    for (; length < deck.title.size(); ++length) deck.title[length] = ' ';
    c = in_.peek();
    if (!ends_value(c)) {
      const Position p = in_.here();
      return make(DeckError::Kind::kBadTitle, p, take_text(false),
                  "the closing apostrophe of the title must be followed by a blank, a comma, "
                  "a slash or the end of the line");
    }
    in_.skip_record();
    return std::nullopt;
  }

  // Read with format (A) into a ten-character text that nothing uses: the
  // record only has to be there.
  std::optional<DeckError> read_record2() {
    if (in_.peek() == kEnd) {
      return make(DeckError::Kind::kMissingRecord2, in_.end(), "",
                  "end of input where the second line (a line the calculation does not use) should be");
    }
    in_.skip_record();
    return std::nullopt;
  }

  DeckError value_error(DeckError::Kind kind, Position p, int index, std::string text,
                        const std::string& what) {
    DeckError e = make(kind, p, std::move(text), "");
    e.value_index = index + 1;
    e.quantity = kDeckNames[static_cast<std::size_t>(index)];
    e.message = "value " + std::to_string(e.value_index) + " of " + std::to_string(kDeckValues) +
                " (" + e.quantity + "): " + what;
    return e;
  }

  std::optional<DeckError> read_values(Deck& deck) {
    int index = 0;              // values assigned or left unchanged so far
    bool after_value = false;   // a value was just read: a comma ends it
    char token[kMaxValueLength];
    while (index < kDeckValues) {
      const int c = in_.peek();
      if (is_blank(c) || c == kLineEnd) {
        in_.get();
        continue;
      }
      if (c == kEnd) {
        const Position p = in_.end();
        DeckError e = value_error(DeckError::Kind::kTooFewValues, p, index, "", "");
        e.message = "end of input after " + std::to_string(index) + " of " +
                    std::to_string(kDeckValues) + " values; value " +
                    std::to_string(e.value_index) + " (" + e.quantity + ") is missing";
        return e;
      }
      if (c == '/') {
        stopped_at_slash_ = true;
        break;  // the rest keep their values
      }
      if (c == ',') {
        in_.get();
        // A comma after a value only separates; any other stands for an
        // empty value.
        if (!after_value) ++index;
        after_value = false;
        continue;
      }

      const Position p = in_.here();
      std::size_t n = 0;
      while (!ends_value(in_.peek())) {
        if (n == sizeof token) {
          return value_error(DeckError::Kind::kBadValue, p, index,
                             shortened(std::string(token, n)),
                             quoted(shortened(std::string(token, n))) +
                                 " is too long to be a number (more than " +
                                 std::to_string(kMaxValueLength) + " characters)");
        }
        token[n++] = static_cast<char>(in_.get());
      }
      after_value = true;
      const std::string text = shortened(std::string(token, n));

      // A repeat count r*c or r*: a positive whole number and an asterisk.
      long repeat = 1;
      const char* value = token;
      std::size_t value_length = n;
      if (const void* star = std::memchr(token, '*', n)) {
        const std::size_t count_length = static_cast<const char*>(star) - token;
        repeat = 0;
        bool whole = count_length > 0;
        for (std::size_t k = 0; k < count_length && whole; ++k) {
          whole = is_digit(token[k]);
          // Saturated: anything beyond the values left fills the rest.
          if (whole && repeat <= kDeckValues) repeat = repeat * 10 + (token[k] - '0');
        }
        if (!whole || repeat == 0) {
          return value_error(DeckError::Kind::kBadValue, p, index, text,
                             "the repeat count in " + quoted(text) +
                                 " is not a positive whole number");
        }
        value = token + count_length + 1;
        value_length = n - count_length - 1;
      }
      const int count = static_cast<int>(std::min<long>(repeat, kDeckValues - index));
      if (value_length == 0 && value != token) {
        index += count;  // r*: r empty values
        continue;
      }
      float v = 0.0f;
      switch (read_number(std::string_view(value, value_length), v)) {
        case NumberStatus::kOk:
          break;
        case NumberStatus::kNotNumber:
          return value_error(DeckError::Kind::kBadValue, p, index, text,
                             number_problem(quoted(text), NumberStatus::kNotNumber));
        case NumberStatus::kOutOfRange:
          return value_error(DeckError::Kind::kOutOfRange, p, index, text,
                             number_problem(quoted(text), NumberStatus::kOutOfRange));
      }
      for (int k = 0; k < count; ++k) deck_value(deck, index++) = v;
    }
    return std::nullopt;
  }

  // After the last value: more values on its record are most often a
  // decimal comma ("1,5" reads as 1 and 5) or a value left out earlier, and
  // every value after it is shifted.  A warning, or empty.
  std::string check_rest_of_record() {
    if (stopped_at_slash_) return {};
    int c = in_.peek();
    while (is_blank(c) || c == ',') {
      in_.get();
      c = in_.peek();
    }
    if (c == kLineEnd || c == kEnd || c == '/') return {};
    const Position p = in_.here();
    const std::string text = take_text(true);
    return std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + quoted(text) +
           " after the last value (" + kDeckNames[kDeckValues - 1] +
           ") is ignored: a decimal comma (1,5 for 1.5) or a missing value may have shifted "
           "the values";
  }

  ByteSource& source_;
  Scanner in_;
  bool stopped_at_slash_ = false;
};

}  // namespace

float& deck_value(Deck& deck, int i) { return deck.*kFields.at(static_cast<std::size_t>(i)); }
float deck_value(const Deck& deck, int i) { return deck.*kFields.at(static_cast<std::size_t>(i)); }

DeckResult read_deck(std::FILE* in, std::string* warning) {
  ByteSource source(in);
  return Reader(source).read(warning);
}

DeckResult read_deck(const std::string& bytes, std::string* warning) {
  ByteSource source(bytes);
  return Reader(source).read(warning);
}

DeckResult read_deck_file(const std::string& path, std::string* warning) {
  std::FILE* in = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    DeckError e;
    e.kind = DeckError::Kind::kCannotOpen;
    e.text = path;
    e.message = "cannot open input deck '" + path + "'" +
                (path.empty() ? std::string(": the name is empty") : ": " + std::string(std::strerror(errno)));
    return e;
  }
  DeckResult r = read_deck(in, warning);
  std::fclose(in);
  return r;
}

void set_title(Deck& deck, std::string_view text) {
  deck.title.fill(' ');
  std::copy_n(text.data(), std::min(text.size(), deck.title.size()), deck.title.data());
}

std::string title_text(const Title& title) {
  std::string t(title.data(), title.size());
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

std::string title_text(const Deck& deck) { return title_text(deck.title); }

std::string deck_text(const Deck& deck) {
  // The title in apostrophes, an apostrophe in it doubled.
  std::string out = "'";
  for (const char ch : title_text(deck)) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  out += "'\n\n";
  // Each value in the shortest form that reads back as the same float.
  for (int i = 0; i < kDeckValues; ++i) {
    // A deck has no word for a value that is not a number; the text shows it.
    const float v = deck_value(deck, i);
    out += shortest(v, std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf");
    out += i + 1 < kDeckValues ? ' ' : '\n';
  }
  return out;
}

std::string describe(const DeckError& error, const std::string& source) {
  if (error.kind == DeckError::Kind::kCannotOpen) return error.message;
  return source + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
         error.message;
}

}  // namespace truv
