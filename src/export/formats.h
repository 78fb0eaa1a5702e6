// One entry as a transaction of a ledger/hledger journal and as a CSV record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "account/entries.h"

// What is known of an entry's clearing: only an account that has been balanced (it has
// an uncleared file) tells cleared entries from uncleared ones.
enum class Clearing : uint8_t { Unknown, Cleared, Uncleared };

// The transaction, ending with a blank line. Its description is the entry's text (UTF-8)
// where it has one, else the word for its code.
std::string JournalTransaction(const CheckEntry& entry, Clearing clearing,
                               std::string_view text = {});
// The account an entry's money comes from or goes to, beside the checking account.
const char* OtherAccount(std::string_view checkNo);
inline constexpr const char* CheckingAccount = "Assets:Checking";
// A comment line of the journal.
std::string JournalComment(const std::string& text);
// The difference of a carried balance, dated day, against account: the comment, then
// the transaction and a blank line.
std::string JournalDifference(DayNumber day, Clearing clearing, double amount, const char* account,
                              const std::string& comment);
// The declarations that strict checks ask for: the dollar, then the accounts in their
// order, then a blank line.
std::string JournalDeclarations(const std::vector<std::string>& accounts);

inline constexpr std::string_view CsvHeader = "date,number,code,amount,cleared,text\r\n";
// The record, ending with CR LF; text is the entry's (UTF-8), empty for none.
std::string CsvRecord(const CheckEntry& entry, Clearing clearing, std::string_view text = {});

// The amount with two decimals and a point, signed, never "-0.00".
std::string CentsText(double amount);
