// Menu choice 4: editing amounts and deleting entries.
#pragma once

void EditEntries();
