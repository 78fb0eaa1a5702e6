// Menu choice 8, and the start with --register: the account as a register a person reads,
// one row per entry in date order with its text and the running balance, changed in place.
#pragma once

void ShowRegister();
