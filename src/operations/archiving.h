// Menu choice 6: archiving the balanced account and starting the new one.
#pragma once

#include <string>

// The new current account is written here first, then given the current account's name.
inline constexpr const char* ArchiveWorkName = "Tavol1.NEW";

extern std::string ArchiveName;
extern int CollisionCount;
extern double CarryForwardSum;

void ArchiveAccount();
// At start: completes an archive that was stopped between its renames (by a crash or a
// power cut), so that the account is either as before it or as after it.
void FinishInterruptedArchive();
