// Date and time pictures: templates whose letter runs stand for fields of a date or a
// time of day; every other character is copied.
#pragma once

#include <cstdint>
#include <string>

#include "support/calendar.h"

using TimeOfDay = int32_t;  // seconds since midnight, -1 no time

// Settings, left at their defaults by the program.
extern char DateSeparator;     // '/'
extern char TimeSeparator;     // ':'
extern std::string AmPmLetters;  // "ap"
extern bool UpperAmPm;         // false

void FillPictureLetter(std::string& picture, char letter, char fill);
void PutPictureNumber(std::string& picture, char letter, int16_t number);
std::string FormatDatePicture(std::string picture, int16_t day, int16_t month, int16_t year);
std::string FormatDayNumberPicture(std::string picture, DayNumber n);
std::string FormatTodayPicture(std::string picture);
void SplitTimeOfDay(TimeOfDay seconds, uint8_t& hours, uint8_t& minutes, uint8_t& secs);
TimeOfDay JoinTimeOfDay(uint8_t hours, uint8_t minutes, uint8_t seconds);
std::string FormatTimePicture(std::string picture, TimeOfDay seconds);
TimeOfDay NowSeconds();
std::string FormatNowPicture(std::string picture);
