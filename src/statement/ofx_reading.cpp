// Bank statements as OFX and QFX, read by libofx in a child process. The file's own text
// is counted and checked beside it, since libofx drops what it cannot parse and reads
// some amounts wrongly without a word.
#include <libofx/libofx.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "platform/child_process.h"
#include "statement/statement_fields.h"

// Read anew for each file, both as the limit given to the child and in the message when the limit
// is passed.
int OfxChildSeconds = 20;

namespace {

// Compares only the beginning of the text at that place. Callers that need the whole name check
// its length as well. The bound comes first because substr throws past the end.
bool SameNoCase(std::string_view text, size_t at, std::string_view word) {
    return at <= text.size() && StartsWithNoCase(text.substr(at), word);
}

// --- The file's own text ----------------------------------------------------------------

struct RawTransaction {
    // Line is where <STMTTRN> stands and AmountLine where its TRNAMT stands; it stays 0 when there
    // is none. A value missing from the file is left empty and is caught later by the checks
    // against libofx.
    int Line = 0;
    std::string Amount, Posted, Id;
    int AmountLine = 0;
};

struct RawOfx {
    std::vector<RawTransaction> Transactions;
    std::vector<std::pair<int, std::string>> Balances;  // BALAMT values and their lines
};

// The value after a tag: up to the next tag or the end of the line, trimmed.
std::string TagValue(std::string_view text, size_t afterTag) {
    // Older OFX leaves out closing tags, so the value must end at a line end as well as at "<".
    // Both "<TRNAMT>-12.50" and "<TRNAMT>-12.50</TRNAMT>" give "-12.50".
    size_t end = text.find_first_of("<\r\n", afterTag);
    if (end == std::string_view::npos) end = text.size();
    return TrimText(text.substr(afterTag, end - afterTag));
}

// Every <STMTTRN> with the TRNAMT and DTPOSTED inside it, and every BALAMT.
RawOfx ScanOfx(std::string_view text) {
    RawOfx raw;
    int line = 1;
    // An index rather than a pointer, since Transactions grows while it is in use. It is -1
    // outside a transaction, where amounts, dates and ids are passed over.
    int open = -1;  // the <STMTTRN> being read
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A "\r" directly before "\n" is not counted, so the pair is one line. The loop visits
        // each character, even those inside a tag, to keep this count right.
        if (c == '\n' || (c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))) ++line;
        if (c != '<') continue;
        size_t nameStart = i + 1, nameEnd = nameStart;
        while (nameEnd < text.size() && text[nameEnd] != '>' && text[nameEnd] != '<' &&
               text[nameEnd] != ' ' && text[nameEnd] != '\t' && text[nameEnd] != '\r' &&
               text[nameEnd] != '\n')
            ++nameEnd;
        size_t length = nameEnd - nameStart;
        size_t close = text.find('>', nameEnd);
        if (close == std::string_view::npos) break;
        // The length makes the prefix comparison a comparison of whole names. Without it
        // <STMTTRNRS>, the wrapper around a statement, would count as a transaction and the total
        // would no longer match that of libofx.
        if (length == 7 && SameNoCase(text, nameStart, "STMTTRN")) {
            raw.Transactions.push_back(RawTransaction{});
            raw.Transactions.back().Line = line;
            open = int(raw.Transactions.size()) - 1;
        } else if (length == 8 && SameNoCase(text, nameStart, "/STMTTRN")) {
            open = -1;
        } else if (open >= 0 && length == 6 && SameNoCase(text, nameStart, "TRNAMT")) {
            raw.Transactions[size_t(open)].Amount = TagValue(text, close + 1);
            raw.Transactions[size_t(open)].AmountLine = line;
        } else if (open >= 0 && length == 8 && SameNoCase(text, nameStart, "DTPOSTED")) {
            raw.Transactions[size_t(open)].Posted = TagValue(text, close + 1);
        } else if (open >= 0 && length == 5 && SameNoCase(text, nameStart, "FITID")) {
            // Taken from the file itself: this text, not libofx's, ends up as the Id of the
            // statement line.
            raw.Transactions[size_t(open)].Id = TagValue(text, close + 1);
        } else if (length == 6 && SameNoCase(text, nameStart, "BALAMT")) {
            raw.Balances.emplace_back(line, TagValue(text, close + 1));
        }
    }
    return raw;
}

// The text given to libofx: the zone after each date ("[-5:EST]") is dropped, so that
// libofx, run with TZ=UTC, gives each date's day as the file writes it.
std::string WithoutZones(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // Any opening tag whose name begins with DT is treated as a date. A closing tag has "/"
        // after the "<" and is copied like other text.
        if (text[i] == '<' && SameNoCase(text, i + 1, "DT")) {
            size_t close = text.find('>', i);
            if (close == std::string_view::npos) break;
            size_t k = close + 1;
            while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
            while (k < text.size() && ((text[k] >= '0' && text[k] <= '9') || text[k] == '.')) ++k;
            // The tag, blanks, digits and points are copied as they are, and only then is a zone
            // looked for. "20240131230000[-5:EST]" keeps its digits; with the zone left in, 23:00
            // would become 04:00 UTC on 1 February and the day would be wrong.
            out.append(text.substr(i, k - i));
            i = k;
            if (k < text.size() && text[k] == '[') {
                size_t end = text.find_first_of("]<\r\n", k);
                // A bracket is dropped only if it closes on the same line, before another tag and
                // within 40 characters. Otherwise it stays in the text for libofx to judge.
                if (end != std::string_view::npos && text[end] == ']' && end - k <= 40) i = end + 1;
            }
            continue;
        }
        out += text[i++];
    }
    return out;
}

// --- The child: libofx, and what it read sent back in lines of tab-separated fields -----

std::string Escaped(const char* text) {
    // A tab or line end inside a bank's text would split a field or a record on the way back. The
    // backslash is escaped as well, so that Unescaped can tell a written "\t" from a real tab.
    std::string out;
    for (const char* c = text; *c != 0; ++c) {
        if (*c == '\\')
            out += "\\\\";
        else if (*c == '\t')
            out += "\\t";
        else if (*c == '\n')
            out += "\\n";
        else if (*c == '\r')
            out += "\\r";
        else
            out += *c;
    }
    return out;
}

std::string Unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept. After a backslash, a
        // character other than t, n or r stands for itself, which also turns a doubled backslash
        // back into one.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

std::string DayText(int valid, time_t when) {
    // "-" stands for no date. DayOfText in the parent turns it into NoDate because it is not eight
    // characters long.
    if (!valid) return "-";
    struct tm parts;
    if (gmtime_r(&when, &parts) == nullptr) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday);
    return text;
}

std::string AmountText(int valid, double amount) {
    if (!valid || !std::isfinite(amount)) return "-";
    char text[64];
    // Seventeen significant digits are enough to get the same double back, so the parent compares
    // exactly what libofx produced. "-" marks an amount that is absent or not finite.
    std::snprintf(text, sizeof text, "%.17g", amount);
    return text;
}

// The callbacks append one record per call to the string passed as context. Each record is a
// letter and its fields, and the number of fields must match the count tested in ReadOfxStatement,
// where a record of another size is ignored. A type of -1 means libofx gave none.
int SendAccount(const struct OfxAccountData data, void* context) {
    std::string& out = *static_cast<std::string*>(context);
    out += "A\t" + Escaped(data.account_id_valid ? data.account_id : "") + "\t" +
           Escaped(data.account_number_valid ? data.account_number : "") + "\t" +
           std::to_string(data.account_type_valid ? int(data.account_type) : -1) + "\n";
    return 0;
}

int SendStatement(const struct OfxStatementData data, void* context) {
    std::string& out = *static_cast<std::string*>(context);
    out += "S\t" + Escaped(data.account_id_valid ? data.account_id : "") + "\t" +
           AmountText(data.ledger_balance_valid, data.ledger_balance) + "\t" +
           DayText(data.ledger_balance_date_valid, data.ledger_balance_date) + "\t" +
           DayText(data.date_start_valid, data.date_start) + "\t" +
           DayText(data.date_end_valid, data.date_end) + "\n";
    return 0;
}

// Nine fields with the letter. The order of these records matters, since the parent pairs the n-th
// of them with the n-th <STMTTRN> of the text.
int SendTransaction(const struct OfxTransactionData data, void* context) {
    std::string& out = *static_cast<std::string*>(context);
    out += "T\t" + Escaped(data.account_id_valid ? data.account_id : "") + "\t" +
           DayText(data.date_posted_valid, data.date_posted) + "\t" +
           AmountText(data.amount_valid, data.amount) + "\t" +
           std::to_string(data.transactiontype_valid ? int(data.transactiontype) : -1) + "\t" +
           Escaped(data.check_number_valid ? data.check_number : "") + "\t" +
           Escaped(data.reference_number_valid ? data.reference_number : "") + "\t" +
           Escaped(data.name_valid ? data.name : "") + "\t" +
           Escaped(data.memo_valid ? data.memo : "") + "\n";
    return 0;
}

int SendStatus(const struct OfxStatusData data, void* context) {
    // Warnings and notices are passed over; only a status of severity ERROR is sent, and it makes
    // the parent refuse the file.
    if (!data.severity_valid || data.severity != OfxStatusData::ERROR) return 0;
    std::string& out = *static_cast<std::string*>(context);
    std::string what = data.code_valid && data.name != nullptr ? data.name : "";
    if (data.server_message_valid && data.server_message != nullptr)
        what += std::string(what.empty() ? "" : ": ") + data.server_message;
    out += "E\t" + std::to_string(data.code) + "\t" + Escaped(what.c_str()) + "\n";
    return 0;
}

// Holds a pointer, not a copy, so the string must outlive the run of the child.
struct ChildWork {
    const std::string* Text;
};

int ReadInChild(const std::string& directory, std::string& output, const ChildWork& work) {
    // The program's locale must not change how libofx reads a number.
    std::setlocale(LC_ALL, "C");
    std::string path = directory + "/statement.ofx";
    {
        // The inner block closes the stream, which writes out what is still buffered, before
        // libofx opens the same path.
        std::ofstream copy(path, std::ios::binary);
        copy.write(work.Text->data(), std::streamsize(work.Text->size()));
        if (!copy) return 3;
    }
    LibofxContextPtr context = libofx_get_new_context();
    // The callbacks must be set before libofx_proc_file, as libofx calls them while it reads the
    // file. All four share output, so the records stand there in the order of the calls.
    ofx_set_account_cb(context, SendAccount, &output);
    ofx_set_statement_cb(context, SendStatement, &output);
    ofx_set_transaction_cb(context, SendTransaction, &output);
    ofx_set_status_cb(context, SendStatus, &output);
    int result = libofx_proc_file(context, path.c_str(), OFX);
    libofx_free_context(context);
    // Written last, as the sign that reading went through to its end. A result other than 0
    // travels in this record, so the function itself still returns 0 and the parent can name the
    // cause.
    output += "R\t" + std::to_string(result) + "\n";
    return 0;
}

// --- Back in the program ----------------------------------------------------------------

// The child's "%.17g", read whatever the program's locale; NAN when it is not a number.
double NumberOfText(const std::string& text) {
    double value = NAN;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "-" and "12x" give NAN. from_chars also accepts "inf" and
    // "nan", which the last test turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return NAN;
    return value;
}

// Cuts at the real tabs first and unescapes each piece afterwards; the other way round, a tab
// inside a memo would make an extra field. At least one field comes back even for an empty line,
// so f[0] can be read without a check.
std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(Unescaped(line.substr(
            start, tab == std::string_view::npos ? std::string_view::npos : tab - start)));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

DayNumber DayOfText(const std::string& text) {
    if (text.size() != 8) return NoDate;
    int year = std::atoi(text.substr(0, 4).c_str()), month = std::atoi(text.substr(4, 2).c_str()),
        day = std::atoi(text.substr(6, 2).c_str());
    // The year is bounded before the casts to int16_t. Text that is not a number makes atoi return
    // 0, and a year of 0 is refused here.
    if (year < 1900 || year > 2199 || !DateIsValid(int16_t(day), int16_t(month), int16_t(year)))
        return NoDate;
    return DayNumberFromDate(int16_t(day), int16_t(month), int16_t(year));
}

// The day a DTPOSTED names, from its first eight digits.
DayNumber DayOfRawDate(const std::string& text) {
    // The time and zone after the eighth digit are ignored, in step with WithoutZones:
    // "20240131230000[-5:EST]" is 31 January. The digits are checked one by one because atoi would
    // stop quietly at a stray character.
    if (text.size() < 8) return NoDate;
    for (size_t i = 0; i < 8; ++i)
        if (text[i] < '0' || text[i] > '9') return NoDate;
    return DayOfText(text.substr(0, 8));
}

std::string ShownDay(DayNumber day) {
    return day == NoDate ? "no day" : IsoDateText(day);
}

// Indexed by libofx's transaction type number, so the order must follow its enumeration: type 10
// is "CHECK". An entry put in the middle would rename the ones after it.
const char* const TransactionKinds[] = {
    "CREDIT", "DEBIT", "INT",     "DIV",  "FEE",       "SRVCHG",      "DEP",       "ATM",  "POS",
    "XFER",   "CHECK", "PAYMENT", "CASH", "DIRECTDEP", "DIRECTDEBIT", "REPEATPMT", "OTHER"};

AccountKind KindOfAccountType(int type) {
    switch (type) {
        case OfxAccountData::OFX_CHECKING:
            return AccountKind::Checking;
        case OfxAccountData::OFX_CREDITCARD:
            return AccountKind::Card;
        case OfxAccountData::OFX_INVESTMENT:
        case OfxAccountData::OFX_401K:
            return AccountKind::Investment;
        // Savings, money market and other types without a case of their own end here.
        default:
            return AccountKind::OtherBank;
    }
}

// A transaction as the child reported it. Account is libofx's account id, not the number shown to
// the user. Amount stays text until it has been compared with the file.
struct ReadTransaction {
    std::string Account;
    DayNumber Date = NoDate;
    std::string Amount;  // as libofx gave it, "-" when it gave none
    int Type = -1;
    std::string CheckNumber, Reference, Name, Memo;
};

struct ReadStatementPart {
    std::string Account;
    std::string Balance;
    DayNumber AsOf = NoDate, Start = NoDate, End = NoDate;
};

// The first thing libofx said was an error, without its temporary file's name.
std::string FirstError(const std::string& errors) {
    // Searches the child's error output. An empty result means that no error was found, and the
    // caller relies on that to accept the file.
    size_t at = errors.find("ERROR");
    if (at == std::string::npos) return {};
    size_t start = errors.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    size_t end = errors.find('\n', at);
    std::string line =
        errors.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (size_t colon = line.find("ERROR:"); colon != std::string::npos)
        line = line.substr(colon + 6);
    // OpenSP puts the detail on the next line: "<file>:<line>:<column>:E: <what>".
    if (end != std::string::npos) {
        size_t nextEnd = errors.find('\n', end + 1);
        std::string next = errors.substr(
            end + 1, nextEnd == std::string::npos ? std::string::npos : nextEnd - end - 1);
        if (size_t mark = next.find(":E: "); mark != std::string::npos)
            line = next.substr(mark + 4);
    }
    line = TrimText(line);
    if (line.size() > 120) line = line.substr(0, 120) + "...";
    return line;
}

}  // namespace

// Scans the raw text, lets libofx read a cleaned copy in a child, and compares the two before any
// line is added to the statement. The checks cover the whole file, so a bad amount in one account
// also refuses the others. On false, reason says why.
bool ReadOfxStatement(std::string_view text, const std::string& account, Statement& statement,
                      std::string& reason) {
    statement.Format = StatementFormat::Ofx;
    RawOfx raw = ScanOfx(text);
    for (const RawTransaction& one : raw.Transactions) {
        // With both marks present, which one is the decimal mark would be a guess, so "1,234.56"
        // is refused before a process is started.
        if (one.Amount.find(',') != std::string::npos &&
            one.Amount.find('.') != std::string::npos) {
            reason = "line " + std::to_string(one.AmountLine) + ": the amount \"" + one.Amount +
                     "\" holds both a comma and a point";
            return false;
        }
    }

    // given must live until RunInChild returns, as work only points to it.
    std::string given = WithoutZones(text);
    ChildWork work{&given};
    ChildSetup setup;
    setup.TimeoutSeconds = OfxChildSeconds;
    // DayText takes the day in UTC. If libofx built its times in another local zone, a time near
    // midnight could fall on the neighbouring day.
    setup.Environment = {{"TZ", "UTC"}};
    ChildRun run;
    RunInChild(
        setup,
        [&work](const std::string& directory, std::string& output) {
            return ReadInChild(directory, output, work);
        },
        run);
    // The particular causes are tested before the general Succeeded, so that the user is told of a
    // timeout or a crash rather than just an exit code.
    if (!run.Started) {
        reason = "no process could be started to read it";
        return false;
    }
    if (run.TimedOut) {
        reason = "libofx took more than " + std::to_string(OfxChildSeconds) + " seconds over it";
        return false;
    }
    if (run.TooLarge) {
        reason = "libofx gave far too much back for it";
        return false;
    }
    if (run.Signal != 0) {
        reason = "libofx crashed reading it (signal " + std::to_string(run.Signal) + ")";
        return false;
    }
    if (!run.Succeeded()) {
        reason = "libofx could not read it (exit " + std::to_string(run.ExitCode) + ")";
        return false;
    }

    std::vector<FileAccount> accounts;
    // Runs parallel to accounts: the same index means the same account in both. Transactions name
    // the id, while the user chooses by number, so both are needed.
    std::vector<std::string> accountIds;
    std::vector<ReadTransaction> transactions;
    std::vector<ReadStatementPart> parts;
    std::string bankError;
    int result = -1;
    bool ended = false;
    // Adds an account at its first mention and fills in what later records know. "S" and "T"
    // records pass an empty number and -1, which overwrite nothing. Until a number is known the id
    // serves as one.
    auto noteAccount = [&](const std::string& id, const std::string& number, int type) {
        for (size_t i = 0; i < accountIds.size(); ++i)
            if (accountIds[i] == id) {
                if (type >= 0) accounts[i].Kind = KindOfAccountType(type);
                if (!number.empty()) accounts[i].Number = number;
                return;
            }
        accountIds.push_back(id);
        accounts.push_back(FileAccount{number.empty() ? id : number, type >= 0
                                                                         ? KindOfAccountType(type)
                                                                         : AccountKind::OtherBank});
    };
    size_t start = 0;
    while (start < run.Output.size()) {
        size_t end = run.Output.find('\n', start);
        // A last piece without a line end is an incomplete record and is not used.
        if (end == std::string::npos) break;
        std::vector<std::string> f =
            SplitFields(std::string_view(run.Output).substr(start, end - start));
        start = end + 1;
        if (f[0] == "A" && f.size() == 4) {
            noteAccount(f[1], f[2], std::atoi(f[3].c_str()));
        } else if (f[0] == "S" && f.size() == 6) {
            noteAccount(f[1], "", -1);
            parts.push_back(
                ReadStatementPart{f[1], f[2], DayOfText(f[3]), DayOfText(f[4]), DayOfText(f[5])});
        } else if (f[0] == "T" && f.size() == 9) {
            noteAccount(f[1], "", -1);
            transactions.push_back(ReadTransaction{
                f[1], DayOfText(f[2]), f[3], std::atoi(f[4].c_str()), f[5], f[6], f[7], f[8]});
        } else if (f[0] == "E" && f.size() == 3) {
            // Only the first error is kept, as its code followed by the name and the bank's
            // message if there are any.
            if (bankError.empty()) bankError = f[1] + (f[2].empty() ? "" : " " + f[2]);
        } else if (f[0] == "R" && f.size() == 2) {
            result = std::atoi(f[1].c_str());
            ended = true;
        }
    }
    // Without the "R" record the child stopped before libofx was done, and the lists may hold only
    // part of the file.
    if (!ended) {
        reason = "libofx could not read it";
        return false;
    }
    std::string error = FirstError(run.Errors);
    // Both signs count: libofx can return 0 and still have written an error to its error output.
    if (result != 0 || !error.empty()) {
        reason = "libofx reports an error" + (error.empty() ? std::string() : ": " + error);
        return false;
    }
    if (!bankError.empty()) {
        reason = "the bank's file reports an error: " + TrimText(TextAsUtf8(bankError));
        return false;
    }
    // A count that differs means something was dropped or added. Equal counts are also what allows
    // the loops below to use one index for both lists.
    if (transactions.size() != raw.Transactions.size()) {
        reason = "libofx read " + std::to_string(transactions.size()) + " of its " +
                 std::to_string(raw.Transactions.size()) + " transactions";
        return false;
    }
    // libofx gives the transactions in the file's order; each must be the one written there.
    for (size_t i = 0; i < transactions.size(); ++i) {
        const ReadTransaction& got = transactions[i];
        const RawTransaction& written = raw.Transactions[i];
        WrittenAmount amount;
        if (got.Amount == "-" ||
            ReadWrittenAmount(written.Amount, DecimalMark::Either, amount) != AmountShape::Amount ||
            amount.Suffix != 0) {
            reason = "line " + std::to_string(written.Line) + ": the amount \"" +
                     TrimText(written.Amount).substr(0, 40) + "\" is not a number";
            return false;
        }
        // The limit of 1e13 keeps the value times 100 well inside the integer range and where
        // doubles still hold whole cents. Rounding is needed because 0.29 * 100 comes out just
        // under 29. "-12.50" must give -1250 on both sides.
        double read = NumberOfText(got.Amount);
        if (!std::isfinite(read) || std::fabs(read) > 1e13 ||
            std::llround(read * 100) != amount.Sign * amount.Cents) {
            reason = "line " + std::to_string(written.AmountLine) + ": libofx read the amount \"" +
                     written.Amount + "\" as " + got.Amount;
            return false;
        }
        // Both readings must be real days and the same one; two dates that failed alike do not
        // pass as equal.
        DayNumber day = DayOfRawDate(written.Posted);
        if (got.Date == NoDate || day == NoDate || got.Date != day) {
            reason = "line " + std::to_string(written.Line) + ": the date \"" +
                     TrimText(written.Posted).substr(0, 40) + "\" is read as " + ShownDay(got.Date);
            return false;
        }
    }

    int chosen = ChooseAccount(accounts, account, reason, &statement.AccountChoices);
    if (chosen < 0) return false;
    // Lines and balances are filtered by this id from here on, since it is what their records
    // carry.
    const std::string& id = accountIds[size_t(chosen)];
    statement.Account = AccountShortName(accounts[size_t(chosen)].Number);

    DayNumber lastLine = NoDate;
    for (size_t i = 0; i < transactions.size(); ++i) {
        const ReadTransaction& got = transactions[i];
        if (got.Account != id) continue;
        StatementLine line;
        line.Date = got.Date;
        // NumberOfText cannot give NAN here, because the loop above has already refused such an
        // amount.
        line.Amount = CentsToAmount(std::llround(NumberOfText(got.Amount) * 100));
        if (got.Type >= 0 && got.Type < int(std::size(TransactionKinds)))
            line.Kind = TransactionKinds[got.Type];
        line.Text = JoinText(TextAsUtf8(got.Name), TextAsUtf8(got.Memo));
        // Only money going out gets a check number. The file's own check number field comes first,
        // then the reference if the kind is CHECK, and last a number found in the text.
        if (line.Amount < 0) {
            line.Number = CheckNumberFromField(got.CheckNumber);
            if (line.Number.empty() && line.Kind == "CHECK")
                line.Number = CheckNumberFromField(got.Reference);
            if (line.Number.empty()) line.Number = CheckNumberInText(line.Text);
        }
        // i counts the transactions of all accounts, so the raw entry is the right one even when
        // other accounts' lines were skipped before it.
        line.SourceLine = raw.Transactions[i].Line;
        line.Id = raw.Transactions[i].Id;
        if (lastLine == NoDate || line.Date > lastLine) lastLine = line.Date;
        statement.Lines.push_back(std::move(line));
    }

    // The statement's start, and the latest balance. Banks date it at the download, after
    // the file's last day: it is used, and said, since what was booked between would be
    // missing from the file.
    DayNumber firstDay = NoDate, lastDay = lastLine, asOf = NoDate;
    std::string balance;
    for (const ReadStatementPart& part : parts) {
        if (part.Account != id) continue;
        if (part.Start != NoDate && (firstDay == NoDate || part.Start < firstDay))
            firstDay = part.Start;
        if (part.End != NoDate && (lastDay == NoDate || part.End > lastDay)) lastDay = part.End;
    }
    for (const ReadStatementPart& part : parts) {
        if (part.Account != id || part.Balance == "-" || part.AsOf == NoDate) continue;
        // On equal dates the later record wins. A balance without a date is passed over, as it
        // could not be ranked.
        if (asOf == NoDate || part.AsOf >= asOf) {
            asOf = part.AsOf;
            balance = part.Balance;
        }
    }
    // The raw scan does not note which account a BALAMT belongs to, so one ambiguous value
    // anywhere puts the chosen balance in doubt as well.
    bool doubtful = false;
    for (const auto& [line, value] : raw.Balances)
        if (value.find(',') != std::string::npos && value.find('.') != std::string::npos)
            doubtful = true;
    double balanceValue = balance.empty() ? NAN : NumberOfText(balance);
    // Unlike a bad amount, a bad balance does not refuse the file: the lines were checked on their
    // own and stay usable, and a note says why the balance is missing.
    if (!balance.empty() && (!std::isfinite(balanceValue) || std::fabs(balanceValue) > 1e13)) {
        statement.Notes.push_back("balance not used: it is not a number");
    } else if (!balance.empty() && doubtful) {
        statement.Notes.push_back("balance not used: it holds both a comma and a point");
    } else if (!balance.empty()) {
        statement.BalanceKnown = true;
        statement.Balance = CentsToAmount(std::llround(balanceValue * 100));
        // A balance dated after the last covered day may include bookings that the file does not
        // hold. With no last day known there is nothing to compare, and no note is made.
        if (lastDay != NoDate && asOf > lastDay)
            statement.Notes.push_back(LateBalanceNote(asOf));
    }
    // Set only when the file states a start. The date of the first line is not used in its place,
    // since the period may begin earlier.
    if (firstDay != NoDate) {
        statement.FirstDay = firstDay;
        statement.StartGiven = true;
    }
    return true;
}
