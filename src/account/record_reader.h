// The fields of the account layer's own text records (the typed record, the texts files):
// read a line at a time from its start, each reading false when the field is not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "account/account_form.h"
#include "account/entries.h"

struct RecordReader {
    std::string_view In;
    size_t At = 0;

    bool Word(std::string_view word) {
        if (In.substr(At, word.size()) != word) return false;
        At += word.size();
        return true;
    }
    bool Char(char c) { return At < In.size() && In[At] == c && (++At, true); }
    bool Number(uint64_t& value, size_t most) {
        size_t from = At;
        value = 0;
        while (At < In.size() && At - from < most && In[At] >= '0' && In[At] <= '9')
            value = value * 10 + uint64_t(In[At++] - '0');
        return At > from && (At >= In.size() || In[At] < '0' || In[At] > '9');
    }
    bool Day(DayNumber& day) {
        bool negative = Char('-');
        uint64_t value = 0;
        if (!Number(value, 10) || value > (negative ? 2147483648ull : 2147483647ull)) return false;
        day = DayNumber(negative ? -int64_t(value) : int64_t(value));
        return true;
    }
    bool Counted(CheckNoText& text) {
        uint64_t length = 0;
        if (!Number(length, 1) || length > CheckNoLength || !Char(':')) return false;
        if (In.size() - At < length) return false;
        text = CheckNoText(In.substr(At, length));
        At += length;
        return true;
    }
    // The writer's 17 characters, which read back as the amount that made them.
    bool Amount(double& amount) {
        if (In.size() - At < AmountFileWidth) return false;
        std::string_view form = In.substr(At, AmountFileWidth);
        std::string_view token = form.front() == ' ' ? form.substr(1) : form;
        if (!RealTextValue(token, amount)) return false;
        At += AmountFileWidth;
        return true;
    }
};
