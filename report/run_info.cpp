/*
 * Builds the record of a run and turns it into text. Each constant is stored as a pair, the value
 * used and the default one, so what was changed is found later by comparing the two, and the
 * constants text is built from that filtered list. The date comes solely from the text passed in,
 * and no clock is read.
 */
#include "report/run_info.hpp"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace truv {

std::vector<RunInfo::Constant> RunInfo::changed_constants() const {
  std::vector<Constant> out;
  for (const Constant& c : constants) {
    if (c.changed()) out.push_back(c);
  }
  return out;
}

RunInfo make_run_info(std::string_view version, std::string_view source, const Constants& used,
                      const char* source_date_epoch) {
  // The commit is not set here and stays empty unless the caller fills it in.
  RunInfo info;
  info.version = std::string(version);
  info.source = std::string(source);
  const Constants built_in{};
  for (const ConstantInfo& c : kConstants) {
    info.constants.push_back({c.name, c.unit, used.*c.member, built_in.*c.member});
  }
  if (source_date_epoch) info.date = date_of_epoch(source_date_epoch);
  return info;
}

std::string date_of_epoch(std::string_view seconds) {
  if (seconds.empty() || seconds.size() > 12) return {};
  // from_chars would accept a minus sign and stop quietly at a stray letter, so every character is
  // checked first.
  for (char c : seconds) {
    if (c < '0' || c > '9') return {};
  }
  std::int64_t s = 0;
  const auto res = std::from_chars(seconds.data(), seconds.data() + seconds.size(), s);
  if (res.ec != std::errc{}) return {};
  // Days to the civil date (the proleptic Gregorian calendar), counted in
  // 400-year eras from 0000-03-01.
  const std::int64_t z = s / 86400 + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, which puts the leap day last: 951782400 s gives doe 146096, yoe 399,
  // doy 365, mp 11, d 29, so 2000-02-29.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  // Twelve digits can still pass the year 9999, which would not fit the four-digit field.
  if (y > 9999) return {};
  char buf[16];
  auto put = [&](char* at, std::int64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) {
      at[i] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
  };
  put(buf, y, 4);
  buf[4] = '-';
  put(buf + 5, m, 2);
  buf[7] = '-';
  put(buf + 8, d, 2);
  return std::string(buf, 10);
}

namespace {

// The shortest text that reads back as the same float.
std::string shortest(float v) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return res.ec == std::errc{} ? std::string(buf, res.ptr) : std::string("?");
}

}  // namespace

std::string constants_text(const RunInfo& info) {
  std::string out;
  for (const RunInfo::Constant& c : info.changed_constants()) {
    if (!out.empty()) out += "; ";
    out += std::string(c.name) + " = " + shortest(c.value) + " " + std::string(c.unit) +
           " (built-in " + shortest(c.built_in) + ")";
  }
  return out.empty() ? "built-in" : out;
}

}  // namespace truv
