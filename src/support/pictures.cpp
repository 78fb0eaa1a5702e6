// Date and time pictures: letter runs of a template filled with the fields of a date
// or a time of day.
#include "support/pictures.h"

#include <utility>

#include "platform/machine.h"
#include "support/text.h"

// Turns dates and times of day into text by overwriting the letter runs of a template such as
// "mm/dd/yy". The picture is cut to a fixed length, the numbers are written over their letters,
// and the separator placeholders are then swapped for the configured characters. Day numbers are
// first split into day, month and year, and seconds into hours, minutes and seconds; the missing
// values NoDate and -1 blank their fields instead. The settings below are globals read at each
// call.
char DateSeparator = '/';
char TimeSeparator = ':';
std::string AmPmLetters = "ap";
bool UpperAmPm = false;

namespace {

constexpr size_t MaxPictureLength = 20;

// Field letters match in either case, but only a-z count as letters here.
bool SameLetter(char a, char b) {
    return AsciiUpper(a) == AsciiUpper(b);
}

void CutPicture(std::string& picture) {
    if (picture.size() > MaxPictureLength) picture.resize(MaxPictureLength);
}

}  // namespace

// Replaces the letter in either case wherever it stands, not just in its first run.
void FillPictureLetter(std::string& picture, char letter, char fill) {
    char upper = AsciiUpper(letter);
    if (picture.find(letter) == std::string::npos && picture.find(upper) == std::string::npos)
        return;
    for (char& c : picture)
        if (AsciiUpper(c) == upper) c = fill;
}

// Right-aligns the number in one run, found by the first lower-case match or else the first
// capital; other runs stay as they are. Digits that do not fit are lost from the left, so 1999 in
// "yy" gives "99".
void PutPictureNumber(std::string& picture, char letter, int16_t number) {
    size_t start = picture.find(letter);
    if (start == std::string::npos) start = picture.find(AsciiUpper(letter));
    if (start == std::string::npos) return;
    size_t end = start;
    while (end + 1 < picture.size() && SameLetter(picture[end + 1], letter)) ++end;

    std::string digits = std::to_string(number);
    std::string text = std::string(digits.size() < 20 ? 20 - digits.size() : 0, ' ') + digits;

    // The walk may run back past the first match: in "Mm" the capital belongs to the
    // same field as the lower-case letter found.
    size_t next = text.size();
    for (size_t i = end + 1; i-- > 0 && next > 0;) {
        char here = picture[i];
        if (!SameLetter(here, letter)) break;
        char c = text[--next];
        // Lower-case positions show leading zeros and capitals keep blanks: 7 gives "07" in "mm"
        // but " 7" in "MM".
        if (c == ' ' && here >= 'a') c = '0';
        picture[i] = c;
    }
}

std::string FormatDatePicture(std::string picture, int16_t day, int16_t month, int16_t year) {
    CutPicture(picture);
    PutPictureNumber(picture, 'm', month);
    PutPictureNumber(picture, 'd', day);
    PutPictureNumber(picture, 'y', year);
    FillPictureLetter(picture, '/', DateSeparator);
    return picture;
}

std::string FormatDayNumberPicture(std::string picture, DayNumber n) {
    CutPicture(picture);
    // The separators are still written, so a missing date keeps the picture's length and shape.
    if (n == NoDate) {
        FillPictureLetter(picture, 'm', ' ');
        FillPictureLetter(picture, 'd', ' ');
        FillPictureLetter(picture, 'y', ' ');
        FillPictureLetter(picture, '/', DateSeparator);
        return picture;
    }
    int16_t day = 0, month = 0, year = 0;
    DateFromDayNumber(n, day, month, year);
    return FormatDatePicture(picture, day, month, year);
}

std::string FormatTodayPicture(std::string picture) {
    return FormatDayNumberPicture(std::move(picture), TodayDayNumber());
}

void SplitTimeOfDay(TimeOfDay seconds, uint8_t& hours, uint8_t& minutes, uint8_t& secs) {
    // No time comes out as 0:00:00, just like midnight, so a caller that must tell them apart has
    // to test the seconds itself.
    if (seconds == -1) {
        hours = minutes = secs = 0;
        return;
    }
    int32_t h = seconds / 3600;
    int32_t m = (seconds - h * 3600) / 60;
    int32_t s = seconds - h * 3600 - m * 60;
    hours = static_cast<uint8_t>(h);
    minutes = static_cast<uint8_t>(m);
    secs = static_cast<uint8_t>(s);
}

// Wraps into 0 to 86399, so the result is never the -1 of no time; 23:59:60 gives 86400 % 86400 =
// 0.
TimeOfDay JoinTimeOfDay(uint8_t hours, uint8_t minutes, uint8_t seconds) {
    int32_t h = hours % 24;
    return (int32_t(minutes) * 60 + h * 3600 + seconds) % 86400;
}

std::string FormatTimePicture(std::string picture, TimeOfDay seconds) {
    CutPicture(picture);
    uint8_t hours = 0, minutes = 0, secs = 0;
    SplitTimeOfDay(seconds, hours, minutes, secs);

    // Only a lower-case 't' selects the 12-hour clock; without it the hour stays as split and an
    // 'e' is left alone. 13:05 in "hh:mm te" gives "01:05 pm".
    size_t ampm = picture.find('t');
    size_t mark = std::string::npos;
    char markLetter = 'm';
    if (ampm != std::string::npos) {
        // A shortened setting falls back to the usual letters rather than reading past it.
        char letter = hours < 12 ? (AmPmLetters.size() > 0 ? AmPmLetters[0] : 'a')
                                 : (AmPmLetters.size() > 1 ? AmPmLetters[1] : 'p');
        if (UpperAmPm) {
            letter = static_cast<char>(UpperChar(static_cast<uint8_t>(letter)));
            markLetter = 'M';
        }
        picture[ampm] = letter;
        mark = picture.find('e');
        // Must follow the choice of letter, which needs the 24-hour value.
        if (hours == 0)
            hours = 12;
        else if (hours >= 13 && hours <= 23)
            hours = static_cast<uint8_t>(hours - 12);
    }

    if (seconds == -1) {
        FillPictureLetter(picture, 'h', ' ');
        FillPictureLetter(picture, 'm', ' ');
        FillPictureLetter(picture, 's', ' ');
    } else {
        PutPictureNumber(picture, 'h', hours);
        PutPictureNumber(picture, 'm', minutes);
        PutPictureNumber(picture, 's', secs);
    }
    FillPictureLetter(picture, ':', TimeSeparator);
    // Last, so that the minute field never takes this letter for its own.
    if (mark != std::string::npos) picture[mark] = markLetter;
    return picture;
}

TimeOfDay NowSeconds() {
    int hour = 0, minute = 0, second = 0, hundredths = 0;
    ReadClockTime(hour, minute, second, hundredths);
    return JoinTimeOfDay(static_cast<uint8_t>(hour), static_cast<uint8_t>(minute),
                         static_cast<uint8_t>(second));
}

std::string FormatNowPicture(std::string picture) {
    return FormatTimePicture(std::move(picture), NowSeconds());
}
