// One entry as a transaction of a ledger/hledger journal and as a CSV record.
#pragma once

#include <string>
#include <string_view>

#include "account/entries.h"

// What is known of an entry's clearing: only an account that has been balanced (it has
// an uncleared file) tells cleared entries from uncleared ones.
enum class Clearing { Unknown, Cleared, Uncleared };

// The transaction, ending with a blank line.
std::string JournalTransaction(const CheckEntry& entry, Clearing clearing);

inline constexpr std::string_view CsvHeader = "date,number,code,amount,cleared\r\n";
// The record, ending with CR LF.
std::string CsvRecord(const CheckEntry& entry, Clearing clearing);

// The amount with two decimals and a point, signed, never "-0.00".
std::string CentsText(double amount);
// The date as YYYY-MM-DD.
std::string IsoDateText(DayNumber day);
