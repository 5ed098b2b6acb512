#include <cstring>
#include <initializer_list>
#include <string_view>

#include "core/fields.hpp"
#include "report/report.hpp"

namespace truv {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeading = "**  SKEW CULVERT NO SEKKEI ( TRUV )  **";

// A label in its ten columns ("A10": right-aligned, cut to its first ten
// characters), laid out when the program is compiled.
struct Label {
  static constexpr int kWidth = 10;
  char text[kWidth];
  consteval Label(std::string_view s) : text() {
    const std::size_t n = s.size() < kWidth ? s.size() : kWidth;
    for (std::size_t i = 0; i < kWidth; ++i) text[i] = ' ';
    for (std::size_t i = 0; i < n; ++i) text[kWidth - n + i] = s[i];
  }
  consteval Label(const char* s) : Label(std::string_view(s)) {}
};

constexpr std::string_view kKnM2 = "(kN/M2)";

// A label with the value printed under it.
struct Item {
  Label label;
  Real value;
};

// One output record per line, written into one buffer: the report has a
// fixed layout, every line of a fixed width, so that it always fits in
// kCapacity characters.  Every formatted line starts with the blank
// carriage-control column; a line ends after its last item.
class Printer {
 public:
  static constexpr std::size_t kCapacity = 8192;

  // "(A)": the text unchanged, from column 1.
  void text(std::string_view s) {
    put(s);
    end_line();
  }

  // "(1H )": the blank line.
  void blank() { text(" "); }

  // "(1X,A)": the title with all its characters.
  void title(const Title& t) {
    put(' ');
    put(std::string_view(t.data(), t.size()));
    end_line();
  }

  // "(1H ,11A10  )".
  void labels(std::initializer_list<Label> texts) {
    put(' ');
    for (const Label& s : texts) a(s);
    end_line();
  }

  // A label row and the value row under it.
  void pairs(std::initializer_list<Item> items) {
    put(' ');
    for (const Item& it : items) a(it.label);
    end_line();
    put(' ');
    for (const Item& it : items) f(it.value, 10);
    end_line();
  }

  // A label row, a row of one unit under every label, and the value row.
  void pairs_with_unit(const Label& unit, std::initializer_list<Item> items) {
    put(' ');
    for (const Item& it : items) a(it.label);
    end_line();
    put(' ');
    for (std::size_t k = 0; k < items.size(); ++k) a(unit);
    end_line();
    put(' ');
    for (const Item& it : items) f(it.value, 10);
    end_line();
  }

  // The pieces of a line of its own layout: raw text, Aw, Fw.4 and Iw.
  void put(std::string_view s) {
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  void put(char c) { *p_++ = c; }
  void a(std::string_view s, int width) { p_ = put_field_a(p_, s, width); }
  void a(const Label& s) {
    std::memcpy(p_, s.text, Label::kWidth);
    p_ += Label::kWidth;
  }
  void f(const Real& v, int width) { p_ = put_field_f(p_, v.f(), width, 4); }
  void i(long v, int width) { p_ = put_field_i(p_, v, width); }
  void end_line() { put(kLineEnd); }

  std::string take() const { return std::string(buf_, static_cast<std::size_t>(p_ - buf_)); }

 private:
  char buf_[kCapacity];
  char* p_ = buf_;
};

}  // namespace

std::string SS(const Calculation& c) {
  // The values the run hands to the report beside the blocks.
  const Design& d = c.d;
  const Real RSH = d.comd.RSH, EQIVM = c.EQIVM, K1 = c.K1, BETA0 = c.BETA0, BETA = c.BETA;
  const Title& title = c.title;
  const COM1& c1 = d.com1;
  const COM2& c2 = d.com2;
  const COM3& c3 = d.com3;
  const COM4& c4 = d.com4;
  const COM6& c6 = d.com6;
  const COM7& c7 = d.com7;
  const COM8& c8 = d.com8;
  const COM9& c9 = d.com9;
  const COM0& c0 = d.com0;
  const COMB& cb = d.comb;
  const COMC& cc = d.comc;
  Printer p;

  // Page 1: input echo and resultants.
  p.blank();
  p.text(kHeading);
  p.blank();
  p.title(title);
  p.blank();
  p.text("    I N P U T  D A T A  ");
  p.blank();
  p.pairs({{"SITA(DG)", c1.SITA}, {"WSITA(DG)", c1.WSITA}, {"D(M)", c2.D}, {"B(M)", c2.B},
           {"H(M)", c2.H}, {"L(M)", c2.L}, {"T1(M)", c2.T1}, {"T2(M)", c2.T2},
           {"T3(M)", c2.T3}});
  p.blank();
  p.pairs({{"GS(kN/M3)", cb.GS}, {"GC(kN/M3)", cb.GC}, {"K0(-)", cb.K0}, {"PHAI(DEG)", cb.PHAI},
           {"NN(-)", cb.NN}, {"NNW(-)", cb.NNW}, {"MN(-)", cb.MN}, {"LW(M)", c3.LW}});
  p.blank();
  // "(1H ,3A10,A12)" and "(1H ,3F10.4,F12.4)"; the reaction coefficients as
  // handed over by the caller.
  p.put(' ');
  p.a("BETA(-)", 10);
  p.a("BETA0(-)", 10);
  p.a("PL(kN)", 10);
  p.a("PHL(kN/M2)", 12);
  p.end_line();
  p.put(' ');
  p.f(BETA, 10);
  p.f(BETA0, 10);
  p.f(cb.PL, 10);
  p.f(cb.PHL, 12);
  p.end_line();
  p.blank();
  p.blank();
  p.text("    R E S U L T     ");
  p.blank();
  p.pairs({{"DA1(M)", c4.DA1}, {"B0(M)", c2.B0}, {"H0(M)", c2.H0}, {"NX(M)", c1.NX},
           {"NY(M)", c1.NY}});
  p.blank();
  p.pairs({{"LA(M)", c3.LA}, {"LA1(M)", c3.LA1}, {"LA2(M)", c3.LA2}});
  p.blank();
  p.pairs({{"LB(M)", c3.LB}, {"LB11(M)", c3.LB11}, {"LB1(M)", c3.LB1}, {"LBB(M)", c3.LBB},
           {"LB2(M)", c3.LB2}});
  p.blank();
  p.pairs({{"HA1(M)", c4.HA1}, {"HB11(M)", c4.HB11}, {"HB1(M)", c4.HB1}});
  p.blank();
  p.pairs({{"ALFA(-)", c9.ALFA}, {"ALFB(-)", c9.ALFB}});
  p.blank();
  p.pairs({{"PWAX(kN)", c8.PWAX}, {"PWAY(kN)", c8.PWAY}, {"PWBX(kN)", c8.PWBX},
           {"PWBY(kN)", c8.PWBY}, {"MW(kNM)", c8.MW}});
  p.blank();
  p.pairs({{"PA1(kN)", c6.PA1}, {"PA2(kN)", c6.PA2}, {"PAL(kN)", c6.PAL}, {"PB1(kN)", c6.PB1},
           {"PB2(kN)", c6.PB2}, {"PB3(kN)", c6.PB3}, {"PB4(kN)", c6.PB4}, {"PD(kN)", c8.PD}});
  p.blank();
  p.pairs({{"EA1(M)", c6.EA1}, {"EA2(M)", c6.EA2}, {"EPAL(M)", c6.EPAL}, {"EB1(M)", c6.EB1},
           {"EB2(M)", c6.EB2}, {"EB3(M)", c6.EB3}, {"EB4(M)", c6.EB4}, {"ED(M)", c8.ED}});
  p.blank();
  p.pairs({{"PV(kN)", c8.PV}, {"EV(M)", c8.EV}, {"FV(M)", c8.FV}, {"PVI(kN)", c8.PVI},
           {"EVI(M)", c8.EVI}, {"FVI(M)", c8.FVI}});
  p.blank();
  p.pairs({{"GY1A(M)", c7.GY1A}, {"GY2A(M)", c7.GY2A}, {"GYAP(M)", c7.GYAP},
           {"GY1B(M)", c7.GY1B}, {"GY2B(M)", c7.GY2B}, {"GY3B(M)", c7.GY3B},
           {"GY4B(M)", c7.GY4B}, {"GYD(M)", c7.GYD}});
  p.blank();
  // Here the reaction coefficients as stored for the calculation.
  p.pairs({{"BETA(-)", c9.BETA}, {"BETA0(-)", c9.BETA0}, {"BETAA(-)", c9.BETAA},
           {"BETAB(-)", c9.BETAB}, {"K1(-)", K1}});
  p.blank();
  p.pairs({{"DX(-)", c0.DX}, {"DY(-)", c0.DY}, {"DZ(-)", c0.DZ}, {"SI(-)", c0.SI},
           {"SZ(-)", c0.SZ}});

  // Page 2: pressure tables and bottom-slab reaction.  The eject record is
  // carriage return and form feed ("(2A)").
  p.text("\r\f");
  p.text(kHeading);
  p.blank();
  p.title(title);
  p.blank();
  p.text("   SUIHEI DOATSU  ");
  p.blank();
  // "(1H ,A10,  A15  )" and "(1H ,F10.4,F15.4)".
  p.put(' ');
  p.a("RSH(kN)", 10);
  p.a("EQIV.M(kN/M)", 15);
  p.end_line();
  p.put(' ');
  p.f(RSH, 10);
  p.f(EQIVM, 15);
  p.end_line();
  p.blank();
  // "(1H ,A10,10A10)", then the unit row with "(1H ,11A10  )".
  p.labels({"POINT", "Y", "A0", "A01", "B0", "A11", "B11", "A1", "B1"});
  p.labels({" ", "(M)", kKnM2, kKnM2, kKnM2, kKnM2, kKnM2, kKnM2, kKnM2});
  // "(1H ,I10,10F10.4)": point number 0 to 8, then the columns in head order.
  for (int i = 0; i < 9; ++i) {
    p.put(' ');
    p.i(i, 10);
    for (const COMC::Table* column :
         {&cc.Y, &cc.A0PY, &cc.A01PY, &cc.B0PY, &cc.A11PY, &cc.B11PY, &cc.A1PY, &cc.B1PY}) {
      p.f((*column)[i], 10);
    }
    p.end_line();
  }
  p.blank();
  // "(1H ,A10,10X,9F10.4)": the Y column stays blank.
  p.put(' ');
  p.a("D(M)", 10);
  p.put("          ");
  for (const Real* v : {&cc.D0A, &cc.D01A, &cc.D0B, &cc.D11A, &cc.D11B, &cc.D1A, &cc.D1B}) p.f(*v, 10);
  p.end_line();
  p.blank();
  // "(1H ,A19,1X,7F10.4)": the label spans the point and Y columns.
  p.put(' ');
  p.a("DOATSU KEISUU", 19);
  p.put(' ');
  for (const Real* v : {&cc.KEA0, &cc.KEA01, &cc.KEB0, &cc.KEA11, &cc.KEB11, &cc.KEA1, &cc.KEB1}) {
    p.f(*v, 10);
  }
  p.end_line();
  p.blank();
  p.text("   ENCHOKU DOATSU  ");
  p.blank();
  // The dispersion coefficient left by the last evaluation, under the label
  // "ALFA(-)".
  p.pairs({{"ALFA(-)", c9.ALF}});
  p.blank();
  p.pairs_with_unit(kKnM2, {{"PV0A", cc.PV0A}, {"PV0B", cc.PV0B}, {"PV01A", cc.PV01A},
                            {"PV11A", cc.PV11A}, {"PV11B", cc.PV11B}, {"PV1A", cc.PV1A},
                            {"PV1B", cc.PV1B}});
  p.blank();
  p.text("   ENCHOKU DOATSU BUNPU KEIJOU");
  p.blank();
  p.pairs({{"AY11(M)", cc.AY11}, {"BY11(M)", cc.BY11}, {"AY1(M)", cc.AY1}, {"BY1(M)", cc.BY1}});
  p.blank();
  p.text("  TEIBAN REACTION ");
  p.blank();
  p.pairs_with_unit(kKnM2, {{"QA0", cc.QA0}, {"QB0", cc.QB0}, {"QA01", cc.QA01},
                            {"QA11", cc.QA11}, {"QB11", cc.QB11}, {"QA1", cc.QA1},
                            {"QB1", cc.QB1}});
  return p.take();
}

std::string for_character_device(const std::string& file_text) {
  std::string out;
  out.reserve(file_text.size() + 64);
  std::size_t pos = 0;
  while (pos < file_text.size()) {
    std::size_t end = file_text.find(kLineEnd, pos);
    if (end == std::string::npos) end = file_text.size();
    const std::string_view line(file_text.data() + pos, end - pos);
    pos = end + kLineEnd.size();

    // The first character selects the spacing before the line.
    const char control = line.empty() ? ' ' : line.front();
    switch (control) {
      case '0':  // one empty line first
        out += kLineEnd;
        out += kLineEnd;
        break;
      case '1':  // a new page: five line ends on the console
        for (int i = 0; i < 5; ++i) out += kLineEnd;
        break;
      case '+':  // back to the start of the same line
        out += '\r';
        break;
      case '&':  // continue the current line
        break;
      default:  // blank or anything else: a new line
        out += kLineEnd;
        break;
    }
    if (!line.empty()) out.append(line.substr(1));
  }
  // So that whatever follows starts on a fresh line.
  out += kLineEnd;
  return out;
}

}  // namespace truv
