// The account's entries: the entry record, the codes and the sign convention, the
// in-memory list and its sort by check number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/calendar.h"

constexpr size_t CheckNoLength = 5;

struct CheckEntry {
    std::string CheckNo = " ";  // digits of a check, or a code; at most 5 characters
    DayNumber Date = 0;
    double Amount = 0;
    uint8_t Flag = 0;  // deleted while editing, tagged uncleared while balancing
    CheckEntry* Prev = nullptr;
    CheckEntry* Next = nullptr;
};

// The list of the operation that runs: its head, and the entry being loaded or typed.
extern CheckEntry* EntryListHead;
extern CheckEntry* CurrentEntry;

// A fresh entry, made the CurrentEntry. Never fails: out of memory ends the program.
CheckEntry* NewEntry();
// Links the entry in at the head; Prev is not touched.
void PushEntry(CheckEntry* entry);
// Releases the entry and every entry after it along Next.
void ReleaseEntries(CheckEntry* first);
// Counts entries from the given one along Next.
long CountEntries(const CheckEntry* first);

// The numeric value of a CheckNo (signed 16 bits); 0 for codes and other texts.
int16_t CheckNumberValue(const std::string& checkNo);
// True when the text parses as a number (the parse behind CheckNumberValue).
bool CheckNoIsNumber(const std::string& text);
// That parse: leading blanks, an optional sign, then decimal digits or "$" and hex
// digits making up the rest; false (value 0) when it is no number or overflows 32 bits.
bool IntegerTextValue(std::string_view text, int32_t& value);

// Shows the waiting notice, then sorts the list from EntryListHead in place by
// CheckNumberValue, ascending and stable; each position keeps its Flag, Prev and Next.
void SortByCheckNumber();
// The same ordering without the notice, from the given head.
void SortEntriesByCheckNumber(CheckEntry* head);

// Entry codes.
inline constexpr const char* DepositCode = "DEP";
inline constexpr const char* SecondDepositCode = "XDEP";
inline constexpr const char* BalanceCode = "BAL";
inline constexpr const char* ChargeCode = "SC";
inline constexpr const char* WithdrawalCode = "TELR";
inline constexpr const char* QuitWord = "QUIT";
