// The screen model as an SVG picture: 80 x 25 cells in the PC's sixteen colours.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen.h"

// The whole picture; title is shown by viewers as the picture's name.
std::string ScreenSvg(const ScreenModel& model, const std::string& title);
// Text with &, <, > and quotes escaped for XML.
std::string XmlEscaped(const std::string& utf8);
