/*
 * Checks calendar dates and converts between their separate parts and a serial day number, whose
 * whole part counts days from 1899-12-30 and whose fraction is the time of day. Both directions go
 * through a day count based on 1970-01-01, which DaysFromCivil and CivilFromDays compute with
 * integer arithmetic. Input out of range raises Error in EncodeDateTime and DateTimeFromSerial,
 * whereas ToSerial and ToString use the fields unchecked.
 */
#include "parsing/DateTime.h"

#include <cmath>
#include <cstdio>

#include "platform/Error.h"

namespace tabuvert {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps the month formula below regular. 1970-01-01 becomes year 1969, day 306 of a year
  // starting in March, and the result is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based year; the last line moves January and
// February back to the next calendar year.
void CivilFromDays(int64_t z, int &y, int &m, int &d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

const int64_t kSerialEpoch = DaysFromCivil(1899, 12, 30);
const int64_t kMsPerDay = 86400000;

} // namespace

bool IsValidDate(int year, int month, int day) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it is used as an index into kDays.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  if (!IsValidDate(year, month, day)) throw Error("Invalid argument to date encode");
  // Hour 24 is refused here, although the hour piece of the date patterns accepts it.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    throw Error("Invalid argument to time encode");
  return TDateTime{year, month, day, hour, minute, second, millisecond};
}

double TDateTime::ToSerial() const {
  double days =
      static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kSerialEpoch);
  double frac = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
  // Before the epoch the fraction still counts forward from midnight, away from zero.
  return days < 0 ? days - frac : days + frac;
}

TDateTime DateTimeFromSerial(double serial) {
  // The bound keeps the cast to int64_t in range but is wider than the years 1 to 9999, so the
  // year is tested again after the conversion.
  if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6) throw Error("Invalid argument to date encode");
  double whole = std::trunc(serial);
  int64_t days = static_cast<int64_t>(whole);
  // The fraction counts forward from midnight for negative serials too: -1.25 is 1899-12-29 06:00,
  // matching ToSerial.
  int64_t ms = static_cast<int64_t>(std::llround(std::fabs(serial - whole) * kMsPerDay));
  // Rounding can reach a full day, which would give hour 24. The carry goes away from zero, so a
  // serial just above -2 becomes day -2 at midnight.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    days += serial < 0 ? -1 : 1;
  }
  TDateTime t;
  CivilFromDays(days + kSerialEpoch, t.year, t.month, t.day);
  if (t.year < 1 || t.year > 9999) throw Error("Invalid argument to date encode");
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

std::string TDateTime::ToString() const {
  char buf[40];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  // Milliseconds appear only when nonzero, padded to three digits: 7 is written as ".007".
  if (millisecond != 0) n += std::snprintf(buf + n, sizeof buf - n, ".%03d", millisecond);
  return std::string(buf, static_cast<size_t>(n));
}

} // namespace tabuvert
