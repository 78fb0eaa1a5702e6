// Menu choice 6: archiving the balanced account and starting the new one.
#pragma once

#include <string>

extern std::string ArchiveName;
extern int CollisionCount;
extern double CarryForwardSum;

void ArchiveAccount();
