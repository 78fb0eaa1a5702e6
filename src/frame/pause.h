// The continue pause that ends most screens.
#pragma once

#include <string>

// Blinking "Hit any Key to Continue" on screen row 21 with the clock running; the key
// goes to LastKey. Returns with the working window active and foreground colour 15.
void ContinuePrompt();

// A message in the working window: cleared, the text centred in width columns on row 10
// in the colour, a line end, then ContinuePrompt.
void ShowMessage(const std::string& text, int colour, int width = 78);

// A refusal in colour 12 in the working window, on row 10 and, when there is a second
// line, row 11, each cut to the window and centred; then ContinuePrompt. A pending I/O
// code is taken first, so that it cannot silence the screen.
void ShowRefusal(std::string first, std::string second = {});
