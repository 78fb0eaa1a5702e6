// Bank statements as CSV: the header found below any summary block, its columns known by
// their words, the signs however the bank writes them.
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

// What a header cell says its column holds. Either is left open until the rows below have been
// looked at; None is a column that is not used.
enum class Column {
    None,
    Date,
    PostDate,
    Amount,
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

// Lower-case runs of ASCII letters and digits; every other byte ends a word. "Debit/Credit" gives
// debit and credit, so headers are compared by whole words and "in" is not found inside "pending".
std::vector<std::string> Words(std::string_view cell) {
    std::vector<std::string> words;
    std::string word;
    for (char c : cell) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (letter) {
            word += c >= 'A' && c <= 'Z' ? char(c + 32) : c;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The order of the tests decides headers that hold several known words. "Posting Date" must meet
// the post test before the date test, "Debit/Credit" the pair test before the debit test, and
// "Debit Amount" is a debit column because debit is tested before amount.
Column ClassifyHeader(std::string_view cell) {
    std::vector<std::string> words = Words(cell);
    auto has = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (std::find(words.begin(), words.end(), name) != words.end()) return true;
        return false;
    };
    if (has({"post", "posted", "posting"})) return Column::PostDate;
    if (has({"date"})) return Column::Date;
    if ((has({"debit"}) && has({"credit"})) || (has({"dr"}) && has({"cr"}))) return Column::Type;
    if (has({"balance", "bal"})) return Column::Balance;
    if (has({"debit", "debits", "withdrawal", "withdrawals", "out"})) return Column::Debit;
    if (has({"credit", "credits", "deposit", "deposits", "in"})) return Column::Credit;
    if (has({"amount"})) return Column::Amount;
    if (has({"check", "chk", "slip", "cheque"})) return Column::Check;
    if (has({"status"})) return Column::Status;
    if (has({"type"})) return Column::Type;
    // A column of this name is the debit/credit mark in some banks' files, text in others.
    if (words.size() == 1 && has({"details", "transaction"})) return Column::Either;
    if (has({"description", "desc", "payee", "name", "narrative", "particulars", "text"}))
        return Column::Text;
    if (has({"memo", "notes", "note", "reference"})) return Column::Memo;
    return Column::None;
}

// -1 for money out, 1 for money in, 0 for no mark. The whole cell must match once spaces are
// dropped, so "DEBIT CARD" gives 0.
int TypeSign(std::string_view value) {
    std::string text;
    for (char c : value)
        if (c != ' ') text += AsciiUpper(c);
    if (text == "DEBIT" || text == "DR" || text == "D" || text == "WITHDRAWAL") return -1;
    if (text == "CREDIT" || text == "CR" || text == "C" || text == "DEPOSIT") return 1;
    return 0;
}

// Indexes into CsvRecord::Fields, with -1 for a column the file does not have. Memos and Either
// may hold several columns, in file order.
struct Layout {
    int Date = -1, Amount = -1, Debit = -1, Credit = -1, Check = -1, Balance = -1, Status = -1,
        Type = -1, Text = -1;
    std::vector<int> Memos;
    std::vector<int> Either;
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
    // Starts afresh, so nothing stays from a row tried before. The layout is filled in cell by
    // cell and has meaning only when the result is true.
    layout = Layout{};
    int date = -1, postDate = -1;
    int textRank = 99;
    for (size_t i = 0; i < record.Fields.size(); ++i) {
        const std::string& cell = record.Fields[i];
        if (Blank(cell)) continue;
        if (LooksLikeData(cell, mark)) return false;
        int at = int(i);
        switch (ClassifyHeader(cell)) {
            case Column::Date:
                // Here and in the cases below, the first column of a kind wins and later ones of
                // the same kind are ignored.
                if (date < 0) date = at;
                break;
            case Column::PostDate:
                if (postDate < 0) postDate = at;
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
                static const char* const ranks[] = {"description", "desc",        "payee", "name",
                                                    "narrative",   "particulars", "text"};
                std::vector<std::string> words = Words(cell);
                // The lowest rank wins wherever it stands: with "Name" in column 2 and
                // "Description" in column 4, rank 0 beats rank 3 and column 4 is the text. The
                // strict comparison keeps the earlier of two equal ones.
                for (int r = 0; r < 7; ++r)
                    if (std::find(words.begin(), words.end(), ranks[r]) != words.end() &&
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
    // The posting date is preferred to the plain date when the file has both.
    layout.Date = postDate >= 0 ? postDate : date;
    layout.Fields = record.Fields.size();
    // A header row that ends in a separator has an empty last cell, which the rows below may leave
    // out.
    layout.LastHeaderEmpty = !record.Fields.empty() && Blank(record.Fields.back());
    return layout.Date >= 0 && (layout.Amount >= 0 || layout.Debit >= 0 || layout.Credit >= 0);
}

// The headerless shape some banks give: date, amount, "*", check number, text.
bool HeaderlessLayout(const std::vector<CsvRecord>& records, DecimalMark mark, Layout& layout) {
    // The first record that is not blank decides alone: every path past the blank test returns.
    for (const CsvRecord& record : records) {
        if (BlankRecord(record)) continue;
        size_t n = record.Fields.size();
        if (!(n == 5 || (n == 6 && Blank(record.Fields[5])))) return false;
        WrittenDate date;
        WrittenAmount amount;
        if (SplitWrittenDate(record.Fields[0], false, date) != DateShape::Date ||
            ReadWrittenAmount(record.Fields[1], mark, amount) != AmountShape::Amount)
            return false;
        layout = Layout{};
        layout.Date = 0;
        layout.Amount = 1;
        layout.Check = 3;
        layout.Text = 4;
        // Five even when the record has an empty sixth field; the field count check on the rows
        // allows that extra one.
        layout.Fields = 5;
        return true;
    }
    return false;
}

// One accepted record, its date still unsettled between day first and month first, and its amount
// already signed: below zero is money out.
struct Row {
    WrittenDate Date;
    int Line = 0;
    int64_t Cents = 0;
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

}  // namespace

// On false, statement may already hold its format and some of the lines, so the caller has to go
// by the result.
bool ReadCsvStatement(std::string_view text, Statement& statement, std::string& reason) {
    statement.Format = StatementFormat::Csv;
    // A spreadsheet's "sep=;" line names the separator.
    std::vector<char> separators = {',', ';', '\t'};
    int skipLines = 0;
    // The length test makes sure that text[4], the separator, exists. The line itself is later
    // left out by its line number.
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
            // An unclosed quote rules out only this separator: a quote opens a field only after
            // blanks, so where quotes open depends on the separator. The first such line is kept
            // for the message.
            if (unclosed == 0) unclosed = badLine;
            continue;
        }
        DecimalMark mark = MarkOf(candidate);
        for (size_t r = 0; r < records.size(); ++r) {
            if (records[r].Line <= skipLines) continue;
            if (!HeaderLayout(records[r], mark, layout)) continue;
            // Ties keep the separator tried earlier. The field count settles it when a header can
            // be read under more than one separator.
            if (!found || layout.Fields > bestLayout.Fields) {
                found = true;
                // Moving empties the records being looped over, so the break below has to follow.
                // It also means that only the first header row in each reading counts.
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
        // A second pass, so that a header under any separator is preferred to the headerless
        // shape.
        for (char candidate : separators) {
            int badLine = 0;
            if (!SplitRecords(text, candidate, records, badLine)) continue;
            std::vector<CsvRecord> data;
            for (CsvRecord& record : records)
                if (record.Line > skipLines) data.push_back(record);
            DecimalMark mark = MarkOf(candidate);
            if (HeaderlessLayout(data, mark, bestLayout)) {
                found = headerless = true;
                best = std::move(data);
                separator = candidate;
                break;
            }
        }
    }
    if (!found) {
        // The open quote is named only when no separator gave a usable reading.
        reason = unclosed != 0 ? "line " + std::to_string(unclosed) + ": a quote is never closed"
                               : "it is not a statement file (OFX, QFX, QIF or CSV with a date "
                                 "and an amount column)";
        return false;
    }
    DecimalMark mark = MarkOf(separator);
    const Layout& columns = bestLayout;
    // Whatever stands above the header, such as a summary block, is left out from here on.
    size_t first = headerless ? 0 : bestHeader + 1;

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
    // The Type column goes first and a later one must have strictly more marks, so a tie goes to
    // Type. With no marks anywhere typeColumn stays -1, which reads as an empty field and gives no
    // sign.
    if (columns.Type >= 0) candidates.insert(candidates.begin(), columns.Type);
    for (int candidate : candidates)
        if (int marks = signMarks(candidate); marks > typeMarks) {
            typeColumn = candidate;
            typeMarks = marks;
        }
    int textColumn = columns.Text;
    std::vector<int> memos = columns.Memos;
    for (int either : columns.Either) {
        // An open column with some marks that lost to another is used neither as sign nor as text.
        if (either == typeColumn || signMarks(either) > 0) continue;
        if (textColumn < 0)
            textColumn = either;
        else
            memos.push_back(either);
    }

    std::vector<Row> rows;
    DateOrderEvidence evidence;
    int pending = 0, noDate = 0, noAmount = 0;
    for (size_t r = first; r < best.size(); ++r) {
        const CsvRecord& record = best[r];
        if (BlankRecord(record)) continue;
        size_t n = record.Fields.size(), expected = columns.Fields;
        // A header of 5 fields takes rows of 5, or of 6 when the last is blank. Rows of 4 fit only
        // when the header's own last cell is empty. Any other count could mean shifted columns, so
        // it stops the reading.
        bool fits = n == expected || (n == expected + 1 && Blank(record.Fields.back())) ||
                    (n + 1 == expected && columns.LastHeaderEmpty);
        if (!fits) {
            reason = "line " + std::to_string(record.Line) + ": " +
                     Plural(int(n), "field", "fields") + " where the " +
                     (headerless ? "first line has " : "header has ") + std::to_string(expected);
            return false;
        }
        // A column that is missing, or that lies past the end of a short row, reads as empty, so
        // the callers below need not test for -1.
        auto field = [&](int column) -> std::string_view {
            if (column < 0 || size_t(column) >= n) return {};
            return record.Fields[size_t(column)];
        };
        std::string status = TrimText(field(columns.Status));
        std::transform(status.begin(), status.end(), status.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
        // Tested before the date and the amount, so a pending row that lacks either, or has a bad
        // one, is no error.
        if (status.find("pending") != std::string::npos) {
            ++pending;
            continue;
        }
        Row row;
        row.Line = record.Line;
        DateShape shape = SplitWrittenDate(field(columns.Date), false, row.Date);
        if (shape == DateShape::Bad) {
            reason = "line " + std::to_string(record.Line) + ": the date " +
                     Quoted(field(columns.Date)) + " is no day";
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
        // A single amount column is preferred; debit and credit columns are read only when there
        // is none.
        if (columns.Amount >= 0) {
            written = field(columns.Amount);
            got = ReadWrittenAmount(written, mark, amount);
        } else {
            // A zero counts as not filled in when the other side has an amount: 0.00 out and 50.00
            // in is money in. With both empty, got stays Empty and the row is skipped.
            WrittenAmount out, in;
            AmountShape outShape = ReadWrittenAmount(field(columns.Debit), mark, out);
            AmountShape inShape = ReadWrittenAmount(field(columns.Credit), mark, in);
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
        // Later assignments override earlier ones, the weakest first. Signs replace each other and
        // are not multiplied: a Sign of -1 in a row marked DEBIT gives -1, not 1.
        if (amount.Suffix != 0) sign = amount.Suffix;
        if (int type = TypeSign(field(typeColumn)); type != 0 && direction == 0) sign = type;
        if (direction != 0) sign = direction;
        row.Cents = sign * amount.Cents;

        std::string memo;
        for (int column : memos) memo = JoinText(memo, std::string(field(column)));
        row.Text = JoinText(std::string(field(textColumn)), memo);
        // Only money out gets a check number: from its own column first, and from the text when
        // that gives none.
        if (row.Cents < 0) {
            row.Number = CheckNumberFromField(field(columns.Check));
            if (row.Number.empty()) row.Number = CheckNumberInText(row.Text);
        }
        // A balance that cannot be read is no error, but one row without it is enough for
        // EndingBalance to give nothing.
        WrittenAmount balance;
        if (columns.Balance >= 0 &&
            ReadWrittenAmount(field(columns.Balance), mark, balance) == AmountShape::Amount)
            row.Balance = (balance.Suffix != 0 ? balance.Suffix : balance.Sign) * balance.Cents;
        // Only rows that are kept count as evidence; skipped ones have already left the loop.
        evidence.Add(row.Date, row.Line);
        rows.push_back(std::move(row));
    }

    bool dayFirst = false;
    // One order holds for the whole file, so dates become days only after every row has been seen.
    if (!SettleDateOrder(evidence, DayFirstByDefault(), dayFirst, reason)) return false;
    for (const Row& row : rows) {
        StatementLine line;
        line.Date = DayOfWrittenDate(row.Date, dayFirst);
        // A date can have the right shape and still be no day once the order is fixed.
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
    // The balance is called known only when the amounts of all rows bear it out.
    if (std::optional<int64_t> ending = EndingBalance(rows)) {
        statement.BalanceKnown = true;
        statement.Balance = CentsToAmount(*ending);
    }
    // The notes tell the user what was left out; they are added only when the reading succeeds.
    if (pending > 0)
        statement.Notes.push_back(Plural(pending, "pending row", "pending rows") + " skipped");
    if (noDate > 0)
        statement.Notes.push_back(Plural(noDate, "row", "rows") + " with no date skipped");
    if (noAmount > 0)
        statement.Notes.push_back(Plural(noAmount, "row", "rows") + " with no amount skipped");
    return true;
}
