#pragma once
// Days and civil dates (proleptic Gregorian), for the program clock.

namespace sk {

// Days since 1970-01-01 of a date.
long daysFromCivil(int year, int month, int day);
void civilFromDays(long days, int& year, int& month, int& day);
int daysInMonth(int year, int month);

}  // namespace sk
