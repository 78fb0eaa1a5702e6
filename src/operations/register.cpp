// The register: the rows of RegisterRows on the screen, moved through, searched and
// changed in place, every change in the typed record before the next key and the account
// saved at the end as adding's QUIT saves it.
#include "operations/register.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "account/account_files.h"
#include "account/account_reader.h"
#include "account/entries_in_parts.h"
#include "account/entry_texts.h"
#include "account/short_date.h"
#include "account/typed_record.h"
#include "frame/frame.h"
#include "frame/list_window.h"
#include "frame/state.h"
#include "operations/account_loading.h"
#include "operations/amount_field.h"
#include "operations/kept_typing.h"
#include "operations/register_rows.h"
#include "operations/totals.h"
#include "platform/console.h"
#include "platform/console_io.h"
#include "platform/cp437.h"
#include "platform/fingerprint.h"
#include "platform/io_codes.h"
#include "platform/keyboard.h"
#include "platform/parallel.h"
#include "platform/screen.h"
#include "platform/text_channel.h"
#include "support/numbers.h"
#include "support/text.h"

namespace {
// Working window rows.
constexpr int TitleRow = 1, HeadingRow = 2, FirstRow = 3, ShownRows = 17, HelpRow = 20;
// Columns of a row's fields that are typed in place, in the working window; the deposit,
// the cleared mark and the balance follow the payment.
constexpr int DateColumn = 2, NumberColumn = 10, TextColumn = 16, PaymentColumn = 47;
constexpr int AmountWidth = 9, BalanceWidth = 10;
constexpr uint8_t EnterKey = 13, EscKey = 27, BackspaceKey = 8, TabKey = 9;
constexpr uint8_t CapsLockFlag = 0x40;

constexpr const char* Heading =
    " Date    No.   Text                            Payment   Deposit C    Balance";
constexpr const char* Help =
    "\x18\x19 PgUp PgDn Home End   Enter change   Ins new   / find   U undo   Esc saves";

// A row's four fields as typed there.
struct Typed {
    CheckNoText CheckNo;
    DayNumber Date = 0;
    double Amount = 0;
    std::string Text;  // UTF-8
};

// One change the undo key takes back: the entry as it was before it.
struct Before {
    CheckEntry* Entry = nullptr;
    bool Added = false;
    Typed Was;
};

// The screen's state: one record the screen owns.
struct Register {
    RegisterRows Rows;
    // The entries of Tavol3.DAT, the bank has not cleared them: shown after the account's,
    // outside its balance, and not changed here.
    CheckEntry* TaggedHead = nullptr;
    std::vector<const CheckEntry*> Tagged;
    std::unordered_map<const CheckEntry*, std::string> TaggedTexts;
    bool Balanced = false;
    long LoadedCount = 0;  // the entries of Tavol1.DAT as it was read
    // The pointer and the rows shown; End stops on the last entry, above the row for a new
    // one. The rows change under it, so its count is set again at each move.
    ListWindow Window{0, ShownRows, 0, 1};
    std::vector<Before> Undo;
    std::string LastFind;
    std::string Note;  // said on the help row until the next key
    bool Redraw = false;  // a refusal took the screen: all of it is drawn again
};

size_t TotalRows(const Register& reg) {
    // The account's rows, the tagged ones, and the row for a new entry.
    return reg.Rows.Size() + reg.Tagged.size() + 1;
}

bool IsNewRow(const Register& reg, size_t row) {
    return row + 1 == TotalRows(reg);
}

bool IsTaggedRow(const Register& reg, size_t row) {
    return row >= reg.Rows.Size() && !IsNewRow(reg, row);
}

std::string Fitted(const std::string& text, size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

std::string RightAligned(const std::string& text, size_t width) {
    if (text.size() > width) return std::string(width, '#');
    return std::string(width - text.size(), ' ') + text;
}

std::string ShownText(const std::string& utf8) {
    return Fitted(Cp437FromUtf8(utf8), EntryTextWidth);
}

std::string RowText(const CheckEntry& entry, const std::string& text, char state,
                    const std::string& balance) {
    std::string row = " " + Fitted(ShortDateText(entry.Date), 7) + " " +
                      Fitted(entry.CheckNo, CheckNoLength) + " " + ShownText(text) + " ";
    std::string amount = FixedAmountText(entry.Amount < 0 ? -entry.Amount : entry.Amount, 2);
    row += RightAligned(entry.Amount < 0 ? amount : "", AmountWidth) + " ";
    row += RightAligned(entry.Amount >= 0 ? amount : "", AmountWidth) + " ";
    row += std::string(1, state) + " " + RightAligned(balance, BalanceWidth);
    return row;
}

const std::string& TextOfRow(const Register& reg, size_t row) {
    static const std::string none;
    if (row < reg.Rows.Size()) return TextOf(reg.Rows.At(row));
    if (IsTaggedRow(reg, row)) {
        auto found = reg.TaggedTexts.find(reg.Tagged[row - reg.Rows.Size()]);
        if (found != reg.TaggedTexts.end()) return found->second;
    }
    return none;
}

void DrawRow(const Register& reg, size_t row, int screenRow, double balance) {
    MoveCursor(1, screenRow);
    bool current = row == reg.Window.Current;
    int colour = 7;
    std::string text;
    if (IsNewRow(reg, row)) {
        text = Fitted(std::string(TextColumn - 1, ' ') + "(a new entry: Enter)", 78);
        colour = 8;
    } else if (IsTaggedRow(reg, row)) {
        text = RowText(*reg.Tagged[row - reg.Rows.Size()], TextOfRow(reg, row), 'T', "");
        colour = 6;
    } else {
        const CheckEntry& entry = *reg.Rows.At(row);
        bool later = row >= reg.Rows.CountedRows();
        // After balancing, what Tavol1.DAT held is what the bank has cleared.
        char state = reg.Balanced && reg.Rows.PlaceOf(entry) <= reg.LoadedCount ? '*' : ' ';
        text = RowText(entry, TextOfRow(reg, row), state, FixedAmountText(balance, 2));
        colour = later ? 8 : 7;
    }
    SetBackground(current ? 7 : 0);
    SetForeground(current ? 0 : colour);
    ConsoleWrite(text);
    SetBackground(0);
}

void DrawHelp(const Register& reg) {
    MoveCursor(1, HelpRow);
    std::string warning = NotKeptWarning();
    SetForeground(!reg.Note.empty() ? 14 : !warning.empty() ? 12 : 11);
    // One column short of the row: a write into the window's last cell would scroll it.
    const std::string& said = !reg.Note.empty() ? reg.Note : !warning.empty() ? warning : Help;
    ConsoleWrite(CenterText(said, ' ', 77).substr(0, 77));
}

void DrawRows(const Register& reg) {
    double balance = 0;
    size_t counted = reg.Rows.CountedRows();
    for (int i = 0; i < ShownRows; ++i) {
        size_t row = reg.Window.Top + size_t(i);
        int screenRow = FirstRow + i;
        if (row >= TotalRows(reg)) {
            MoveCursor(1, screenRow);
            SetForeground(7);
            ConsoleWrite(std::string(78, ' '));
            continue;
        }
        if (row < reg.Rows.Size()) {
            // The first row shown takes its balance from the blocks; the others add on.
            balance = row == reg.Window.Top || row == counted
                          ? reg.Rows.BalanceAfter(row)
                          : balance + reg.Rows.At(row)->Amount;
        }
        DrawRow(reg, row, screenRow, balance);
    }
    DrawHelp(reg);
}

void DrawScreen(const Register& reg) {
    SetBackground(0);
    ClearTextWindow();
    SetForeground(13);
    MoveCursor(1, TitleRow);
    ConsoleWrite(CenterText("R E G I S T E R", ' ', 78));
    SetForeground(15);
    MoveCursor(1, HeadingRow);
    ConsoleWrite(Fitted(Heading, 78));
    DrawRows(reg);
}

void MoveTo(Register& reg, size_t row) {
    reg.Window.Count = TotalRows(reg);
    reg.Window.MoveTo(row);
}

void MoveBy(Register& reg, ListMove move) {
    reg.Window.Count = TotalRows(reg);
    reg.Window.Move(move);
}

uint8_t WaitForKey() {
    do {
        DrawStatusLineInPlace();
    } while (!KeyWaiting());
    return NextKey();
}

// A field typed over in place: text shown in width columns at column of row, the cursor
// at its end. A character typed first replaces it, as in the amount field; a cursor key or
// Backspace first edits it instead. Enter or Tab keeps it (true), Esc gives it up (false).
bool EditField(int column, int row, size_t width, std::string& text) {
    std::string typed = text.substr(0, width);
    size_t at = typed.size();
    bool fresh = true;
    ShowLineCursor();
    for (;;) {
        SetBackground(1);
        SetForeground(15);
        MoveCursor(column, row);
        ConsoleWrite(Fitted(typed, width));
        MoveCursor(column + int(at), row);
        uint8_t key = WaitForKey();
        bool first = fresh;
        fresh = false;
        if (key == 0) {
            uint8_t scan = NextKey();
            if (scan == Scan::Left && at > 0) --at;
            if (scan == Scan::Right && at < typed.size()) ++at;
            if (scan == Scan::Home) at = 0;
            if (scan == Scan::End) at = typed.size();
            if (scan == Scan::Del && at < typed.size()) typed.erase(at, 1);
            continue;
        }
        if (key == EnterKey || key == TabKey) {
            text = typed;
            break;
        }
        if (key == EscKey) {
            SetBackground(0);
            HideTextCursor();
            return false;
        }
        if (key == BackspaceKey) {
            if (at > 0) typed.erase(--at, 1);
        } else if (key >= 32 && key != 127 && key != 255) {
            if (first) typed.clear(), at = 0;
            if (typed.size() < width) typed.insert(at++, 1, char(key));
        }
    }
    SetBackground(0);
    HideTextCursor();
    return true;
}

// The amount field of adding and editing on the row: typing replaces the amount shown,
// Enter alone keeps it. False on Esc.
bool EditAmount(int row, const std::string& shown, std::string& typed) {
    SetBackground(1);
    SetForeground(15);
    MoveCursor(PaymentColumn, row);
    ConsoleWrite(RightAligned(shown, AmountWidth));
    MoveCursor(PaymentColumn, row);
    ShowLineCursor();
    typed = ReadAmountEdit();
    SetBackground(0);
    HideTextCursor();
    if (typed == RetryAnswer) return false;
    if (typed == DeleteAnswer) typed.clear();
    return true;
}

// The row's four fields, left to right; false when Esc gave it up.
// What the field being typed takes, on the help row until the row is done.
void DrawFieldHelp(const char* field) {
    MoveCursor(1, HelpRow);
    SetForeground(11);
    ConsoleWrite(CenterText(std::string(field) + ", then Enter   Esc leaves it as it was", ' ', 77).substr(0, 77));
}

bool EditRow(int screenRow, Typed& entry) {
    std::string date = ShortDateText(entry.Date);
    DrawFieldHelp("The date, as 05NOV90");
    if (!EditField(DateColumn, screenRow, 7, date)) return false;
    entry.Date = ParseShortDateOn(date, TodayText.Day);
    std::string number(entry.CheckNo.View());
    DrawFieldHelp("Check No. or DEP, XDEP, BAL, SC, TELR");
    if (!EditField(NumberColumn, screenRow, CheckNoLength, number)) return false;
    entry.CheckNo = UpperText(number).substr(0, CheckNoLength);
    std::string text = Cp437FromUtf8(entry.Text).substr(0, EntryTextWidth);
    DrawFieldHelp("Who was paid, or what it was");
    if (!EditField(TextColumn, screenRow, EntryTextWidth, text)) return false;
    entry.Text = CleanEntryText(Cp437ToUtf8(text));
    std::string amount;
    double magnitude = entry.Amount < 0 ? -entry.Amount : entry.Amount;
    DrawFieldHelp("The amount, without a sign");
    if (!EditAmount(screenRow, FixedAmountText(magnitude, 2), amount)) return false;
    if (!amount.empty()) magnitude = AmountFromText(amount);
    entry.Amount = SignedAmount(entry.CheckNo.View(), magnitude);
    return true;
}

// Puts a change in the typed record before the next key, or says at once that it is not.
void Keep(Register& reg, const TypedChange& change, const RegisterLine& line) {
    // A record that could not be made is said on the help row all along.
    if (ReportNotKept(KeepRegisterChange(change, line), TypedKind::Register)) reg.Redraw = true;
}

// Puts the entry as typed, in the typed record first; the row it stands on after.
size_t Apply(Register& reg, size_t row, const Typed& typed) {
    CheckEntry& entry = *reg.Rows.At(row);
    long place = reg.Rows.PlaceOf(entry);
    bool moved = !(entry.CheckNo == typed.CheckNo) || entry.Date != typed.Date;
    if (moved || entry.Amount != typed.Amount) {
        RegisterLine line;
        line.Kind = RegisterLine::Line::Entry;
        line.NewCheckNo = typed.CheckNo;
        line.NewDate = typed.Date;
        line.NewAmount = typed.Amount;
        Keep(reg, TypedChangeOf(entry, place), line);
        entry.CheckNo = typed.CheckNo;
        entry.Date = typed.Date;
        entry.Amount = typed.Amount;
    }
    if (TextOf(&entry) != typed.Text) {
        RegisterLine line;
        line.Kind = RegisterLine::Line::Text;
        line.Text = typed.Text;
        Keep(reg, TypedChangeOf(entry, place), line);
        SetTextOf(&entry, typed.Text);
    }
    return moved ? reg.Rows.Moved(row) : (reg.Rows.AmountChanged(row), row);
}

bool SameAsBefore(const CheckEntry& entry, const Typed& typed) {
    return entry.CheckNo == typed.CheckNo && entry.Date == typed.Date &&
           entry.Amount == typed.Amount && TextOf(&entry) == typed.Text;
}

void ChangeRow(Register& reg) {
    int screenRow = FirstRow + int(reg.Window.Current - reg.Window.Top);
    if (IsTaggedRow(reg, reg.Window.Current)) {
        reg.Note = "Tagged by balancing: it stays in Tavol3.DAT until the archiving";
        return;
    }
    if (IsNewRow(reg, reg.Window.Current)) {
        Typed typed;
        typed.Date = TodayText.Day;
        typed.CheckNo = "";
        if (!EditRow(screenRow, typed)) return;
        CheckEntry* entry = NewListEntry();
        entry->CheckNo = typed.CheckNo;
        entry->Date = typed.Date;
        entry->Amount = typed.Amount;
        size_t row = 0;
        if (!reg.Rows.Insert(entry, row)) {
            ReleaseEntries(entry);
            EndForNoMemory();
        }
        PushEntry(entry);
        CurrentEntry = nullptr;
        Keep(reg, TypedChangeOf(*entry), RegisterLine{});
        if (!typed.Text.empty()) {
            RegisterLine line;
            line.Kind = RegisterLine::Line::Text;
            line.Text = typed.Text;
            Keep(reg, TypedChangeOf(*entry, reg.Rows.PlaceOf(*entry)), line);
            SetTextOf(entry, typed.Text);
        }
        reg.Undo.push_back(Before{entry, true, {}});
        MoveTo(reg, row);
        return;
    }
    CheckEntry& entry = *reg.Rows.At(reg.Window.Current);
    Typed typed{entry.CheckNo, entry.Date, entry.Amount, TextOf(&entry)};
    if (!EditRow(screenRow, typed) || SameAsBefore(entry, typed)) return;
    reg.Undo.push_back(Before{&entry, false, {entry.CheckNo, entry.Date, entry.Amount, TextOf(&entry)}});
    MoveTo(reg, Apply(reg, reg.Window.Current, typed));
}

void UndoLast(Register& reg) {
    if (reg.Undo.empty()) {
        reg.Note = "Nothing to undo";
        return;
    }
    Before before = reg.Undo.back();
    reg.Undo.pop_back();
    size_t row = reg.Rows.RowOf(before.Entry);
    if (before.Added) {
        RegisterLine line;
        line.Kind = RegisterLine::Line::Delete;
        Keep(reg, TypedChangeOf(*before.Entry, reg.Rows.PlaceOf(*before.Entry)), line);
        reg.Rows.Remove(row);
        before.Entry->Flag = 1;
        DropTextOf(before.Entry);
        MoveTo(reg, row);
        return;
    }
    MoveTo(reg, Apply(reg, row, before.Was));
}

// Letters compared without their case.
std::string Folded(std::string text) {
    for (char& c : text) c = AsciiUpper(c);
    return text;
}

// What a row is found by beside its text: its check number or code, whatever the case,
// or its amount to the cent, either sign.
struct NumberQuery {
    std::string Folded;
    bool IsAmount = false;
    int64_t Cents = 0;
    bool Matches(const CheckEntry& entry) const {
        if (entry.CheckNo.size() == Folded.size()) {
            size_t i = 0;
            while (i < Folded.size() && AsciiUpper(entry.CheckNo[i]) == Folded[i]) ++i;
            if (i == Folded.size()) return true;
        }
        return IsAmount && AmountCents(entry.Amount < 0 ? -entry.Amount : entry.Amount) == Cents;
    }
};

// The fewest steps that a search shares among the cores.
constexpr size_t SharedSearchSteps = 64 * 1024;

// The first step from 1 to last (at most a round of the register) after the current row
// whose row the query finds: the new row never; 0 when none.
size_t FirstStepFound(const Register& reg, const NumberQuery& query, size_t last) {
    size_t count = TotalRows(reg);
    auto found = [&](size_t step) {
        size_t row = (reg.Window.Current + step) % count;
        if (IsNewRow(reg, row)) return false;
        const CheckEntry& entry = row < reg.Rows.Size() ? *reg.Rows.At(row) : *reg.Tagged[row - reg.Rows.Size()];
        return query.Matches(entry);
    };
    // The rows near first, on their own: most searches end there.
    const size_t near = std::min(last, SharedSearchSteps);
    for (size_t step = 1; step <= near; ++step)
        if (found(step)) return step;
    if (near == last) return 0;
    // The long way after them in stretches at once; a stretch stops once an earlier one
    // has found.
    const size_t stretches = ParallelThreads() * 4, rest = last - near;
    std::vector<size_t> first(stretches, 0);
    std::atomic<size_t> earliest{stretches};
    RunEach(stretches, [&](size_t s) {
        size_t from = near + 1 + rest * s / stretches, to = near + rest * (s + 1) / stretches;
        for (size_t step = from; step <= to; ++step) {
            if ((step & 1023) == 0 && earliest.load(std::memory_order_relaxed) < s) return;
            if (found(step)) {
                first[s] = step;
                for (size_t was = earliest.load(); s < was && !earliest.compare_exchange_weak(was, s);) {
                }
                return;
            }
        }
    });
    size_t s = earliest.load();
    return s < stretches ? first[s] : 0;
}

// The first row after the current one, round to the current one itself, with the text,
// the number or the amount: the texts are looked through on their own, and the rows only
// up to the nearest text found, so that a long account is not read for a rare text.
void Find(Register& reg) {
    std::string query = reg.LastFind;
    MoveCursor(1, HelpRow);
    SetForeground(14);
    ConsoleWrite(Fitted(" Find:", 77));
    if (!EditField(9, HelpRow, 40, query)) return;
    std::string trimmed = query;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(0, 1);
    reg.LastFind = trimmed;
    if (trimmed.empty()) return;
    std::string folded = Folded(Cp437ToUtf8(trimmed));
    NumberQuery number;
    number.Folded = Folded(trimmed);
    number.IsAmount = trimmed.find_first_not_of("0123456789.") == std::string::npos &&
                      trimmed.find_first_of("0123456789") != std::string::npos;
    number.Cents = number.IsAmount ? AmountCents(AmountFromText(trimmed)) : 0;

    size_t count = TotalRows(reg), nearest = count, found = count;
    auto consider = [&](size_t row) {
        size_t distance = (row + count - reg.Window.Current - 1) % count;
        if (distance < nearest) nearest = distance, found = row;
    };
    auto holds = [&](const std::string& text) { return Folded(text).find(folded) != std::string::npos; };
    EachText([&](const CheckEntry* entry, const std::string& text) {
        if (holds(text)) consider(reg.Rows.RowOf(entry));
    });
    for (size_t i = 0; i < reg.Tagged.size(); ++i) {
        auto text = reg.TaggedTexts.find(reg.Tagged[i]);
        if (text != reg.TaggedTexts.end() && holds(text->second)) consider(reg.Rows.Size() + i);
    }
    // The rows only as far as the nearest text, and none for what no number is.
    if (number.IsAmount || number.Folded.size() <= CheckNoLength)
        if (size_t step = FirstStepFound(reg, number, nearest); step != 0)
            consider((reg.Window.Current + step) % count);
    if (found < count) {
        MoveTo(reg, found);
        return;
    }
    reg.Note = "\"" + trimmed.substr(0, 40) + "\" is not in the register";
}

void LoadTagged(Register& reg) {
    TextChannel channel;
    channel.Bind(UnclearedName);
    channel.OpenRead();
    if (IoResult() != 0) {
        channel.Close();
        IoResult();
        return;
    }
    reg.Balanced = true;
    CheckEntry* head = EntryListHead;
    CheckEntry* current = CurrentEntry;
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    ReadResult result = ReadEntries(channel, false);
    FinishReading(channel, result);
    IoResult();
    reg.TaggedHead = EntryListHead;
    EntryListHead = head;
    CurrentEntry = current;
    if (result.OutOfMemory) EndForNoMemory();
    std::vector<const CheckEntry*> fileOrder;
    for (const CheckEntry* entry = reg.TaggedHead; entry != nullptr; entry = entry->Next)
        fileOrder.push_back(entry);
    TextsInFileOrder texts;
    bool withTexts = texts.Open(UnclearedName) == IoOk;
    for (auto it = fileOrder.rbegin(); it != fileOrder.rend(); ++it) {
        reg.Tagged.push_back(*it);
        if (!withTexts) continue;
        if (const std::string* text = texts.See(**it)) reg.TaggedTexts[*it] = *text;
    }
    std::stable_sort(reg.Tagged.begin(), reg.Tagged.end(),
                     [](const CheckEntry* a, const CheckEntry* b) { return a->Date < b->Date; });
}

// A long account in the writer's layout read on every core into the list and the rows,
// its entries offered to the texts, and its fingerprint: nullopt, with nothing made, for
// the reading from the start when it is not one.
std::optional<FileFingerprint> ReadRowsInParts(Register& reg, TextsPlacing& texts) {
    size_t count = ReadingPartsFor(AccountFile.OpenedSize());
    if (count < 2) return std::nullopt;
    // What each part's thread finds beside its entries, a cache line each.
    struct alignas(64) PartFound {
        DayNumber FirstDay = std::numeric_limits<DayNumber>::max();
        DayNumber LastDay = std::numeric_limits<DayNumber>::min();
        std::vector<const CheckEntry*> Wanted;
    };
    std::vector<PartFound> found(count);
    auto visit = [&](size_t part, uint32_t place, uint32_t, CheckEntry& entry) {
        PartFound& mine = found[part];
        mine.FirstDay = std::min(mine.FirstDay, entry.Date);
        mine.LastDay = std::max(mine.LastDay, entry.Date);
        RegisterRows::AddAt(place, entry);
        if (texts.Wants(entry)) mine.Wanted.push_back(&entry);
    };
    std::optional<EntriesInParts> read = ReadEntriesInParts(AccountFile, count, visit);
    if (!read) return std::nullopt;
    EntryListHead = read->Head;
    DayNumber firstDay = std::numeric_limits<DayNumber>::max();
    DayNumber lastDay = std::numeric_limits<DayNumber>::min();
    for (const PartFound& part : found) {
        firstDay = std::min(firstDay, part.FirstDay);
        lastDay = std::max(lastDay, part.LastDay);
    }
    reg.Rows.AddedRun(read->FirstSlot, read->Count, firstDay, lastDay);
    for (const PartFound& part : found)
        for (const CheckEntry* entry : part.Wanted) texts.Offer(*entry);
    return read->Print;
}

// The account read into the list (the file's last entry at the head), its texts placed,
// its rows built and its fingerprint taken, all in the same reading. A missing account
// starts empty, as adding starts it; one that cannot be read whole is protected and left
// empty. The fingerprint when the file was read whole.
std::optional<FileFingerprint> LoadAccountRows(Register& reg) {
    if (OpenCurrentAccount() != 0) {
        // No rows yet, but today's: what is typed here is dated against it.
        reg.Rows.Start(TodayText.Day, 1);
        reg.Rows.Finish();
        return std::nullopt;
    }
    RunningChecksum sum;
    AccountFile.SumReads(sum);
    TextsPlacing texts;
    // A texts file that cannot be read is protected, and the screen then refuses.
    texts.Open(CurrentAccountName);
    // The shortest entry a save writes takes 24 characters.
    reg.Rows.Start(TodayText.Day, size_t(AccountFile.OpenedSize() / 24 + 1));
    ReadResult result;
    bool outOfMemory = false;
    std::optional<FileFingerprint> print = ReadRowsInParts(reg, texts);
    if (!print) {
        auto keep = [&](const CheckEntry& read) {
            if (outOfMemory) return;
            auto* entry = new (std::nothrow)
                CheckEntry(read.CheckNo, read.Date, read.Amount, 0, nullptr, EntryListHead);
            if (entry == nullptr) {
                outOfMemory = true;
                return;
            }
            EntryListHead = entry;
            texts.Offer(*entry);
            outOfMemory = !reg.Rows.Add(entry);
        };
        result = ScanEntriesWith(AccountFile, keep);
        // Whatever follows an end mark counts in the fingerprint too.
        while (AccountFile.ReadMore()) AccountFile.SkipRead(AccountFile.Buffered().size());
        if (sum && AccountFile.AllRead() && AccountFile.ReadFailure() == 0)
            print = FileFingerprint{true, sum.Size(), sum.Sum()};
    }
    bool failed = FinishReading(AccountFile, result) != 0;
    bool noMemory = outOfMemory || (!failed && !reg.Rows.Finish());
    if (noMemory || failed) {
        // The rows first: they clear what they wrote in the entries.
        reg.Rows.Release();
        ReleaseList();
        // An empty register would be saved over the account.
        if (noMemory) EndForNoMemory();
        return std::nullopt;
    }
    texts.Place();
    return print;
}

void SaveRegister(Register& reg) {
    reg.Rows.Release();
    ReleaseEntries(reg.TaggedHead);
    reg.TaggedHead = nullptr;
    UseWorkingWindow();
    HideTextCursor();
    ReleaseFlaggedEntries();
    SaveTypedAccount(SortByCheckNumber());
}
}  // namespace

void ShowRegister() {
    if (RefuseWhileTypedPending()) return;
    ClearTextWindow();
    // A missing account starts empty, as adding starts it; one that cannot be read is
    // protected, and refused here.
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
    Register reg;
    std::optional<FileFingerprint> read = LoadAccountRows(reg);
    const std::string texts = TextsNameFor(CurrentAccountName);
    // Each change is on disk before the next key, so a kill loses only the one typed.
    if (!SavesAllowed({CurrentAccountName, texts.c_str()}) ||
        !StartKeptTyping(TypedKind::Register, read ? &*read : nullptr)) {
        reg.Rows.Release();
        ReleaseList();
        return;
    }
    reg.LoadedCount = long(reg.Rows.Size());
    LoadTagged(reg);
    // Texts are typed as they are: no Caps Lock here.
    SetKeyboardFlagsByte(CursorModeFlags() & ~CapsLockFlag);
    HideTextCursor();
    MoveTo(reg, reg.Rows.CountedRows() == 0 ? 0 : reg.Rows.CountedRows() - 1);
    DrawScreen(reg);
    for (;;) {
        uint8_t key = WaitForKey();
        reg.Note.clear();
        if (key == EscKey) break;
        if (key == 0) {
            uint8_t scan = NextKey();
            if (std::optional<ListMove> move = ListMoveOf(scan)) MoveBy(reg, *move);
            if (scan == Scan::Ins) {
                MoveTo(reg, TotalRows(reg) - 1);
                DrawRows(reg);
                ChangeRow(reg);
            }
        } else if (key == EnterKey) {
            ChangeRow(reg);
        } else if (key == '/') {
            Find(reg);
        } else if (key == 'U' || key == 'u') {
            UndoLast(reg);
        }
        DrawRows(reg);
    }
    EnterTypingMode();
    SaveRegister(reg);
}
