#pragma once
// A calendar date-time value with millisecond precision, and its serial-day form
// (days since 30 December 1899, time of day as the fraction).
#include <cstdint>
#include <string>

namespace tabuvert {

struct TDateTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;

  bool operator==(const TDateTime &) const = default;

  // Days since 30 December 1899 plus the time of day as a fraction.
  double ToSerial() const;
  // "yyyy-mm-dd hh:nn:ss", with ".zzz" appended when the milliseconds are not zero.
  std::string ToString() const;
};

// True when year/month/day name a real day of the proleptic Gregorian calendar (years 1..9999).
bool IsValidDate(int year, int month, int day);
// Builds a value from its parts; parts that form no valid date or time raise
// Error("Invalid argument to date encode") or Error("Invalid argument to time encode").
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
// The value of a serial day number, rounded to the millisecond. Raises the date encode
// error outside years 1..9999 or for a value that is not finite.
TDateTime DateTimeFromSerial(double serial);

} // namespace tabuvert
