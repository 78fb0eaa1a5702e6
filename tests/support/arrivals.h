// Terminal input as it arrives: the bytes of each read with the time they came, through
// the program's key decoder, for tests of what the keys become.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/key_decoder.h"

struct Arrival {
    std::string Bytes;        // one read
    long long AtMs = 0;       // when it arrived
    bool TypedAhead = false;  // it had been waiting while the program worked
};

// The keys the reads give on a terminal with the common sequences, once every sequence
// begun has ended; more sequences can be added to the decoder first.
std::vector<KeyPress> DecodeArrivals(const std::vector<Arrival>& arrivals, uint8_t lockFlags = 0,
                                     const std::vector<KeySequence>& extra = {});
// The keys as a readable text: characters as they are, others by name ("<Esc>", "<Up>").
std::string KeyNames(const std::vector<KeyPress>& keys);
