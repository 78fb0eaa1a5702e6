// The terminal console: the screen model shown on a real terminal, keys read from it.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"

// The terminal console over ncursesw. Start fails (returns null and says why in
// whyNot) when standard input or output is not a terminal or the terminal is unknown.
std::unique_ptr<Console> StartTerminalConsole(std::string& whyNot);
