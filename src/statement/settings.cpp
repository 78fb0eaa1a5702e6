// The person's settings for reading statement files.
#include "statement/settings.h"

#include <cstdlib>

std::string StatementAccountSetting() {
    const char* setting = std::getenv("TAVOLIN_STATEMENT_ACCOUNT");
    return setting != nullptr ? TrimText(setting) : std::string();
}

DateOrder DateOrderSetting() {
    // TAVOLIN_CSV_DATES is the older name, kept for those who set it.
    for (const char* name : {"TAVOLIN_STATEMENT_DATES", "TAVOLIN_CSV_DATES"}) {
        const char* setting = std::getenv(name);
        if (setting == nullptr) continue;
        std::string value;
        for (const char* c = setting; *c != 0; ++c) value += char(AsciiUpper(*c));
        if (value == "DMY") return DateOrder::DayFirst;
        if (value == "MDY") return DateOrder::MonthFirst;
    }
    return DateOrder::Open;
}
