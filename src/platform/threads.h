// Work shared out over the machine's cores, for the few steps on long accounts that
// would otherwise keep the user waiting.
#pragma once

#include <cstddef>

// How many parts RunInParts is worth cutting work into: the cores, at most limit, at least 1.
unsigned UsefulParts(unsigned limit);
// Calls part(context, i) once for every i below parts, the first on the calling thread
// and the others on threads of their own that take no signal, so that the program's
// handlers keep running where they always did. A part whose thread cannot be made runs on
// the calling thread after its own; returns once every part has.
void RunInParts(unsigned parts, void (*part)(void* context, unsigned index), void* context);
template <class Part>
void RunInParts(unsigned parts, Part&& part) {
    RunInParts(
        parts, [](void* context, unsigned index) { (*static_cast<Part*>(context))(index); }, &part);
}
