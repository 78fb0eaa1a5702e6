// The real program's steps end to end: started on a pseudo-terminal of 80 x 25, keys
// sent as a terminal sends them, the time taken until a text stands on the screen, beside
// the machine's own floor for the same work measured in the same run. Prints tab-separated
// rows (measure, figure, goal).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "long_account.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Just enough of a terminal to know what the screen shows: the text of every cell, for
// the sequences ncurses sends with TERM=xterm-256color.
class Terminal {
public:
    // The same figures go into the window size given to the program, so wrapping, scrolling and
    // cursor limits agree on both sides.
    static constexpr int Rows = 25, Columns = 80;
    Terminal() { Clear(); }

    // The parser's state lives in members, so an escape sequence split between two reads goes on
    // where it stopped.
    void Feed(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) Byte(uint8_t(data[i]));
    }
    // Looks within single rows: a text that wraps onto the next row is not found.
    bool Shows(const std::string& text) const { return RowsShowing(text) > 0; }
    // How many rows show the text.
    int RowsShowing(const std::string& text) const {
        int rows = 0;
        // A row counts once, however many times it holds the text.
        for (const std::string& row : Cells) rows += row.find(text) != std::string::npos;
        return rows;
    }
    std::string Text() const {
        std::string all;
        for (const std::string& row : Cells) all += row + "\n";
        return all;
    }

private:
    // Holds Rows strings of Columns characters each. Every operation must leave both sizes as they
    // are, because Put and Erase index without a check.
    std::vector<std::string> Cells;
    // All zero-based. Top and Bottom are the first and last rows of the scroll region, both
    // included, and Top never passes Bottom.
    int Row = 0, Column = 0, Top = 0, Bottom = Rows - 1, SavedRow = 0, SavedColumn = 0;
    // Set when a character lands in the last column: the cursor stays there and wraps only if
    // another character follows, so filling the bottom row does not scroll the screen by itself.
    bool PendingWrap = false;
    char Last = ' ';
    // What the next byte belongs to: plain text, or the inside of a sequence that must not reach
    // the cells.
    enum class Mode { Text, Escape, Csi, Osc, OscEscape, Charset } State = Mode::Text;
    std::string Params;

    // Blanks the cells only; the cursor and the scroll region stay, and a caller that wants them
    // reset does so itself.
    void Clear() { Cells.assign(Rows, std::string(Columns, ' ')); }
    // Removing the top row first shifts the rest up, so the blank goes in at index Bottom and the
    // rows below the region return to their places. With top 3 and Bottom 10, rows 4 to 10 become
    // 3 to 9 and the blank is row 10.
    void ScrollUp(int top, int count) {
        for (int i = 0; i < count; ++i) {
            Cells.erase(Cells.begin() + top);
            Cells.insert(Cells.begin() + Bottom, std::string(Columns, ' '));
        }
    }
    // The mirror image: the row at Bottom is dropped before the blank goes in at top, which leaves
    // the rows below the region where they were.
    void ScrollDown(int top, int count) {
        for (int i = 0; i < count; ++i) {
            Cells.erase(Cells.begin() + Bottom);
            Cells.insert(Cells.begin() + top, std::string(Columns, ' '));
        }
    }
    // Scrolls only from the region's last row. Below the region the cursor moves down as far as
    // the screen's last row and stays there. The column is kept.
    void LineFeed() {
        if (Row == Bottom)
            ScrollUp(Top, 1);
        else if (Row < Rows - 1)
            ++Row;
    }
    // Carries out a pending wrap before it writes. Eighty characters from column 0 leave the
    // cursor on column 79 with the wrap pending, and the eighty-first goes to column 0 of the next
    // row.
    void Put(char c) {
        if (PendingWrap) {
            Column = 0;
            LineFeed();
            PendingWrap = false;
        }
        Cells[size_t(Row)][size_t(Column)] = c;
        Last = c;
        if (Column == Columns - 1)
            PendingWrap = true;
        else
            ++Column;
    }
    // Splits the collected parameters at semicolons after dropping a leading ? or >. Missing,
    // empty and zero values give the fallback: "12;40" gives 12 and 40, while ";5" gives the
    // fallback for index 0 and 5 for index 1.
    int Param(size_t index, int fallback) const {
        std::vector<int> values;
        std::string p = Params;
        if (!p.empty() && (p[0] == '?' || p[0] == '>')) p.erase(0, 1);
        size_t start = 0;
        for (;;) {
            size_t end = p.find(';', start);
            std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
            values.push_back(part.empty() ? -1 : std::atoi(part.c_str()));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (index >= values.size() || values[index] <= 0) return fallback;
        return values[index];
    }
    // Blanks the columns from "from" up to but not including "to", so a caller that means to
    // include the cursor passes Column + 1.
    void Erase(int row, int from, int to) {
        for (int c = from; c < to; ++c) Cells[size_t(row)][size_t(c)] = ' ';
    }
    // Acts on a complete control sequence by its final byte, with n as its count, 1 when none is
    // given.
    void Csi(char final) {
        int n = Param(0, 1);
        PendingWrap = false;
        switch (final) {
            case 'H':
            case 'f':
                // Sequences count from 1 and the cells from 0: "12;34H" gives row 11 and column
                // 33. Clamping keeps a position beyond the screen inside Cells.
                Row = std::clamp(Param(0, 1) - 1, 0, Rows - 1);
                Column = std::clamp(Param(1, 1) - 1, 0, Columns - 1);
                break;
            case 'A': Row = std::max(Row - n, 0); break;
            case 'B': Row = std::min(Row + n, Rows - 1); break;
            case 'C': Column = std::min(Column + n, Columns - 1); break;
            case 'D': Column = std::max(Column - n, 0); break;
            case 'G': Column = std::clamp(n - 1, 0, Columns - 1); break;
            case 'd': Row = std::clamp(n - 1, 0, Rows - 1); break;
            case 'J': {
                // Mode 0 clears from the cursor to the end of the screen, 1 from the start up to
                // and including the cursor, and other modes the whole screen; the cursor does not
                // move.
                int mode = Param(0, 0);
                if (mode == 0) {
                    Erase(Row, Column, Columns);
                    for (int r = Row + 1; r < Rows; ++r) Erase(r, 0, Columns);
                } else if (mode == 1) {
                    for (int r = 0; r < Row; ++r) Erase(r, 0, Columns);
                    Erase(Row, 0, Column + 1);
                } else {
                    Clear();
                }
                break;
            }
            case 'K': {
                // The same three modes, held to the cursor's row.
                int mode = Param(0, 0);
                if (mode == 0) Erase(Row, Column, Columns);
                else if (mode == 1) Erase(Row, 0, Column + 1);
                else Erase(Row, 0, Columns);
                break;
            }
            // Blanks in place; unlike the deletion below, it pulls nothing in from the right.
            case 'X': Erase(Row, Column, std::min(Column + n, Columns)); break;
            case '@': {
                std::string& line = Cells[size_t(Row)];
                // Pushes the rest of the row to the right; the resize then cuts off what went past
                // the last column.
                line.insert(size_t(Column), size_t(n), ' ');
                line.resize(Columns);
                break;
            }
            case 'P': {
                std::string& line = Cells[size_t(Row)];
                // Pulls the rest of the row left, and the resize fills the end with blanks.
                // Deleting 3 characters at column 78 takes only the 2 that are there.
                line.erase(size_t(Column), size_t(std::min(n, Columns - Column)));
                line.resize(Columns, ' ');
                break;
            }
            case 'L':
                // Inserts lines by scrolling down the part of the region that begins at the
                // cursor's row. The count is cut to the rows left in it, and a cursor outside the
                // region changes nothing.
                if (Row >= Top && Row <= Bottom) ScrollDown(Row, std::min(n, Bottom - Row + 1));
                break;
            case 'M':
                if (Row >= Top && Row <= Bottom) ScrollUp(Row, std::min(n, Bottom - Row + 1));
                break;
            case 'S': ScrollUp(Top, n); break;
            case 'T': ScrollDown(Top, n); break;
            case 'r':
                // Sets the scroll region and homes the cursor. Without parameters the region is
                // the whole screen; Bottom is held to no less than Top, which the scrolling relies
                // on.
                Top = std::clamp(Param(0, 1) - 1, 0, Rows - 1);
                Bottom = std::clamp(Param(1, Rows) - 1, Top, Rows - 1);
                Row = Column = 0;
                break;
            case 'b':
                // Goes through Put, so a repeated character wraps and scrolls like one sent in
                // full.
                for (int i = 0; i < n; ++i) Put(Last);
                break;
            default: break;  // colours, modes and reports change no text
        }
    }
    // Moves the state machine on by one byte. Sequences that change no text are still consumed
    // whole, or their letters would appear in the cells and upset the searches.
    void Byte(uint8_t b) {
        switch (State) {
            case Mode::Text:
                if (b == 27) {
                    State = Mode::Escape;
                } else if (b == '\r') {
                    Column = 0;
                    PendingWrap = false;
                } else if (b == '\n' || b == 11 || b == 12) {
                    LineFeed();
                    PendingWrap = false;
                } else if (b == 8) {
                    if (Column > 0) --Column;
                    PendingWrap = false;
                } else if (b == '\t') {
                    // Goes to the next multiple of eight: from column 5 to 8, and from 77 to 79,
                    // since 80 is off the screen.
                    Column = std::min((Column / 8 + 1) * 8, Columns - 1);
                } else if (b >= 32 && b < 127) {
                    Put(char(b));
                } else if (b >= 0xC0) {
                    // Continuation bytes, 0x80 to 0xBF, match no branch and are dropped, so a
                    // character of two or three bytes still fills a single cell.
                    Put('#');  // the first byte of a character beyond ASCII: one cell
                }
                break;
            case Mode::Escape:
                // Back to text unless a branch below begins a longer sequence, so an unknown
                // escape ends with its second byte.
                State = Mode::Text;
                if (b == '[') {
                    State = Mode::Csi;
                    Params.clear();
                } else if (b == ']') {
                    State = Mode::Osc;
                } else if (b == '(' || b == ')' || b == '*' || b == '+') {
                    // One more byte names the character set; it has a state of its own so that the
                    // B of ESC ( B is not printed.
                    State = Mode::Charset;
                } else if (b == '7') {
                    SavedRow = Row;
                    SavedColumn = Column;
                } else if (b == '8') {
                    Row = SavedRow;
                    Column = SavedColumn;
                } else if (b == 'M') {
                    // Up one row, or a blank row scrolled in when the cursor stands on the
                    // region's first.
                    if (Row == Top) ScrollDown(Top, 1);
                    else if (Row > 0) --Row;
                } else if (b == 'D') {
                    LineFeed();
                } else if (b == 'E') {
                    Column = 0;
                    LineFeed();
                } else if (b == 'c') {
                    Clear();
                    Row = Column = Top = 0;
                    Bottom = Rows - 1;
                }
                break;
            case Mode::Csi:
                // A final byte lies in 0x40 to 0x7E. Digits, semicolons and the question mark lie
                // below that range and are kept for Param.
                if (b >= 0x40 && b <= 0x7E) {
                    Csi(char(b));
                    State = Mode::Text;
                } else {
                    Params.push_back(char(b));
                }
                break;
            case Mode::Osc:
                // An operating system command, such as one setting a window title, ends with BEL
                // or with ESC and a backslash; its text is dropped.
                if (b == 7) State = Mode::Text;
                else if (b == 27) State = Mode::OscEscape;
                break;
            case Mode::OscEscape: State = b == '\\' ? Mode::Text : Mode::Osc; break;
            case Mode::Charset: State = Mode::Text; break;
        }
    }
};

// The program on its own pseudo-terminal.
class Session {
public:
    // Starts the program on a pseudo-terminal of the Terminal's size. The clock is read before the
    // fork, so a start-up time includes creating the process and loading the program.
    Session(const std::string& program, const fs::path& dir) {
        struct winsize size {};
        size.ws_row = Terminal::Rows;
        size.ws_col = Terminal::Columns;
        Started = Clock::now();
        // The child comes back with the slave side as its standard input, output and error; the
        // parent keeps the master side to type into and read from.
        Pid = forkpty(&Master, nullptr, nullptr, &size);
        if (Pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            // Terminal understands what ncurses sends for this type, so the TERM and locale of
            // whoever runs the benchmark must not decide it.
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (Pid < 0) {
            std::perror("forkpty");
            std::exit(1);
        }
        // Pump reads until nothing is left and Send writes until the input queue is full; on a
        // blocking descriptor either would hang at that point.
        fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
    }
    ~Session() {
        // Quit sets Pid to -1 once it has reaped the program, so the signal cannot reach another
        // process that was given the same number. When a step returns early, the program is killed
        // and reaped here.
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        close(Master);
    }
    Clock::time_point StartTime() const { return Started; }

    // When the terminal takes no more input, reads the program's output instead: a program stuck
    // writing to a full output queue would never get to its keys.
    void Send(const std::string& keys) {
        size_t done = 0;
        while (done < keys.size()) {
            ssize_t n = write(Master, keys.data() + done, keys.size() - done);
            if (n > 0) done += size_t(n);
            else Pump(5);
        }
    }
    // Waits for the text; with flood set, keeps the keyboard full of that key meanwhile.
    bool WaitFor(const std::string& text, double seconds, char flood = 0) {
        // A text already on the screen ends the wait at once, so the caller must choose one that
        // the screen before the key does not show.
        Clock::time_point start = Clock::now();
        std::string keys(4096, flood);
        while (!Screen.Shows(text)) {
            if (MillisecondsSince(start) > seconds * 1000) {
                std::fprintf(stderr, "steps: no \"%s\" on the screen:\n%s", text.c_str(),
                             Screen.Text().c_str());
                return false;
            }
            if (flood != 0) {
                // Puts in as many keys as fit; with the non-blocking descriptor a full queue is no
                // failure here.
                ssize_t ignored = write(Master, keys.data(), keys.size());
                (void)ignored;
            }
            Pump(flood != 0 ? 1 : 50);
        }
        return true;
    }
    // Waits until the text stands on at least that many rows.
    bool WaitForRows(const std::string& text, int rows, double seconds) {
        Clock::time_point start = Clock::now();
        while (Screen.RowsShowing(text) < rows) {
            if (MillisecondsSince(start) > seconds * 1000) {
                std::fprintf(stderr, "steps: \"%s\" not on %d rows:\n%s", text.c_str(), rows,
                             Screen.Text().c_str());
                return false;
            }
            Pump(1);
        }
        return true;
    }
    // Reads until the program has sent nothing for a while, so that a screen drawn in
    // several pieces is whole before the next key is timed.
    void Settle() {
        // Returns after 30 ms of silence, and each output starts that wait anew. The silence would
        // distort a measurement, so the steps call this before their clock starts or after it has
        // been read.
        for (;;) {
            struct pollfd in {Master, POLLIN, 0};
            if (poll(&in, 1, 30) <= 0) return;
            Pump(0);
        }
    }
    // Resident and peak memory in kB, from the process's status.
    long Memory(const char* field) const {
        // Gives -1 when the file cannot be opened or has no such field. The colon test wants the
        // whole name, so a longer name beginning with the same letters does not match. For "VmRSS:
        // 5120 kB", atol skips the blanks and gives 5120.
        FILE* status = std::fopen(("/proc/" + std::to_string(Pid) + "/status").c_str(), "r");
        if (status == nullptr) return -1;
        char line[256];
        long kb = -1;
        size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::strncmp(line, field, length) == 0 && line[length] == ':') kb = std::atol(line + length + 1);
        std::fclose(status);
        return kb;
    }
    // Leaves through the menu and waits up to ten seconds for the exit, still reading so that the
    // program's last output cannot block it. If the program stays, the destructor kills it.
    void Quit() {
        Send("7");
        if (!WaitFor("realy want to Quit", 10)) return;
        Send("y");
        Clock::time_point start = Clock::now();
        while (MillisecondsSince(start) < 10000) {
            Pump(20);
            int status = 0;
            if (waitpid(Pid, &status, WNOHANG) == Pid) {
                Pid = -1;
                return;
            }
        }
    }

private:
    int Master = -1;
    pid_t Pid = -1;
    Clock::time_point Started;
    Terminal Screen;

    // Waits up to the timeout for output, then feeds the screen until read has no more. Screen
    // changes nowhere else, so a wait that did not call this would never see new text.
    void Pump(int timeoutMs) {
        struct pollfd in {Master, POLLIN, 0};
        if (poll(&in, 1, timeoutMs) <= 0) return;
        char buffer[65536];
        for (;;) {
            ssize_t n = read(Master, buffer, sizeof buffer);
            if (n <= 0) break;
            Screen.Feed(buffer, size_t(n));
        }
    }
};

// Sorts a copy, so the caller's order is kept. Needs at least one value; of an even number it
// takes the upper of the middle two, 3 for 1, 2, 3, 4.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The bank's CSV of the account's last days, about 200 lines: each entry of those days as
// the bank shows it (checks by their numbers), so that all of them clear; with
// disagreeing set, one check's amount differs and three lines the account lacks come
// after them, so that the review has something to settle.
std::string StatementBytes(const std::vector<BenchEntry>& entries, bool disagreeing) {
    // At least 1, because the next line divides by it.
    size_t count = std::max<size_t>(entries.size(), 1);
    // Enough days for about 200 entries: 200 * 5000 / 1,000,000 is 1 day, and 10,000 entries need
    // 100 days. The clamp keeps one day for larger accounts and stops at all 5000 for small ones.
    int span = int(std::clamp<size_t>(200 * size_t(Days) / count, 1, size_t(Days)));
    int from = FirstDay + Days - span;
    std::string csv = "Date,Check,Description,Amount\n";
    bool differs = disagreeing;
    for (const BenchEntry& e : entries) {
        if (e.Day < from || e.CheckNo == "BAL") continue;
        // A leading digit marks a check. A code such as SC goes out as the description, with the
        // check column left empty.
        bool check = std::isdigit(static_cast<unsigned char>(e.CheckNo[0])) != 0;
        double amount = e.Amount;
        // The flag is cleared with the first check in the range, so no other amount is changed.
        if (check && differs) {
            amount -= 1;
            differs = false;
        }
        char text[128];
        std::snprintf(text, sizeof text, "%s,%s,%s,%.2f\n", IsoDateText(e.Day).c_str(),
                      check ? e.CheckNo.c_str() : "", check ? ("CHECK " + e.CheckNo).c_str() : e.CheckNo.c_str(), amount);
        csv += text;
    }
    if (disagreeing)
        for (int i = 0; i < 3; ++i)
            csv += IsoDateText(FirstDay + Days - 1) + ",,BANK FEE " + std::to_string(i) + ",-0.0" +
                   std::to_string(i + 1) + "\n";
    return csv;
}

// The program run once without a terminal, as --match is, from dir: its time from start
// to exit and its peak memory (kB). Run from a fresh process of this program's own, since
// a child forked from this one would count its parent's memory as its own until exec.
bool Measure(const std::string& program, const std::string& dir, const std::vector<std::string>& args,
             double& ms, long& peakKb) {
    Clock::time_point start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        // Sends the program's own output away, because standard output here is the pipe on which
        // RunCommand reads the two figures.
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // execv wants the program's name first and a null pointer last; it does not change the
        // strings, which is why the const can be cast away.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0) return false;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    ms = MillisecondsSince(start);
    peakKb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs this program again with --measure and reads back its "ms kB" line. A non-zero exit or a
// missing figure counts as a failure.
bool RunCommand(const std::string& program, const fs::path& dir, const std::vector<std::string>& args,
                double& ms, long& peakKb) {
    // The link is resolved here, since inside the shell's command it would lead to the shell's own
    // executable. The quotes keep a path with blanks in one argument.
    std::string command = "'" + fs::read_symlink("/proc/self/exe").string() + "' --measure '" +
                          dir.string() + "' '" + program + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    FILE* answer = popen(command.c_str(), "r");
    if (answer == nullptr) return false;
    int got = std::fscanf(answer, "%lf %ld", &ms, &peakKb);
    return pclose(answer) == 0 && got == 2;
}

// write may take only part of the bytes, so each round goes on from where the last one stopped.
// With sync set, the wait for the disk falls within the caller's timing.
void WriteFile(const fs::path& path, const std::string& bytes, bool sync) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    if (sync) fsync(fd);
    close(fd);
}

// The floors: what the machine needs to read the file, and to write it again safely.
double PlainRead(const fs::path& path) {
    Clock::time_point start = Clock::now();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    static char buffer[1 << 16];
    size_t total = 0;
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) total += size_t(n);
    close(fd);
    double ms = MillisecondsSince(start);
    // Reading nothing from a file that has bytes ends the program, since a floor of almost no time
    // would make the ratios meaningless.
    if (total == 0 && fs::file_size(path) != 0) std::exit(1);
    return ms;
}

double SyncedWrite(const fs::path& dir, const std::string& bytes) {
    Clock::time_point start = Clock::now();
    // Written under a temporary name, synced and then renamed, so all three are in the floor; the
    // copy is removed after the clock has been read.
    WriteFile(dir / "copy.tmp", bytes, true);
    fs::rename(dir / "copy.tmp", dir / "copy");
    double ms = MillisecondsSince(start);
    fs::remove(dir / "copy");
    return ms;
}

// The floor of keeping a typed entry: one line appended to a small file and synced, at
// the median of many, each after a pause as between keys typed by hand (a sync that
// follows another at once is quicker than one on its own).
double SmallSync(const fs::path& dir) {
    int fd = open((dir / "small").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const char line[] = "add 3:101 142750 -1.2500000000E+01 0123456789abcdef\n";
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        // The pause comes before the clock is started, so it is not counted.
        usleep(30 * 1000);
        Clock::time_point start = Clock::now();
        // The closing null of the array is left out of what is written.
        if (write(fd, line, sizeof line - 1) < 0 || fdatasync(fd) != 0) std::exit(1);
        times.push_back(MillisecondsSince(start));
    }
    close(fd);
    fs::remove(dir / "small");
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A step fills in only what it measures: Entries and Echoes stay empty except for Step::Entry, and
// IdleKb stays 0 for Step::Match, which never reaches a menu.
struct Outcome {
    double Ms = 0;
    std::vector<double> Entries, Echoes;  // each Enter on an amount, each digit echoed
    long IdleKb = 0;  // resident at the menu afterwards
    long PeakKb = 0;
};

enum class Step { Start, Listing, Adding, Entry, Balancing, Archiving, Match, StatementFile, Review };

// One run of the program in a fresh directory holding the account (and an uncleared
// file for archiving), timing the step and reading the memory back at the menu.
bool RunStep(const std::string& program, const fs::path& root, const std::string& account,
             Step step, Outcome& out, const std::string& statement = "") {
    // One path serves all runs, so it is emptied first: a file left by an earlier run would change
    // what the program finds.
    fs::path dir = root / "run";
    fs::remove_all(dir);
    fs::create_directory(dir);
    WriteFile(dir / CurrentAccountName, account, false);
    if (step == Step::Archiving) WriteFile(dir / UnclearedName, "101\r\n142750\r\n-2.5500000000E+01\r\n", false);
    if (!statement.empty()) WriteFile(dir / "bank.csv", statement, false);
    const double patience = 60;
    // Needs no terminal, so it goes through RunCommand and returns before a Session is made.
    if (step == Step::Match) {
        long peak = 0;
        bool done = RunCommand(program, dir, {"--match=bank.csv"}, out.Ms, peak);
        out.PeakKb = peak;
        fs::remove_all(dir);
        return done;
    }
    Session run(program, dir);
    if (!run.WaitFor("SELECT OPTION", patience)) return false;
    // Only Step::Start is timed from here; the others read the clock again just before the key
    // they measure. Step::Start also skips the settling, whose 30 ms of silence would be added to
    // its time.
    Clock::time_point start = run.StartTime();
    if (step != Step::Start) run.Settle();
    switch (step) {
        case Step::Start:
        case Step::Match: break;
        case Step::Listing:
            start = Clock::now();
            run.Send("1");
            if (!run.WaitFor("<< MORE >>", patience)) return false;
            // The time ends with the first page. The blanks that then flood the keyboard bring the
            // listing to its end, so the memory read afterwards covers all of it.
            out.Ms = MillisecondsSince(start);
            if (!run.WaitFor("SELECT OPTION", 600, ' ')) return false;
            break;
        case Step::Adding:
            run.Send("2");
            if (!run.WaitFor("Type QUIT After Check No.", patience)) return false;
            run.Settle();
            // Read after the adding screen has settled, so the time holds only what QUIT sets off.
            start = Clock::now();
            run.Send("QUIT\r");
            if (!run.WaitFor("SELECT OPTION", patience)) return false;
            break;
        case Step::Entry: {
            // Each entry is kept on disk before the next prompt.
            // The prompts stand at column 34 of the entry area, where no instruction does.
            const std::string margin(33, ' ');
            run.Send("2");
            if (!run.WaitFor("Type QUIT After Check No.", patience)) return false;
            for (int entry = 1; entry <= 2; ++entry) {
                // Types check number 101 or 102, an Enter with nothing before it, and an amount
                // that still lacks its last digit; that digit is sent and timed on its own.
                run.Send(std::to_string(100 + entry) + "\r\r12.5");
                // The first entry's 12.50 also contains 12.5, so at the second entry two rows must
                // match before the new amount counts as drawn.
                if (!run.WaitForRows(margin + "Amount     12.5", entry, patience)) return false;
                run.Settle();
                // The terminal's own share: a digit echoed, which keeps nothing on disk.
                Clock::time_point echoed = Clock::now();
                run.Send("0");
                if (!run.WaitForRows(margin + "Amount     12.50", entry, patience)) return false;
                out.Echoes.push_back(MillisecondsSince(echoed));
                run.Settle();
                Clock::time_point typed = Clock::now();
                run.Send("\r");
                // Each finished entry leaves its prompt standing and the next adds one: two rows
                // after the first entry, three after the second.
                if (!run.WaitForRows(margin + "Check No.", entry + 1, patience)) return false;
                out.Entries.push_back(MillisecondsSince(typed));
            }
            // The entries' own peak, before QUIT sorts and saves.
            out.PeakKb = run.Memory("VmHWM");
            run.Send("QUIT\r");
            if (!run.WaitFor("SELECT OPTION", patience)) return false;
            break;
        }
        case Step::Balancing:
            run.Send("5");
            if (!run.WaitFor("F1 to Save/End", patience)) return false;
            run.Settle();
            start = Clock::now();
            // The bytes xterm sends for F9, then those for F1; the clock covers both keys.
            run.Send("\x1b[20~");
            run.Send("\x1bOP");
            if (!run.WaitFor("SELECT OPTION", patience)) return false;
            break;
        case Step::StatementFile:
        case Step::Review:
            // F3 with the newest statement file offered, to the row's note (every line
            // cleared) or to the review.
            run.Send("5");
            if (!run.WaitFor("F1 to Save/End", patience)) return false;
            run.Settle();
            start = Clock::now();
            run.Send("\x1bOR");
            if (!run.WaitFor("Statement file:", patience)) return false;
            run.Send("\r");
            if (!run.WaitFor(step == Step::Review ? "Statement file bank.csv" : "file starts", patience))
                return false;
            // Taken before the way back to the menu, which is not part of the step.
            out.Ms = MillisecondsSince(start);
            if (step == Step::Review) {
                run.Settle();
                // F1 leaves the review for the balancing screen, from which the Escape below leads
                // to the menu.
                run.Send("\x1bOP");
                if (!run.WaitFor("F1 to Save/End", patience)) return false;
            }
            run.Settle();
            run.Send("\x1b");
            if (!run.WaitFor("SELECT OPTION", patience)) return false;
            break;
        case Step::Archiving:
            start = Clock::now();
            run.Send("6");
            if (!run.WaitFor("Balanced Account Saved on disk as", patience)) return false;
            out.Ms = MillisecondsSince(start);
            run.Send(" ");
            if (!run.WaitFor("SELECT OPTION", patience)) return false;
            break;
    }
    // Steps that took their time above must not have it overwritten with one that includes the
    // rest of the way to the menu. Step::Entry leaves Ms at 0 and gives its times in Entries.
    if (step != Step::Listing && step != Step::Archiving && step != Step::Entry &&
        step != Step::StatementFile && step != Step::Review)
        out.Ms = MillisecondsSince(start);
    usleep(100 * 1000);
    out.IdleKb = run.Memory("VmRSS");
    // VmHWM never falls while the program runs, so reading it again for Step::Entry would take in
    // the work done at QUIT.
    if (step != Step::Entry) out.PeakKb = run.Memory("VmHWM");
    run.Quit();
    fs::remove_all(dir);
    return true;
}

// What a step's time is held against: the empty start and a plain read of the file,
// the plain read alone, the plain read and the same bytes written with fsync, or one
// fdatasync of a small file.
// The statement's steps are held against the start to the menu with the same account.
enum class Floor { StartAndRead, Read, ReadAndSyncedWrite, SmallSync, Start };

// Name is printed in the rows and is also what STEPS_ONLY is matched against, so a new wording
// changes both.
struct StepInfo {
    Step Kind;
    const char* Name;
    Floor Against;
    double Goal;          // times the floor
    double PeakPerEntry;  // bytes an entry beyond the empty program, at most
};

// Start must come first: main takes from it the time that the Floor::Start steps are divided by.
constexpr StepInfo Steps[] = {
    {Step::Start, "start to the menu with the summary bar", Floor::StartAndRead, 5, 48},
    {Step::Listing, "1 to the listing's first page", Floor::Read, 8, 48},
    {Step::Adding, "QUIT in adding back to the menu", Floor::ReadAndSyncedWrite, 6, 64},
    {Step::Entry, "Enter on an amount in adding to the next prompt", Floor::SmallSync, 3, 48},
    {Step::Balancing, "F9 + F1 in balancing back to the menu", Floor::ReadAndSyncedWrite, 5, 48},
    {Step::Archiving, "6 archive to its message", Floor::StartAndRead, 4, 48},
    {Step::Match, "--match of a 200-line statement, start to exit", Floor::Start, 2, 64},
    {Step::StatementFile, "F3 with a 200-line statement to the row's note", Floor::Start, 2, 64},
    {Step::Review, "F3 with a 200-line statement to its review", Floor::Start, 2, 64},
};

// STEPS_ONLY="F3|--match" runs only the steps whose names hold one of the words, and the
// start to the menu, which they are held against.
bool Chosen(const StepInfo& step) {
    const char* only = std::getenv("STEPS_ONLY");
    if (only == nullptr || *only == '\0' || step.Kind == Step::Start) return true;
    std::string words = only;
    // For "F3|--match" the words run from 0 to 2 and from 3 to 10; from then becomes 11, past the
    // length of 10, and the loop ends. Empty words are passed over, because find would see them in
    // every name.
    for (size_t from = 0; from <= words.size();) {
        size_t end = std::min(words.find('|', from), words.size());
        std::string word = words.substr(from, end - from);
        if (!word.empty() && std::string(step.Name).find(word) != std::string::npos) return true;
        from = end + 1;
    }
    return false;
}

// Follows "within 5 x " in the goal column, hence the brackets around the sums.
const char* FloorText(Floor floor) {
    switch (floor) {
        case Floor::StartAndRead:
            return "(empty start + read)";
        case Floor::Read:
            return "read";
        case Floor::ReadAndSyncedWrite:
            return "(read + synced write)";
        case Floor::SmallSync:
            return "one fdatasync of a small file";
        case Floor::Start:
            return "the start to the menu";
    }
    return "";
}

std::string Figure(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The tabs separate the three columns, so none of the texts may hold a tab or a line end.
void Row(const std::string& measure, const std::string& figure, const std::string& goal) {
    std::printf("%s\t%s\t%s\n", measure.c_str(), figure.c_str(), goal.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM COUNT...\n", argv[0]);
        return 2;
    }
    // A write to a pipe that nobody reads then fails with an error instead of ending this program.
    signal(SIGPIPE, SIG_IGN);
    // --measure DIR PROGRAM ARGS...: one run without a terminal, "ms kB" on standard output.
    if (std::string(argv[1]) == "--measure" && argc >= 4) {
        double ms = 0;
        long kb = 0;
        // On the command line the directory comes before the program, the reverse of Measure's
        // parameters; RunCommand builds its command in the same order.
        if (!Measure(argv[3], argv[2], std::vector<std::string>(argv + 4, argv + argc), ms, kb)) return 1;
        std::printf("%.3f %ld\n", ms, kb);
        return 0;
    }
    // Absolute, since the program is started from inside the run's directory.
    std::string program = fs::absolute(argv[1]).string();
    const int repeats = std::getenv("STEPS_REPEATS") ? std::atoi(std::getenv("STEPS_REPEATS")) : 3;
    std::string pattern = (fs::temp_directory_path() / "tavolin-steps-XXXXXX").string();
    fs::path root = mkdtemp(pattern.data());
    bool ok = true;

    std::vector<double> empties;
    long emptyIdle = 0, emptyPeak = 0;
    for (int i = 0; i < repeats; ++i) {
        Outcome o;
        if (!RunStep(program, root, "", Step::Start, o)) return 1;
        empties.push_back(o.Ms);
        // The largest figures of the empty runs become the base, so ordinary variation between
        // runs is not charged to the account.
        emptyIdle = std::max(emptyIdle, o.IdleKb);
        emptyPeak = std::max(emptyPeak, o.PeakKb);
    }
    double emptyStart = Median(empties);
    Row("pty: empty start to the menu", Figure("%.1f ms", emptyStart) + Figure(", %.1f MB resident", emptyIdle / 1024.0), "the floor of start-up");

    // --match's own empty program: a statement alone against an empty account.
    long emptyMatchPeak = 0;
    {
        // A thousand entries over 5000 days give a statement of the last 1000 days, again about
        // 200 lines, so the cost of reading a statement is already in the base.
        Outcome o;
        if (!RunStep(program, root, "", Step::Match, o, StatementBytes(AccountEntries(1000), false))) {
            std::fprintf(stderr, "steps: --match with an empty account failed\n");
            return 1;
        }
        emptyMatchPeak = o.PeakKb;
    }

    for (int a = 2; a < argc; ++a) {
        size_t count = size_t(std::atol(argv[a]));
        std::vector<BenchEntry> bankEntries = AccountEntries(count);
        std::string account = AccountBytes(bankEntries);
        const std::string agreeing = StatementBytes(bankEntries, false),
                          disagreeing = StatementBytes(bankEntries, true);
        bankEntries = {};
        double startMs = 0;
        WriteFile(root / "account", account, false);
        std::vector<double> reads, writes;
        for (int i = 0; i < 5; ++i) {
            reads.push_back(PlainRead(root / "account"));
            writes.push_back(SyncedWrite(root, account));
        }
        double read = Median(reads), write = Median(writes), sync = SmallSync(root);
        std::string at = "pty, " + std::to_string(count) + " entries: ";
        Row(at + "floor: plain read of the file", Figure("%.1f ms", read) + Figure(" (%.1f MB)", account.size() / 1e6), "-");
        Row(at + "floor: the same bytes written with fsync", Figure("%.1f ms", write), "-");
        Row(at + "floor: one fdatasync of a small file", Figure("%.2f ms", sync), "-");

        for (const StepInfo& step : Steps) {
            if (!Chosen(step)) continue;
            std::vector<double> times, echoes, entries, floors, ratios;
            long idle = 0, stepPeak = 0;
            for (int i = 0; i < repeats; ++i) {
                // The disk's floors again just before each run: how long a read and a
                // synced write take drifts from minute to minute, and each run is held
                // against its own moment. The empty start stays the one measured first,
                // in a quiet moment: after a long account's run it comes out slower.
                double floor = sync;
                if (step.Against != Floor::SmallSync) floor = PlainRead(root / "account");
                if (step.Against == Floor::ReadAndSyncedWrite) floor += SyncedWrite(root, account);
                if (step.Against == Floor::StartAndRead) floor += emptyStart;
                // Set from this count's own Step::Start, which Chosen lets through whatever
                // STEPS_ONLY says; otherwise it would still be 0 here.
                if (step.Against == Floor::Start) floor = startMs;
                Outcome o;
                const std::string& statement = step.Kind == Step::Review ? disagreeing
                                               : step.Kind == Step::Match || step.Kind == Step::StatementFile
                                                   ? agreeing
                                                   : std::string();
                if (!RunStep(program, root, account, step.Kind, o, statement)) {
                    std::fprintf(stderr, "steps: %s failed\n", step.Name);
                    return 1;
                }
                times.push_back(o.Ms);
                echoes.insert(echoes.end(), o.Echoes.begin(), o.Echoes.end());
                entries.insert(entries.end(), o.Entries.begin(), o.Entries.end());
                floors.push_back(floor);
                // Each run is divided by its own floor: 88 ms against an empty start of 20 ms and
                // a read of 2 ms gives 88 / 22 = 4.0. A run of Step::Entry counts with the median
                // of its entries.
                ratios.push_back((step.Kind == Step::Entry ? Median(o.Entries) : o.Ms) / floor);
                idle = std::max(idle, o.IdleKb);
                stepPeak = std::max(stepPeak, o.PeakKb);
            }
            double ms = step.Kind == Step::Entry ? Median(entries) : Median(times);
            if (step.Kind == Step::Start) startMs = ms;
            double floor = Median(floors);
            // The median of the runs' ratios, not the ratio of the medians, so dividing the
            // printed time by the printed floor can give a slightly different number.
            double ratio = Median(ratios);
            bool met = ratio <= step.Goal;
            // Below a million entries a time over its goal is printed without a mark and leaves
            // the exit status alone.
            if (count >= 1000000 && !met) ok = false;
            if (step.Against == Floor::SmallSync)
                Row(at + "beside it: a digit echoed in the amount field",
                    Figure("%.2f ms", Median(echoes)), "- (the terminal's round trip)");
            Row(at + step.Name,
                Figure("%.2f ms", ms) + Figure(" = %.1f x floor", ratio) + Figure(" (floor %.2f ms)", floor),
                Figure("within %.0f x ", step.Goal) + FloorText(step.Against) +
                    (count >= 1000000 && !met ? " (missed)" : ""));
            if (step.Kind != Step::Match) {
                // Judged at any count, unlike the time and the peak: what stays resident at the
                // menu should not grow with the account.
                double idleBeyond = (idle - emptyIdle) / 1024.0;
                bool idleMet = idleBeyond <= 10;
                if (!idleMet) ok = false;
                Row(at + "resident at the menu after: " + step.Name,
                    Figure("%.1f MB beyond the empty program", idleBeyond),
                    std::string("within 10 MB") + (idleMet ? "" : " (missed)"));
            }
            // --match runs without a screen, so its peak is compared with that of an empty run of
            // the same kind.
            long base = step.Kind == Step::Match ? emptyMatchPeak : emptyPeak;
            // With 100,000 entries, 6,250 kB beyond the base is 6,250 * 1024 / 100,000 = 64 bytes,
            // which still meets a limit of 64. Below 100,000 entries the figure is printed but not
            // judged.
            double perEntry = double(stepPeak - base) * 1024.0 / double(count);
            bool peakMet = count < 100000 || perEntry <= step.PeakPerEntry;
            if (!peakMet) ok = false;
            Row(at + "peak memory during: " + step.Name,
                Figure("%.1f MB beyond the empty program", (stepPeak - base) / 1024.0) +
                    Figure(" = %.0f bytes an entry", perEntry),
                count >= 100000 ? Figure("at most %.0f bytes an entry", step.PeakPerEntry) +
                                      (peakMet ? "" : " (missed)")
                                : std::string("-"));
        }
    }
    fs::remove_all(root);
    return ok ? 0 : 1;
}
