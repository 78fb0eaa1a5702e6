// Menu choice 2: adding entries.
#pragma once

void AddEntries();
