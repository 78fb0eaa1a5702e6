// A one-line field for a file's name: typed or pasted, completed with Tab, scrolled
// sideways when longer than its place on the row.
#pragma once

#include <string>

enum class PathFieldKind {
    Path,    // any character; Tab completes a file's name
    Digits,  // digits only, no completion
};

// A typed name as the path to open: "~" expanded, a relative name from
// RunState.TypedNamesFrom.
std::string TypedPath(const std::string& typed);

// Reads the field at (column, row) of the active window, width columns wide, in the
// current colours, with text (UTF-8) offered at the start: the first character typed
// replaces it, any other key edits it. Keys: characters, Backspace, Del, Left, Right,
// Home, End, Tab; Enter ends it (true), Esc abandons it (false). text is what stood in
// the field at the end.
bool ReadPathField(int column, int row, int width, PathFieldKind kind, std::string& text);

// What Tab makes of typed, a name typed up to its end. cycle 0: the one name of its
// directory that fits (a directory's with "/" after it), else as much as all that fit
// share; cycle n > 0: the n-th of the names that fit, round. several: more than one fits.
// False, completed as typed, when nothing fits.
bool CompletePath(const std::string& typed, int cycle, std::string& completed, bool& several);
