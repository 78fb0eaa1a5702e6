// Menu choice 3: the printed activity report.
#pragma once

#include "account/entries.h"

extern int PrinterLineCount;

void PrintActivity();
void PrintRows(const CheckEntry* head);
