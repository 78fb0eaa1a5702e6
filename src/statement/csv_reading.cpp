// Bank statements as CSV: the header found below any summary block, its columns known by
// their words in the banks' languages, the signs however the bank writes them, the decimal
// mark of each column from its values.
#include <algorithm>
#include <optional>

#include "statement/statement_fields.h"

namespace {

// Turns separated text into the dated, signed lines of a Statement. The text is split once for
// each possible separator, and the reading whose header has the most fields is kept; a fixed
// headerless shape is tried only when no header is found. Records then pass through the layout
// into Rows, which hold their dates as written, because day and month order is settled from all of
// them together. Only then do statement lines and an ending balance follow. A malformed row stops
// the reading with a reason, while pending, undated and amountless rows are counted and skipped.
struct CsvRecord {
    std::vector<std::string> Fields;
    int Line = 0;
};

// An empty field counts as blank too, since there is nothing in it to find.
bool Blank(std::string_view field) {
    return field.find_first_not_of(" \t") == std::string::npos;
}

// An empty line becomes a record with one empty field, so it is blank here and can be passed over
// before fields are counted.
bool BlankRecord(const CsvRecord& record) {
    for (const std::string& field : record.Fields)
        if (!Blank(field)) return false;
    return true;
}

// Splits the text into records. Quoted fields keep separators, line ends and doubled
// quotes. False with the line where a quote is never closed.
bool SplitRecords(std::string_view text, char separator, std::vector<CsvRecord>& records,
                  int& badLine) {
    records.clear();
    // Line ends inside quotes count as well, so that a record's Line is where it starts in the
    // file and can be quoted in messages.
    int line = 1;
    size_t i = 0, size = text.size();
    while (i < size) {
        CsvRecord record;
        record.Line = line;
        std::string field;
        for (;;) {
            // Text that ends without a line end still gives its last record; after a final line
            // end the outer loop stops, so no empty record is added.
            if (i >= size) {
                record.Fields.push_back(std::move(field));
                break;
            }
            char c = text[i];
            // A quote opens a quoted part only when nothing but blanks came before it in the
            // field; in 5" pipe it is an ordinary character. Blanks before an opening quote are
            // dropped.
            if (c == '"' && Blank(field)) {
                field.clear();
                int opened = line;
                ++i;
                for (;;) {
                    if (i >= size) {
                        // The line where the quote opened is reported, since the scan itself has
                        // run on to the end of the text.
                        badLine = opened;
                        return false;
                    }
                    char q = text[i];
                    if (q == '"') {
                        // A doubled quote stands for one: "a ""b"" c" gives a "b" c.
                        if (i + 1 < size && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // CR LF counts as one line: the CR is passed over here and the LF after it is
                    // counted. A lone CR counts by itself.
                    if (q == '\n' || (q == '\r' && !(i + 1 < size && text[i + 1] == '\n'))) ++line;
                    field += q;
                    ++i;
                }
                continue;
            }
            if (c == separator) {
                record.Fields.push_back(std::move(field));
                field.clear();
                ++i;
                continue;
            }
            if (c == '\r' || c == '\n') {
                record.Fields.push_back(std::move(field));
                if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
                ++i;
                ++line;
                break;
            }
            field += c;
            ++i;
        }
        records.push_back(std::move(record));
    }
    return true;
}

enum class Column {
    None,
    Date,
    PostDate,
    ValueDate,
    Amount,
    Fee,
    Debit,
    Credit,
    Check,
    Balance,
    Text,
    Memo,
    Status,
    Type,
    Either
};

// The words of a header cell in small letters, so that a capital E acute is found as the
// small one.
std::vector<std::string> Words(std::string_view cell) {
    std::vector<std::string> words;
    std::string word;
    const std::string folded = SmallLetters(cell);
    for (size_t i = 0; i < folded.size(); ++i) {
        char c = folded[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || uint8_t(c) >= 0x80;
        if (letter) {
            word += c;
            // A letter's two bytes stay together.
            if (uint8_t(c) == 0xC3 && i + 1 < folded.size()) word += folded[++i];
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Header words of the banks that write the day before the month whatever the form: a
// file headed in German, Dutch, French or Spanish has its slashed dates day first.
const char* const DayFirstWords[] = {
    "datum",     "buchungstag",  "buchungsdatum", "buchung",    "wertstellung",
    "valuta",    "betrag",       "bedrag",        "soll",       "haben",
    "af",        "bij",          "fecha",         "importe",    "concepto",
    "montant",   "libell\u00e9", "libelle",       "d\u00e9bit", "cr\u00e9dit",
    "solde",     "saldo",        "omschrijving",  "naam",       "verwendungszweck",
    "boekdatum", "rentedatum",   "valeur"};

bool DayFirstLanguage(std::string_view cell) {
    for (const std::string& word : Words(cell))
        for (const char* known : DayFirstWords)
            if (word == known) return true;
    return false;
}

// Text columns in the order one is preferred to another as the line's text.
// clang-format off
const char* const TextWords[] = {
    "description", "desc", "payee", "name", "merchant", "counterparty", "party", "beneficiary",
    "naam", "omschrijving", "beguenstigter",
    "beg\u00fcnstigter", "zahlungspflichtiger", "auftraggeber", "empf\u00e4nger", "empfaenger",
    "narrative", "particulars", "libell\u00e9", "libelle", "concepto", "descripci\u00f3n",
    "descripcion", "text"};
// clang-format on

Column ClassifyHeader(std::string_view cell) {
    std::vector<std::string> words = Words(cell);
    auto has = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (std::find(words.begin(), words.end(), name) != words.end()) return true;
        return false;
    };
    bool dated = has({"date", "datum", "fecha", "data", "f"});
    // The value date is the interest's; the day the bank booked the line is the one wanted.
    if (has({"wertstellung", "wertstellungsdatum", "valuta", "valutadatum", "rentedatum"}) ||
        (dated && has({"value", "valeur", "valor"})))
        return Column::ValueDate;
    if (has({"post", "posted", "posting", "booked", "booking", "buchungstag", "buchungsdatum",
             "buchung", "boekdatum", "completed", "comptable", "contable"}))
        return Column::PostDate;
    if (dated) return Column::Date;
    if ((has({"debit"}) && has({"credit"})) || (has({"dr"}) && has({"cr"})) ||
        (has({"soll"}) && has({"haben"})) || (has({"af"}) && has({"bij"})) ||
        (words.size() == 2 && has({"s"}) && has({"h"})))
        return Column::Type;
    if (has({"balance", "bal", "saldo", "solde", "kontostand"})) return Column::Balance;
    if (has({"fee", "fees", "geb\u00fchr", "geb\u00fchren", "frais", "comisi\u00f3n", "comision",
             "commission"}))
        return Column::Fee;
    if (has({"debit", "debits", "d\u00e9bit", "withdrawal", "withdrawals", "out", "soll", "cargo",
             "cargos", "ausgang"}))
        return Column::Debit;
    if (has({"credit", "credits", "cr\u00e9dit", "deposit", "deposits", "in", "haben", "abono",
             "abonos", "eingang"}))
        return Column::Credit;
    if (has({"amount", "betrag", "bedrag", "montant", "importe", "importo", "umsatz"}))
        return Column::Amount;
    if (has({"check", "chk", "slip", "cheque", "scheck", "ch\u00e8que"})) return Column::Check;
    if (has({"status", "state", "info", "estado", "statut"})) return Column::Status;
    if (has({"type"})) return Column::Type;
    // A column of this name is the debit/credit mark in some banks' files, text in others.
    if (words.size() == 1 && has({"details", "transaction"})) return Column::Either;
    for (const char* word : TextWords)
        if (has({word})) return Column::Text;
    if (has({"memo", "notes", "note", "reference", "verwendungszweck", "buchungstext",
             "mededelingen", "referenz", "referencia", "r\u00e9f\u00e9rence"}))
        return Column::Memo;
    return Column::None;
}

int TypeSign(std::string_view value) {
    std::vector<std::string> words = Words(value);
    if (words.size() != 1) return 0;
    const std::string& word = words[0];
    for (const char* out : {"debit", "dr", "d", "withdrawal", "af", "s", "soll", "d\u00e9bit"})
        if (word == out) return -1;
    for (const char* in : {"credit", "cr", "c", "deposit", "bij", "h", "haben", "cr\u00e9dit"})
        if (word == in) return 1;
    return 0;
}

struct Layout {
    int Date = -1, Amount = -1, Debit = -1, Credit = -1, Check = -1, Balance = -1, Status = -1,
        Type = -1, Text = -1, Fee = -1;
    int OtherDate = -1;  // the date taken where the booking date is empty
    bool DayFirst = false;
    std::vector<int> Memos;
    std::vector<int> Either;
    std::vector<int> Unnamed;  // columns with an empty header: some banks' S/H marks
    size_t Fields = 0;
    bool LastHeaderEmpty = false;
};

// The values read are thrown away; only whether the cell has the shape of a date or an amount
// matters, the latter under the decimal mark of the separator being tried.
bool LooksLikeData(std::string_view cell, DecimalMark mark) {
    WrittenDate date;
    WrittenAmount amount;
    return SplitWrittenDate(cell, false, date) == DateShape::Date ||
           ReadWrittenAmount(cell, mark, amount) == AmountShape::Amount;
}

// The layout of a header row, when it is one: a date column and an amount column (or
// money out and money in), and no cell that is itself a date or a number.
bool HeaderLayout(const CsvRecord& record, DecimalMark mark, Layout& layout) {
    layout = Layout{};
    int date = -1, postDate = -1, valueDate = -1;
    int textRank = 99;
    for (size_t i = 0; i < record.Fields.size(); ++i) {
        const std::string& cell = record.Fields[i];
        if (Blank(cell)) {
            layout.Unnamed.push_back(int(i));
            continue;
        }
        if (LooksLikeData(cell, mark)) return false;
        int at = int(i);
        switch (ClassifyHeader(cell)) {
            case Column::Date:
                if (date < 0) date = at;
                break;
            case Column::PostDate:
                if (postDate < 0) postDate = at;
                break;
            case Column::ValueDate:
                if (valueDate < 0) valueDate = at;
                break;
            case Column::Fee:
                if (layout.Fee < 0) layout.Fee = at;
                break;
            case Column::Amount:
                if (layout.Amount < 0) layout.Amount = at;
                break;
            case Column::Debit:
                if (layout.Debit < 0) layout.Debit = at;
                break;
            case Column::Credit:
                if (layout.Credit < 0) layout.Credit = at;
                break;
            case Column::Check:
                if (layout.Check < 0) layout.Check = at;
                break;
            case Column::Balance:
                if (layout.Balance < 0) layout.Balance = at;
                break;
            case Column::Status:
                if (layout.Status < 0) layout.Status = at;
                break;
            case Column::Type:
                if (layout.Type < 0) layout.Type = at;
                break;
            case Column::Either:
                layout.Either.push_back(at);
                break;
            case Column::Memo:
                layout.Memos.push_back(at);
                break;
            case Column::Text: {
                std::vector<std::string> words = Words(cell);
                for (int r = 0; r < int(std::size(TextWords)); ++r)
                    if (std::find(words.begin(), words.end(), TextWords[r]) != words.end() &&
                        r < textRank) {
                        textRank = r;
                        layout.Text = at;
                    }
                break;
            }
            default:
                break;
        }
    }
    int dates[3] = {postDate, date, valueDate};
    for (int one : dates)
        if (one >= 0 && layout.Date < 0)
            layout.Date = one;
        else if (one >= 0 && layout.OtherDate < 0)
            layout.OtherDate = one;
    for (const std::string& cell : record.Fields)
        layout.DayFirst = layout.DayFirst || DayFirstLanguage(cell);
    layout.Fields = record.Fields.size();
    layout.LastHeaderEmpty = !record.Fields.empty() && Blank(record.Fields.back());
    return layout.Date >= 0 && (layout.Amount >= 0 || layout.Debit >= 0 || layout.Credit >= 0);
}

// The headerless shapes some banks give: date, amount, "*", check number, text; or date,
// text, amount (and a running balance after it).
bool HeaderlessLayout(const std::vector<CsvRecord>& records, DecimalMark mark, Layout& layout) {
    for (const CsvRecord& record : records) {
        if (BlankRecord(record)) continue;
        size_t n = record.Fields.size();
        if (n > 1 && Blank(record.Fields[n - 1])) --n;
        WrittenDate date;
        WrittenAmount amount;
        auto isAmount = [&](size_t field) {
            return ReadWrittenAmount(record.Fields[field], mark, amount) == AmountShape::Amount;
        };
        if (SplitWrittenDate(record.Fields[0], false, date) != DateShape::Date) return false;
        layout = Layout{};
        layout.Date = 0;
        layout.Fields = n;
        if (n == 5 && isAmount(1)) {
            layout.Amount = 1;
            layout.Check = 3;
            layout.Text = 4;
        } else if ((n == 3 || n == 4) && isAmount(2) && !isAmount(1) && (n == 3 || isAmount(3))) {
            layout.Text = 1;
            layout.Amount = 2;
            if (n == 4) layout.Balance = 3;
        } else {
            return false;
        }
        return true;
    }
    return false;
}

struct Row {
    WrittenDate Date;
    int Line = 0;
    int64_t Cents = 0;
    int64_t Fee = 0;  // taken off Cents
    std::string Number;
    std::string Text;
    std::optional<int64_t> Balance;
};

std::string Plural(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Cuts what is quoted in a message to 40 bytes, so that a long field cannot swamp it.
std::string Quoted(std::string_view text) {
    std::string shown = TrimText(text);
    if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
    return "\"" + shown + "\"";
}

// The running balances add up with the amounts, in the file's order or in its reverse:
// the balance of the line that is last in time, or nothing.
std::optional<int64_t> EndingBalance(const std::vector<Row>& rows) {
    if (rows.empty()) return std::nullopt;
    for (const Row& row : rows)
        if (!row.Balance) return std::nullopt;
    // Oldest first, balances 100 then 70 with a second amount of -30 fit forward, and the last
    // row's 70 is the ending. Newest first, 70 then 100 with a first amount of -30 fit backward,
    // and the first row's 70 is.
    bool forward = true, backward = true;
    for (size_t i = 1; i < rows.size(); ++i) {
        if (*rows[i].Balance != *rows[i - 1].Balance + rows[i].Cents) forward = false;
        if (*rows[i - 1].Balance != *rows[i].Balance + rows[i - 1].Cents) backward = false;
    }
    // Both directions can fit, as with amounts 30 and -30 beside balances 100 and 70; the ending
    // could then be either, so none is given. A single row fits both ways and its own balance is
    // taken.
    if (forward && backward && *rows.front().Balance != *rows.back().Balance) return std::nullopt;
    if (forward) return rows.back().Balance;
    if (backward) return rows.front().Balance;
    return std::nullopt;
}

// The decimal mark a separator leaves free: with ";" the comma, with a tab either.
DecimalMark MarkOf(char separator) {
    // Any other separator, such as one named by a "sep=" line, gives Point.
    return separator == ';'    ? DecimalMark::Comma
           : separator == '\t' ? DecimalMark::Either
                               : DecimalMark::Point;
}

// The decimal mark of a column, from the values it holds: a point or a comma with other
// than three digits after it, or the later of the two where both stand, is the decimal
// mark. A column that shows neither (or both ways) takes the separator's.
DecimalMark ColumnMark(const std::vector<CsvRecord>& records, size_t first, int column,
                       DecimalMark fallback) {
    if (column < 0) return fallback;
    bool comma = false, point = false;
    for (size_t r = first; r < records.size(); ++r) {
        if (size_t(column) >= records[r].Fields.size()) continue;
        const std::string& value = records[r].Fields[size_t(column)];
        size_t last = value.find_last_of(".,");
        if (last == std::string::npos) continue;
        size_t digits = 0;
        while (last + 1 + digits < value.size() && value[last + 1 + digits] >= '0' &&
               value[last + 1 + digits] <= '9')
            ++digits;
        if (digits == 0) continue;
        bool both = value.find(value[last] == ',' ? '.' : ',') != std::string::npos;
        if (both || digits != 3) (value[last] == ',' ? comma : point) = true;
    }
    if (comma != point) return comma ? DecimalMark::Comma : DecimalMark::Point;
    return fallback;
}

// A balance the lines above the header give with its day ("Kontostand vom 29.02.2024:";
// "2.459,75 EUR"): the day within the label or in a cell of its own, the amount in
// another cell. An opening balance ("Anfangssaldo", "opening") is no ending one.
struct StatedBalance {
    DayNumber Day = NoDate;
    int64_t Cents = 0;
};

// The day of the first date within a text ("vom 29.02.2024:"), the order of a slashed one
// known only where dayFirst says so.
DayNumber DayWithin(std::string_view text, bool dayFirst) {
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9' ||
            (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9'))
            continue;
        size_t end = at;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' ||
                                     text[end] == '/' || text[end] == '-'))
            ++end;
        std::string_view token = text.substr(at, end - at);
        while (!token.empty() && (token.back() == '.' || token.back() == '-'))
            token.remove_suffix(1);
        WrittenDate date;
        if (SplitWrittenDate(token, false, date) != DateShape::Date) continue;
        if (date.OrderOpen && !dayFirst) return NoDate;
        return DayOfWrittenDate(date, true);
    }
    return NoDate;
}

std::optional<StatedBalance> BalanceAbove(const std::vector<CsvRecord>& records, size_t header,
                                          bool dayFirst, DecimalMark mark) {
    std::optional<StatedBalance> found;
    for (size_t r = 0; r < header; ++r) {
        const std::vector<std::string>& cells = records[r].Fields;
        size_t label = 0;
        while (label < cells.size() && Blank(cells[label])) ++label;
        if (label == cells.size() || ClassifyHeader(cells[label]) != Column::Balance) continue;
        std::vector<std::string> words = Words(cells[label]);
        bool opening = false;
        for (const std::string& word : words)
            for (const char* start :
                 {"alter", "anfangssaldo", "opening", "start", "beginsaldo", "initial", "anterior"})
                opening = opening || word == start;
        if (opening) continue;
        StatedBalance stated;
        bool amount = false;
        for (size_t c = label; c < cells.size(); ++c) {
            if (stated.Day == NoDate) stated.Day = DayWithin(cells[c], dayFirst);
            WrittenAmount written;
            if (c > label && !amount &&
                ReadWrittenAmount(cells[c], mark, written) == AmountShape::Amount) {
                amount = true;
                stated.Cents =
                    (written.Suffix != 0 ? written.Suffix : written.Sign) * written.Cents;
            }
        }
        if (amount && stated.Day != NoDate) found = stated;
    }
    return found;
}

// The rows a bank lists that are not (or not yet) booked, by what their status says.
const char* const SkippedStates[][3] = {
    {"pending", "pending row", "pending rows"},    {"vorgemerkt", "pending row", "pending rows"},
    {"en attente", "pending row", "pending rows"}, {"pendiente", "pending row", "pending rows"},
    {"reverted", "reverted row", "reverted rows"}, {"declined", "declined row", "declined rows"},
    {"failed", "failed row", "failed rows"},       {"cancel", "cancelled row", "cancelled rows"},
};

}  // namespace

bool ReadCsvStatement(std::string_view text, Statement& statement, std::string& reason) {
    statement.Format = StatementFormat::Csv;
    // A spreadsheet's "sep=;" line names the separator.
    std::vector<char> separators = {',', ';', '\t'};
    int skipLines = 0;
    if (text.size() >= 5 && (text.substr(0, 4) == "sep=" || text.substr(0, 4) == "SEP=")) {
        separators = {text[4]};
        skipLines = 1;
    }

    std::vector<CsvRecord> records, best;
    Layout layout, bestLayout;
    size_t bestHeader = 0;
    char separator = 0;
    bool found = false;
    int unclosed = 0;
    for (char candidate : separators) {
        int badLine = 0;
        if (!SplitRecords(text, candidate, records, badLine)) {
            if (unclosed == 0) unclosed = badLine;
            continue;
        }
        for (size_t r = 0; r < records.size(); ++r) {
            if (records[r].Line <= skipLines) continue;
            if (!HeaderLayout(records[r], DecimalMark::Either, layout)) continue;
            if (!found || layout.Fields > bestLayout.Fields) {
                found = true;
                best = std::move(records);
                bestLayout = layout;
                bestHeader = r;
                separator = candidate;
            }
            break;
        }
    }
    bool headerless = false;
    if (!found) {
        for (char candidate : separators) {
            int badLine = 0;
            if (!SplitRecords(text, candidate, records, badLine)) continue;
            std::vector<CsvRecord> data;
            for (CsvRecord& record : records)
                if (record.Line > skipLines) data.push_back(record);
            if (HeaderlessLayout(data, DecimalMark::Either, bestLayout)) {
                found = headerless = true;
                best = std::move(data);
                separator = candidate;
                break;
            }
        }
    }
    if (!found) {
        reason = unclosed != 0 ? "line " + std::to_string(unclosed) + ": a quote is never closed"
                               : "it is not a statement file (OFX, QFX, camt.053, MT940, QIF or "
                                 "CSV with a date and an amount column)";
        return false;
    }
    const Layout& columns = bestLayout;
    size_t first = headerless ? 0 : bestHeader + 1;
    // Banks that head their columns in German, Dutch, French or Spanish write a decimal
    // comma (quoted, between commas); a column of whole numbers such as "1.500" is theirs.
    DecimalMark fallback =
        columns.DayFirst && separator != '\t' ? DecimalMark::Comma : MarkOf(separator);
    auto markOf = [&](int column) { return ColumnMark(best, first, column, fallback); };
    DecimalMark amountMark = markOf(columns.Amount), debitMark = markOf(columns.Debit),
                creditMark = markOf(columns.Credit), balanceMark = markOf(columns.Balance),
                feeMark = markOf(columns.Fee);

    // The type column is the one that marks debits and credits in so many words most
    // often (a bank's "Type" may say DEPOSIT now and then, its "Details" DEBIT on every
    // line); a column named like "Details" that marks nothing is text.
    auto signMarks = [&](int column) {
        int marks = 0;
        for (size_t r = first; r < best.size(); ++r)
            if (size_t(column) < best[r].Fields.size() &&
                TypeSign(best[r].Fields[size_t(column)]) != 0)
                ++marks;
        return marks;
    };
    int typeColumn = -1, typeMarks = 0;
    std::vector<int> candidates = columns.Either;
    candidates.insert(candidates.end(), columns.Unnamed.begin(), columns.Unnamed.end());
    if (columns.Type >= 0) candidates.insert(candidates.begin(), columns.Type);
    for (int candidate : candidates)
        if (int marks = signMarks(candidate); marks > typeMarks) {
            typeColumn = candidate;
            typeMarks = marks;
        }
    int textColumn = columns.Text;
    std::vector<int> memos = columns.Memos;
    for (int either : columns.Either) {
        if (either == typeColumn || signMarks(either) > 0) continue;
        if (textColumn < 0)
            textColumn = either;
        else
            memos.push_back(either);
    }

    std::vector<Row> rows;
    DateOrderEvidence evidence;
    int skipped[std::size(SkippedStates)] = {};
    int noDate = 0, noAmount = 0;
    for (size_t r = first; r < best.size(); ++r) {
        const CsvRecord& record = best[r];
        if (BlankRecord(record)) continue;
        size_t n = record.Fields.size(), expected = columns.Fields;
        bool fits = n == expected || (n == expected + 1 && Blank(record.Fields.back())) ||
                    (n + 1 == expected && columns.LastHeaderEmpty);
        if (!fits) {
            reason = "line " + std::to_string(record.Line) + ": " +
                     Plural(int(n), "field", "fields") + " where the " +
                     (headerless ? "first line has " : "header has ") + std::to_string(expected);
            return false;
        }
        auto field = [&](int column) -> std::string_view {
            if (column < 0 || size_t(column) >= n) return {};
            return record.Fields[size_t(column)];
        };
        std::string status = TrimText(field(columns.Status));
        std::transform(status.begin(), status.end(), status.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
        size_t state = 0;
        while (state < std::size(SkippedStates) &&
               status.find(SkippedStates[state][0]) == std::string::npos)
            ++state;
        int dateColumn = columns.Date;
        if (Blank(field(dateColumn)) && columns.OtherDate >= 0) dateColumn = columns.OtherDate;
        if (state < std::size(SkippedStates)) {
            // Not taken, yet its date still tells the order of day and month.
            WrittenDate date;
            if (SplitWrittenDate(field(dateColumn), false, date) == DateShape::Date)
                evidence.Add(date, record.Line);
            ++skipped[state];
            continue;
        }
        Row row;
        row.Line = record.Line;
        DateShape shape = SplitWrittenDate(field(dateColumn), false, row.Date);
        if (shape == DateShape::Bad) {
            reason = "line " + std::to_string(record.Line) + ": the date " +
                     Quoted(field(dateColumn)) + " is no day";
            return false;
        }
        if (shape == DateShape::NotADate) {
            ++noDate;
            continue;
        }

        WrittenAmount amount;
        AmountShape got = AmountShape::Empty;
        int direction = 0;
        std::string_view written;
        if (columns.Amount >= 0) {
            written = field(columns.Amount);
            got = ReadWrittenAmount(written, amountMark, amount);
        } else {
            WrittenAmount out, in;
            AmountShape outShape = ReadWrittenAmount(field(columns.Debit), debitMark, out);
            AmountShape inShape = ReadWrittenAmount(field(columns.Credit), creditMark, in);
            if (outShape == AmountShape::Bad || inShape == AmountShape::Bad) {
                got = AmountShape::Bad;
                written =
                    outShape == AmountShape::Bad ? field(columns.Debit) : field(columns.Credit);
            } else if (outShape == AmountShape::Amount && inShape == AmountShape::Amount &&
                       out.Cents != 0 && in.Cents != 0) {
                reason =
                    "line " + std::to_string(record.Line) + ": it has both money out and money in";
                return false;
            } else if (outShape == AmountShape::Amount &&
                       (inShape != AmountShape::Amount || in.Cents == 0)) {
                got = AmountShape::Amount;
                amount = out;
                direction = -1;
            } else if (inShape == AmountShape::Amount) {
                got = AmountShape::Amount;
                amount = in;
                direction = 1;
            }
        }
        if (got == AmountShape::Bad) {
            reason = "line " + std::to_string(record.Line) + ": the amount " + Quoted(written) +
                     " is not a number";
            return false;
        }
        if (got == AmountShape::Empty) {
            ++noAmount;
            continue;
        }
        // The column, then a type mark, then a CR/DR suffix, then the number's own sign.
        int sign = amount.Sign;
        if (amount.Suffix != 0) sign = amount.Suffix;
        if (int type = TypeSign(field(typeColumn)); type != 0 && direction == 0) sign = type;
        if (direction != 0) sign = direction;
        row.Cents = sign * amount.Cents;
        // A neobank's fee is charged on the line: the account moves by the amount less it.
        WrittenAmount fee;
        AmountShape feeShape = ReadWrittenAmount(field(columns.Fee), feeMark, fee);
        if (feeShape == AmountShape::Bad) {
            reason = "line " + std::to_string(record.Line) + ": the fee " +
                     Quoted(field(columns.Fee)) + " is not a number";
            return false;
        }
        if (feeShape == AmountShape::Amount) {
            row.Fee = fee.Cents;
            row.Cents -= fee.Cents;
        }

        std::string memo;
        for (int column : memos) memo = JoinText(memo, std::string(field(column)));
        row.Text = JoinText(std::string(field(textColumn)), memo);
        if (row.Cents < 0) {
            row.Number = CheckNumberFromField(field(columns.Check));
            if (row.Number.empty()) row.Number = CheckNumberInText(row.Text);
        }
        WrittenAmount balance;
        if (columns.Balance >= 0 &&
            ReadWrittenAmount(field(columns.Balance), balanceMark, balance) == AmountShape::Amount)
            row.Balance = (balance.Suffix != 0 ? balance.Suffix : balance.Sign) * balance.Cents;
        evidence.Add(row.Date, row.Line, field(dateColumn));
        rows.push_back(std::move(row));
    }

    // Some banks' amounts are before the fee, others' after it: the running balances tell,
    // where there are any; else the fee is taken off, and said.
    bool fees = std::any_of(rows.begin(), rows.end(), [](const Row& row) { return row.Fee != 0; });
    if (fees) {
        std::vector<Row> gross = rows;
        for (Row& row : gross) row.Cents += row.Fee;
        bool net = EndingBalance(rows).has_value(), before = EndingBalance(gross).has_value();
        if (before && !net) {
            rows = std::move(gross);
            for (Row& row : rows)
                if (row.Cents >= 0) row.Number.clear();
        } else if (net == before) {
            statement.Notes.push_back("fees taken off the amounts");
        }
    }

    DateOrder order = DateOrder::Open;
    if (!SettleDateOrder(evidence, order, reason)) return false;
    // Where the dates leave it open, a header in a language of day-first banks settles it.
    if (order == DateOrder::Open && columns.DayFirst) order = DateOrder::DayFirst;
    std::vector<WrittenDate> dates;
    for (const Row& row : rows) {
        StatementLine line;
        line.Date = DayOfWrittenDate(row.Date, order == DateOrder::DayFirst);
        dates.push_back(row.Date);
        if (line.Date == NoDate) {
            reason = "line " + std::to_string(row.Line) + ": its date is no day";
            return false;
        }
        line.Amount = CentsToAmount(row.Cents);
        line.Number = row.Number;
        line.Text = row.Text;
        line.SourceLine = row.Line;
        statement.Lines.push_back(std::move(line));
    }
    if (std::optional<int64_t> ending = EndingBalance(rows)) {
        statement.BalanceKnown = true;
        statement.Balance = CentsToAmount(*ending);
    } else if (std::optional<StatedBalance> stated =
                   headerless || order == DateOrder::Open
                       ? std::nullopt
                       : BalanceAbove(best, bestHeader, columns.DayFirst, fallback)) {
        // Only as of the last line or later: else it is the balance before the lines.
        DayNumber last = NoDate;
        for (const StatementLine& line : statement.Lines) last = std::max(last, line.Date);
        if (stated->Day >= last && last != NoDate) {
            statement.BalanceKnown = true;
            statement.Balance = CentsToAmount(stated->Cents);
            if (stated->Day > last)
                statement.Notes.push_back(LateBalanceNote(stated->Day));
        }
    }
    if (order == DateOrder::Open) KeepOpenDates(dates, evidence, statement);
    for (size_t state = 0; state < std::size(SkippedStates); ++state) {
        int count = skipped[state];
        // The languages' words for one state are counted as one.
        for (size_t same = state + 1; same < std::size(SkippedStates); ++same)
            if (std::string_view(SkippedStates[same][1]) == SkippedStates[state][1]) {
                count += skipped[same];
                skipped[same] = 0;
            }
        if (count > 0)
            statement.Notes.push_back(
                Plural(count, SkippedStates[state][1], SkippedStates[state][2]) + " skipped");
    }
    if (noDate > 0)
        statement.Notes.push_back(Plural(noDate, "row", "rows") + " with no date skipped");
    if (noAmount > 0)
        statement.Notes.push_back(Plural(noAmount, "row", "rows") + " with no amount skipped");
    return true;
}
