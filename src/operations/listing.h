// Menu choice 1: the activity listing with its page pauses.
#pragma once

#include <string>

#include "account/entries.h"

constexpr int PageLimit = 18;

void ListActivity();
void MorePrompt();
// An entry's amount as listed: 2 decimals, a minus in front, right-aligned in 8 (wider
// when needed). Shared by the listing, the report and the editing screen.
std::string ListedAmountText(double amount);
// CheckNo right-aligned in 5 columns.
std::string ListedCheckNo(const std::string& checkNo);
