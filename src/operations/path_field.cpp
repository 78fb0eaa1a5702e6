// The field for a file's name. It holds characters, not bytes: typed keys are CP437, names
// on disk are UTF-8, and a name's bytes that are no UTF-8 are kept as they are.
#include "operations/path_field.h"

#include <algorithm>
#include <vector>

#include "frame/state.h"
#include "platform/console_io.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/path_names.h"
#include "platform/screen.h"

// Turns keys into a file name and a typed name into a path to open. ReadPathField edits a Field,
// which holds one element per character, so that cursor steps, erasing and scrolling count
// characters; FromUtf8 and ToUtf8 convert at its edges. On Tab it passes the whole text to
// CompletePath, which lists the directory through TypedPath but gives back the name in the form it
// was typed. TypedPath expands "~" first, then puts RunState.TypedNamesFrom before what is still
// relative.
std::string TypedPath(const std::string& typed) {
    std::string path = ExpandHome(typed);
    const std::string& from = RunState.TypedNamesFrom;
    if (path.empty() || path.front() == '/' || from.empty()) return path;
    return from + (from.back() == '/' ? "" : "/") + path;
}

namespace {
constexpr uint8_t EnterCode = 13, EscCode = 27, BackspaceCode = 8, TabCode = 9, DeleteCode = 127;
constexpr uint8_t LeftScan = 75, RightScan = 77, HomeScan = 71, EndScan = 79, DelScan = 83;
// Limits typed characters only; an offered text or a completed name is taken whole.
constexpr size_t MostCharacters = 4096;  // PATH_MAX
// A byte that is no UTF-8 stands for itself in this range (as in Python's file names).
constexpr char32_t RawByteBase = 0xDC00;

using Characters = std::vector<char32_t>;

Characters FromUtf8(const std::string& text) {
    Characters out;
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        size_t length = Utf8CharAt(text, i, c);
        // A byte 0xE9 that starts no valid character becomes 0xDCE9, and ToUtf8 turns it back into
        // 0xE9. The cast matters: where char is signed, the byte would otherwise be negative and
        // land below the range.
        out.push_back(length != 0 ? c : RawByteBase + uint8_t(text[i]));
        i += length != 0 ? length : 1;
    }
    return out;
}

std::string ToUtf8(const Characters& text) {
    std::string out;
    for (char32_t c : text) {
        if (c >= RawByteBase + 0x80 && c <= RawByteBase + 0xFF) {
            out.push_back(char(c - RawByteBase));
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

// One cell for each character, which Draw relies on to place the cursor. The '?' is for display
// only; the text keeps the real character.
char Shown(char32_t c) {
    uint8_t code = Cp437FromUnicode(c);
    return code != 0 ? char(code) : '?';
}

// Cursor stays within 0 and Text.size(), and Width must be at least 1. Offset may lag behind after
// an edit, until Draw brings it back in line.
struct Field {
    int Column, Row, Width;
    Characters Text;
    size_t Cursor = 0;  // characters before the cursor
    size_t Offset = 0;  // the first character shown

    void Draw() {
        // The cursor always stands inside the field, on the last column at the most.
        if (Cursor < Offset) Offset = Cursor;
        // With Width 10, Offset 0 and Cursor 10, Offset becomes 1 and the cursor stands on the
        // tenth column.
        if (Cursor >= Offset + size_t(Width)) Offset = Cursor - size_t(Width) + 1;
        std::string cells;
        for (size_t i = Offset; i < Text.size() && cells.size() < size_t(Width); ++i)
            cells.push_back(Shown(Text[i]));
        // The padding wipes what a longer text left on the row.
        cells.resize(size_t(Width), ' ');
        MoveCursor(Column, Row);
        ConsoleWrite(cells);
        MoveCursor(Column + int(Cursor - Offset), Row);
    }
};

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}
}  // namespace

bool CompletePath(const std::string& typed, int cycle, std::string& completed, bool& several) {
    completed = typed;
    several = false;
    if (typed == "~") {
        completed = "~/";
        return true;
    }
    size_t slash = typed.rfind('/');
    // "docs/re" splits into "docs/" and "re"; without a slash the directory is empty and all of it
    // is the start.
    std::string directory = slash == std::string::npos ? std::string() : typed.substr(0, slash + 1);
    std::string start = typed.substr(directory.size());
    // "~user" alone names a directory too, but no user list is looked through.
    if (directory.empty() && !start.empty() && start[0] == '~') return false;
    std::vector<DirectoryItem> items;
    // TypedPath returns an empty name without adding the base directory, so "." stands in for it.
    if (!ListDirectory(directory.empty() ? TypedPath(".") : TypedPath(directory), items))
        return false;
    // Points into items, which must not change from here on.
    std::vector<const DirectoryItem*> fits;
    for (const DirectoryItem& item : items)
        if (StartsWith(item.Name, start) &&
            (item.Name[0] != '.' || (!start.empty() && start[0] == '.')))
            fits.push_back(&item);
    if (fits.empty()) return false;
    auto whole = [&](const DirectoryItem& item) {
        return directory + item.Name + (item.IsDirectory ? "/" : "");
    };
    several = fits.size() > 1;
    if (!several) {
        completed = whole(*fits.front());
        return true;
    }
    if (cycle > 0) {
        // With three names, cycles 1 to 3 give each in turn and cycle 4 the first again.
        completed = whole(*fits[size_t(cycle - 1) % fits.size()]);
        return true;
    }
    // Starts as the first name and shrinks to what each further one shares: "report" and
    // "register" leave "re".
    std::string shared = fits.front()->Name;
    for (const DirectoryItem* item : fits) {
        size_t same = 0;
        while (same < shared.size() && same < item->Name.size() && shared[same] == item->Name[same])
            ++same;
        shared.resize(same);
    }
    // Never half of a character's bytes.
    while (!shared.empty() && (uint8_t(shared.back()) & 0xC0) == 0x80) shared.pop_back();
    if (!shared.empty() && uint8_t(shared.back()) >= 0xC0) shared.pop_back();
    // The trimming above can leave less than was typed; completed then stays as typed instead of
    // losing characters.
    if (shared.size() > start.size()) completed = directory + shared;
    return true;
}

// Writes text only on leaving, and on Esc as well, so a caller that wants the old name after false
// must have its own copy.
bool ReadPathField(int column, int row, int width, PathFieldKind kind, std::string& text) {
    Field field{column, row, std::max(1, width), FromUtf8(text)};
    field.Cursor = field.Text.size();
    bool offered = !field.Text.empty();
    // Tabs pressed in a row: where several names fit, each further one shows the next.
    int tabs = 0;
    bool several = false;
    std::string tabBase;
    ShowLineCursor();
    for (;;) {
        field.Draw();
        while (!KeyWaiting()) {
        }
        uint8_t key = NextKey();
        bool extended = key == 0;
        // The scan code follows the 0 at once and must be read here, or the next round would take
        // Left's 75 for a typed "K".
        uint8_t scan = extended ? NextKey() : 0;
        bool tab = !extended && key == TabCode;
        if (!tab) tabs = 0;
        if (extended) {
            offered = false;
            switch (scan) {
                case LeftScan:
                    if (field.Cursor > 0) --field.Cursor;
                    break;
                case RightScan:
                    if (field.Cursor < field.Text.size()) ++field.Cursor;
                    break;
                case HomeScan:
                    field.Cursor = 0;
                    break;
                case EndScan:
                    field.Cursor = field.Text.size();
                    break;
                case DelScan:
                    if (field.Cursor < field.Text.size())
                        field.Text.erase(field.Text.begin() + long(field.Cursor));
                    break;
                default:
                    break;
            }
            continue;
        }
        if (key == EnterCode || key == EscCode) {
            text = ToUtf8(field.Text);
            return key == EnterCode;
        }
        if (key == BackspaceCode) {
            offered = false;
            if (field.Cursor > 0) field.Text.erase(field.Text.begin() + long(--field.Cursor));
            continue;
        }
        if (tab) {
            offered = false;
            if (kind != PathFieldKind::Path) continue;
            std::string completed;
            // The first Tab shows the shared part, stores it in tabBase and leaves tabs at 1; the
            // second asks for name 1, the third for name 2. Cycling starts from tabBase because
            // the field by then holds one whole name, which would no longer find the others.
            if (tabs > 0 && several) {
                CompletePath(tabBase, tabs, completed, several);
            } else {
                std::string typed = ToUtf8(field.Text);
                bool found = CompletePath(typed, 0, completed, several);
                // Sounds when nothing fits, or when several names fit but share no more than what
                // was typed.
                if (!found || (several && completed == typed)) ConsoleWrite("\a");
                tabBase = completed;
                tabs = 0;
            }
            ++tabs;
            field.Text = FromUtf8(completed);
            field.Cursor = field.Text.size();
            continue;
        }
        if (key < 32 || key == DeleteCode) continue;
        // Checked before the offered text is cleared, so a rejected key does not wipe it.
        if (kind == PathFieldKind::Digits && (key < '0' || key > '9')) continue;
        if (offered) {
            field.Text.clear();
            field.Cursor = 0;
            field.Offset = 0;
            offered = false;
        }
        // Tested after the clearing, so even an offered text at the limit can be replaced by
        // typing.
        if (field.Text.size() >= MostCharacters) continue;
        field.Text.insert(field.Text.begin() + long(field.Cursor++), Cp437ToUnicode(key));
    }
}
