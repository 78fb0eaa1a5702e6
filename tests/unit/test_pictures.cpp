// Date and time pictures: fields, am/pm, blanks for no date or time, the settings.
#include <gtest/gtest.h>

#include <string>

#include "scripted_console.h"
#include "support/pictures.h"

namespace {

// Seconds since midnight, with no range check: At(14, 5, 0) is 14 * 3600 + 5 * 60 = 50700. The
// tables write the absence of a time as a bare -1, which no valid clock time gives.
TimeOfDay At(int h, int m, int s) {
    return h * 3600 + m * 60 + s;
}

// With "te" in the picture the hour runs from 12 through 11, so 00:30 reads 12:30 am and 12:00
// reads 12:00 pm. HH pads the hour with a blank and hh with a zero. For -1 the digits turn blank,
// but the separators stay and the marker still reads am.
TEST(TimePictures, TwelveAndTwentyFourHourForms) {
    const struct {
        TimeOfDay Time;
        const char* Long12;   // "HH:mm:ss te"
        const char* Short12;  // "HH:mm te"
        const char* Plain24;  // "hh:mm:ss"
    } cases[] = {
        {At(0, 0, 0), "12:00:00 am", "12:00 am", "00:00:00"},
        {At(0, 30, 0), "12:30:00 am", "12:30 am", "00:30:00"},
        {At(9, 7, 3), " 9:07:03 am", " 9:07 am", "09:07:03"},
        {At(11, 59, 59), "11:59:59 am", "11:59 am", "11:59:59"},
        {At(12, 0, 0), "12:00:00 pm", "12:00 pm", "12:00:00"},
        {At(13, 0, 0), " 1:00:00 pm", " 1:00 pm", "13:00:00"},
        {At(14, 5, 9), " 2:05:09 pm", " 2:05 pm", "14:05:09"},
        {At(23, 59, 59), "11:59:59 pm", "11:59 pm", "23:59:59"},
        {-1, "  :  :   am", "  :   am", "  :  :  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Time);
        EXPECT_EQ(FormatTimePicture("HH:mm:ss te", c.Time), c.Long12);
        EXPECT_EQ(FormatTimePicture("HH:mm te", c.Time), c.Short12);
        EXPECT_EQ(FormatTimePicture("hh:mm:ss", c.Time), c.Plain24);
    }
}

// A lower-case t alone is enough to switch the hour to the 12-hour form: 13:00 under "hh:mm t"
// gives "01:00 p".
TEST(TimePictures, OtherPictures) {
    const struct {
        const char* Picture;
        TimeOfDay Time;
        const char* Text;
    } cases[] = {
        // Capital T and E are plain text, and the hour stays in 24-hour form.
        {"HH:mm:ss TE", At(15, 0, 0), "15:00:00 TE"},
        {"hh:mm t", At(13, 0, 0), "01:00 p"},
        // Without a t an e is copied.
        {"hh:mm e", At(13, 0, 0), "13:00 e"},
        // A picture is cut to 20 characters.
        {"hh:mm:ss 1234567890123", At(1, 2, 3), "01:02:03 12345678901"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTimePicture(c.Picture, c.Time), c.Text) << c.Picture;
}

// The settings are globals that outlive the test, so each is put back before the next one is
// tried. EXPECT_EQ carries on after a mismatch, so a failure here does not skip the restoring
// lines.
TEST(TimePictures, Settings) {
    TimeSeparator = '.';
    EXPECT_EQ(FormatTimePicture("HH:mm te", At(14, 5, 0)), " 2.05 pm");
    TimeSeparator = ':';
    UpperAmPm = true;
    EXPECT_EQ(FormatTimePicture("HH:mm te", At(14, 5, 0)), " 2:05 PM");
    UpperAmPm = false;
    // The first letter serves the morning and the second the afternoon; the m after it comes from
    // the picture's e, not from this setting.
    AmPmLetters = "vn";
    EXPECT_EQ(FormatTimePicture("HH:mm te", At(9, 5, 0)), " 9:05 vm");
    EXPECT_EQ(FormatTimePicture("HH:mm te", At(19, 5, 0)), " 7:05 nm");
    // A setting cut short must not be read past its end.
    AmPmLetters = "";
    EXPECT_EQ(FormatTimePicture("HH:mm te", At(19, 5, 0)), " 7:05 pm");
    AmPmLetters = "ap";
}

TEST(TimePictures, JoinAndSplit) {
    const struct {
        uint8_t H, M, S;
        TimeOfDay Joined;
    } joins[] = {
        {0, 0, 0, 0},        {24, 0, 0, 0},      {25, 61, 61, 7321},
        {23, 59, 59, 86399}, {10, 32, 5, 37925}, {255, 255, 255, 69555},
    };
    // Fields out of range are added up and wrapped at one day: 25:61:61 is 90000 + 3660 + 61 =
    // 93721, less 86400 gives 7321. 24:00:00 therefore joins to 0.
    for (const auto& c : joins) EXPECT_EQ(JoinTimeOfDay(c.H, c.M, c.S), c.Joined) << int(c.H);

    const struct {
        TimeOfDay Time;
        uint8_t H, M, S;
    } splits[] = {
        {-1, 0, 0, 0}, {0, 0, 0, 0}, {86399, 23, 59, 59}, {3661, 1, 1, 1}, {59, 0, 0, 59},
    };
    for (const auto& c : splits) {
        // Starting from 9 shows that all three outputs are written, even for -1, which splits to
        // the same zeros as midnight.
        uint8_t h = 9, m = 9, s = 9;
        SplitTimeOfDay(c.Time, h, m, s);
        // The casts make the message print numbers; a uint8_t would be streamed as a character.
        EXPECT_TRUE(h == c.H && m == c.M && s == c.S)
            << c.Time << " gave " << int(h) << ":" << int(m) << ":" << int(s);
    }
}

// Each day number is made from a date and formatted back. MM pads with a blank where mm pads with
// a zero, and NoDate blanks the fields while the commas stay.
TEST(DatePictures, TheStatusLinePictures) {
    const char* pictures[] = {"dd,mm,yy", "dd", "yyyy", "yy", "MM", "mm"};
    const struct {
        DayNumber Day;
        const char* Texts[6];
    } cases[] = {
        {DayNumberFromDate(15, 11, 1990), {"15,11,90", "15", "1990", "90", "11", "11"}},
        {DayNumberFromDate(5, 3, 1990), {"05,03,90", "05", "1990", "90", " 3", "03"}},
        {DayNumberFromDate(1, 1, 2000), {"01,01,00", "01", "2000", "00", " 1", "01"}},
        {NoDate, {"  ,  ,  ", "  ", "    ", "  ", "  ", "  "}},
    };
    for (const auto& c : cases)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(FormatDayNumberPicture(pictures[i], c.Day), c.Texts[i])
                << pictures[i] << " on day " << c.Day;
}

// A year wider than its field loses its leading digits, so yy shows 90. The run of 24 letters is
// cut to 20 characters before it is padded.
TEST(DatePictures, OtherPictures) {
    const struct {
        const char* Picture;
        int16_t Day, Month, Year;
        const char* Text;
    } cases[] = {
        {"MM/DD/YYYY", 5, 3, 1990, " 3/ 5/1990"},
        {"mm/dd/yy", 5, 3, 1990, "03/05/90"},
        {"Md", 5, 3, 1990, "35"},
        // Only the first run of a letter is a field.
        {"dd.mm.yy dd", 5, 3, 1990, "05.03.90 dd"},
        {"yyyyyyyyyyyyyyyyyyyyyyyy", 5, 3, 1990, "00000000000000001990"},
        {"YYYYYY", 5, 3, 1990, "  1990"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDatePicture(c.Picture, c.Day, c.Month, c.Year), c.Text) << c.Picture;

    // The '/' in a picture stands for this setting, and it is replaced even when there is no date.
    DateSeparator = '-';
    EXPECT_EQ(FormatDatePicture("dd/mm/yy", 5, 3, 1990), "05-03-90");
    EXPECT_EQ(FormatDayNumberPicture("dd/mm/yy", NoDate), "  -  -  ");
    DateSeparator = '/';
}

// The picture is edited in place and the number is right-aligned in the run found. A minus sign
// counts as one of its characters, so zero padding goes in front of it: -5 in ddd gives "0-5".
// Digits that do not fit are dropped from the left, and a picture without the letter stays as it
// was.
TEST(DatePictures, PutPictureNumber) {
    const struct {
        const char* Picture;
        char Letter;
        int16_t Number;
        const char* Text;
    } cases[] = {
        {"MM/mm", 'm', 7, "MM/07"},  // the lower-case run is found first
        {"Mm", 'm', 7, " 7"},        // the field runs back over the capital
        {"yy", 'y', 1990, "90"},    {"DDD", 'd', -5, " -5"}, {"ddd", 'd', -5, "0-5"},
        {"dd-dd", 'd', 7, "07-dd"}, {"abc", 'd', 7, "abc"},  {"", 'd', 7, ""},
    };
    for (const auto& c : cases) {
        std::string picture = c.Picture;
        PutPictureNumber(picture, c.Letter, c.Number);
        EXPECT_EQ(picture, c.Text) << c.Picture;
    }
}

// Unlike PutPictureNumber, this replaces each occurrence of the letter, in either case, and not
// just the first run.
TEST(DatePictures, FillPictureLetter) {
    const struct {
        const char* Picture;
        char Letter, Fill;
        const char* Text;
    } cases[] = {
        {"HH:mm", 'm', '*', "HH:**"},
        {"Mm/dd", 'M', ' ', "  /dd"},
        {"hh:mm", 'x', '*', "hh:mm"},
        {"a/b/c", '/', '-', "a-b-c"},
    };
    for (const auto& c : cases) {
        std::string picture = c.Picture;
        FillPictureLetter(picture, c.Letter, c.Fill);
        EXPECT_EQ(picture, c.Text) << c.Picture;
    }
}

TEST(DatePictures, TodayAndNowComeFromTheClock) {
    ScriptedConsole console;
    console.Clock.Year = 1990;
    console.Clock.Month = 11;
    console.Clock.Day = 5;
    console.Clock.Hour = 22;
    console.Clock.Minute = 32;
    console.Clock.Second = 5;
    // The hundredths are dropped, not rounded: 22:32:05.99 still counts as second 5.
    console.Clock.Hundredths = 99;
    UseConsole(&console);
    EXPECT_EQ(FormatTodayPicture("dd/mm/yyyy"), "05/11/1990");
    EXPECT_EQ(NowSeconds(), At(22, 32, 5));
    EXPECT_EQ(FormatNowPicture("HH:mm:ss te"), "10:32:05 pm");
    // The console is a local object, so its pointer must not stay installed after the test
    // returns.
    UseConsole(nullptr);
}

}  // namespace
