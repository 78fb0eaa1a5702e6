// Start-up, the main menu and its dispatch, the quit question and shutdown.
#pragma once

#include <cstdint>

void StartUp();
void DrawMainMenu();
void PollMenuKey();
void ConfirmQuit();
void ShutDown();
// Runs the operation of a menu key "1" to "7", with the summary bar after 2, 4, 5 and 6.
void RunMenuChoice(uint8_t key);
// The main loop until the quit question is answered Y or y.
void RunMainMenu();
// The main program's order from StartUp to ShutDown; returns the exit code.
int RunTavolin();
