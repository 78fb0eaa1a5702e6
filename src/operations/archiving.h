// Menu choice 6: archiving the balanced account and starting the new one.
#pragma once

#include <string>

// The new current account is written here first, then given the current account's name.
inline constexpr const char* ArchiveWorkName = "Tavol1.NEW";

extern std::string ArchiveName;
extern int CollisionCount;
extern double CarryForwardSum;

void ArchiveAccount();
