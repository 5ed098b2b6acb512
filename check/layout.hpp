// Where every numeric field of the report stands, found by writing the
// report with the program's own writer for marker values.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace truv::check_internal {

// A printed numeric field: one quantity of the table, or a second echo.
struct FieldInfo {
  std::string key;    // "PD", "A0PY(3)"
  std::string group;  // "resultants"
  int row = 0;
  std::size_t offset = 0;  // of its stored word in a Calculation
  bool input = false;      // read back to rebuild the deck or a constant
  std::string name;        // the deck or constant name for an input
};

struct Slot {
  int field = 0;  // index into Layout::fields
  int start = 0;  // 0-based column of the field's first character
  int width = 0;
};

struct TemplateLine {
  std::string text;         // as the writer prints it for the markers
  std::vector<Slot> slots;  // its numeric fields, left to right
  bool title = false;       // the title line: its text is the report's own
};

struct Layout {
  std::vector<FieldInfo> fields;      // in report order
  std::vector<TemplateLine> pages[2]; // page 1 from its heading on, page 2
};

// Built once, on first use; safe to call from several threads.
const Layout& report_layout();

// The report text split into its two pages' lines from their headings on,
// without the page eject; false if the text is not laid out that way.
bool split_pages(const std::string& text, std::vector<std::string> (&pages)[2]);

}  // namespace truv::check_internal
