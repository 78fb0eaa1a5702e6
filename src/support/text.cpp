// Text helpers over code page 437: centring in a line, upper case with the accented
// letters, CSV fields.
#include "support/text.h"

namespace {

// Upper case of 0x81 to 0xA7; accents without a capital of their own lose the accent.
constexpr uint8_t UpperAccented[0xA7 - 0x81 + 1] = {
    0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45,  // 81-88: ü é â ä à å ç ê
    0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F, 0x90,  // 89-90: ë è ï î ì Ä Å É
    0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59,  // 91-98: æ Æ ô ö ò û ù ÿ
    0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41,  // 99-A0: Ö Ü ¢ £ ¥ ₧ ƒ á
    0x49, 0x4F, 0x55, 0xA5, 0xA5, 0x41, 0x4F,        // A1-A7: í ó ú ñ Ñ ª º
};

}  // namespace

std::string CenterText(const std::string& text, char fill, uint8_t width) {
    if (text.size() >= width) return text;
    std::string result(width, fill);
    result.replace((width - text.size()) / 2, text.size(), text);
    return result;
}

uint8_t UpperChar(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
    if (c >= 0x81 && c <= 0xA7) return UpperAccented[c - 0x81];
    return c;
}

std::string UpperText(const std::string& text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(UpperChar(static_cast<uint8_t>(c)));
    return result;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}
