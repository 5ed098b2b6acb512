// The input deck: a title in apostrophes, one ignored record, and seventeen
// free-form numbers.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

namespace truv {

using Title = std::array<char, 80>;

// A title of blanks, the title of a deck that has none.
inline constexpr Title kBlankTitle = [] {
  Title t{};
  for (char& c : t) c = ' ';
  return t;
}();

// The seventeen numbers in deck order.  A quantity the deck leaves unchanged
// (an empty value, or one after a slash) is 0.
struct Deck {
  Title title = kBlankTitle;
  float B = 0, H = 0, L = 0, T1 = 0, T2 = 0, T3 = 0, D = 0, SITA = 0, WSITA = 0;
  float BETA0 = 0, BETA = 0, PL = 0, PHL = 0, NN = 0, NNW = 0, MN = 0, LW = 0;
};

inline constexpr int kDeckValues = 17;
// Names of the seventeen numbers in deck order.
inline constexpr std::array<const char*, kDeckValues> kDeckNames = {
    "B", "H", "L", "T1", "T2", "T3", "D", "SITA", "WSITA",
    "BETA0", "BETA", "PL", "PHL", "NN", "NNW", "MN", "LW"};

// The 0-based deck index of the quantity `name` ("B", "SITA"), or -1.
constexpr int find_deck_quantity(std::string_view name) {
  for (int i = 0; i < kDeckValues; ++i) {
    if (name == kDeckNames[static_cast<std::size_t>(i)]) return i;
  }
  return -1;
}

// Pointer to the deck field of value `i` (0-based, deck order).
float& deck_value(Deck& deck, int i);
float deck_value(const Deck& deck, int i);

// A number token longer than this is rejected without being converted.
inline constexpr int kMaxValueLength = 1000;
// Offending texts longer than this are cut and end in "...".
inline constexpr int kMaxErrorText = 40;

// Why a deck could not be read.
struct DeckError {
  enum class Kind {
    kNoTitle,        // end of input before the title
    kBadTitle,       // title not enclosed in apostrophes, or bad text after it
    kMissingRecord2, // end of input where the second record should be
    kTooFewValues,   // end of input before all seventeen numbers
    kBadValue,       // a value that is not a number
    kOutOfRange,     // a number beyond the single-precision range
    kReadError,      // the stream reported an error before its end
    kCannotOpen,     // the file could not be opened
  };
  Kind kind = Kind::kBadValue;
  // 1-based position of the offending text; columns count bytes.  For an
  // error at the end of the input, where it ended: just past the last
  // character of the last line.
  long line = 0;
  long column = 0;
  std::string text;     // the offending text, raw bytes (shortened if very long)
  int value_index = 0;  // 1-based number being read (0 when not reading numbers)
  std::string quantity; // its name, e.g. "SITA" (empty when not reading numbers)
  std::string message;  // a complete, human-readable sentence without the source name
};

using DeckResult = std::variant<Deck, DeckError>;

// Reads one deck from a stream of bytes.  Memory use is bounded whatever the
// input: lines are never held whole, and nothing after the seventeenth value
// is read.  Both forms give the same result for the same bytes.
// A UTF-8 byte-order mark before the title is skipped.  When `warning` is
// given it receives "LINE:COLUMN: TEXT" about values left over on the
// record of the last value (empty when there are none).
DeckResult read_deck(std::FILE* in, std::string* warning = nullptr);
DeckResult read_deck(const std::string& bytes, std::string* warning = nullptr);
// Reads the deck in the file `path`.
DeckResult read_deck_file(const std::string& path, std::string* warning = nullptr);

// The title padded with blanks or cut to its 80 characters, as the reader
// stores it.
void set_title(Deck& deck, std::string_view text);
// The title without its trailing blanks: the one trim of every output.
std::string title_text(const Title& title);
std::string title_text(const Deck& deck);
// The deck as a file that reads back to the same deck: the title, an empty
// second line and the seventeen values, each in the shortest form that
// reads back as the same float.
std::string deck_text(const Deck& deck);

// The diagnostic line for an unreadable deck, "SOURCE:LINE:COLUMN: MESSAGE"
// (without a line end), e.g. "standard input:3:12: value 8 of 17 (SITA): 'abc'
// is not a number".
std::string describe(const DeckError& error, const std::string& source);

}  // namespace truv
