// Start-up, the main menu and its dispatch, the quit question and shutdown.
#pragma once

void StartUp();
void DrawMainMenu();
void PollMenuKey();
void ConfirmQuit();
void ShutDown();
// The main loop until the quit question is answered Y or y.
void RunMainMenu();
// The main program's order from StartUp to ShutDown; returns the exit code.
int RunTavolin();
