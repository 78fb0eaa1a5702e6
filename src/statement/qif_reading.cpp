// Bank statements as QIF: "!Type:Bank" sections of D, T/U, N, P and M lines, each ended
// by "^", with an "!Account" block naming the account where the file holds several.
#include "statement/statement_fields.h"

namespace {

// One transaction as its lines gave it, its values still text: dates and amounts are read only
// once the account is chosen, so an unreadable amount in another account's section does not refuse
// the file. An empty Date or Amount means that none was given.
struct QifRecord {
    int Line = 0;
    std::string Date, Amount, Number, Payee, Memo;
    // Kept apart from Line so that a message about a wrong date points at the D line and not at
    // the record's first.
    int DateLine = 0, AmountLine = 0;
};

// The sections of one name and kind together, their records in file order.
struct QifAccount {
    FileAccount Account;
    std::vector<QifRecord> Records;
};

std::string Upper(std::string_view text) {
    std::string out;
    for (char c : text) out += AsciiUpper(c);
    return out;
}

// type must be in capitals, as Upper leaves it. CASH, OTH A and OTH L count as OtherBank, and so
// does a BANK account with SAV in its name: "My Savings" gives OtherBank, "Household" gives
// Checking. ChooseAccount takes a lone Checking account before the others, so a file with one of
// each is read without asking.
AccountKind KindOfType(const std::string& type, const std::string& name) {
    if (type == "CCARD") return AccountKind::Card;
    if (type == "INVST" || type == "PORT") return AccountKind::Investment;
    if (type != "BANK") return AccountKind::OtherBank;
    return Upper(name).find("SAV") != std::string::npos ? AccountKind::OtherBank
                                                        : AccountKind::Checking;
}

}  // namespace

bool ReadQifStatement(std::string_view text, const std::string& account, Statement& statement,
                      std::string& reason) {
    statement.Format = StatementFormat::Qif;
    std::vector<QifAccount> accounts;
    enum class Block { None, AccountList, Transactions, Other } block = Block::None;
    std::string listedName;  // the last account of an "!Account" block
    int current = -1;        // index in accounts
    QifRecord record;
    bool open = false;
    bool sawCard = false, sawInvestment = false;

    // Closes the record being gathered and files it under the current account. It runs at "^", at
    // a "!" header and at the end of the text, so a last record without its "^" is kept too. With
    // no record open it does nothing, so a stray "^" adds none.
    auto finish = [&]() -> bool {
        if (!open) return true;
        open = false;
        if (current < 0) return true;
        if (record.Date.empty() || record.Amount.empty()) {
            reason = "line " + std::to_string(record.Line) + ": a transaction with no " +
                     (record.Date.empty() ? "date" : "amount");
            return false;
        }
        accounts[size_t(current)].Records.push_back(record);
        return true;
    };

    int lineNumber = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // CR LF is one line end; counted as two, it would double the line numbers in the messages.
        if (end < text.size() && text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
        ++lineNumber;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty()) continue;

        if (line[0] == '!') {
            // The open record belongs to the account before this header, so it must be filed
            // before current changes.
            if (!finish()) return false;
            std::string header = Upper(line);
            if (header.rfind("!TYPE:", 0) == 0) {
                std::string type = Upper(TrimText(line.substr(6)));
                if (type == "BANK" || type == "CCARD" || type == "CASH" || type == "OTH A" ||
                    type == "OTH L" || type == "INVST") {
                    AccountKind kind = KindOfType(type, listedName);
                    sawCard = sawCard || kind == AccountKind::Card;
                    sawInvestment = sawInvestment || kind == AccountKind::Investment;
                    current = -1;
                    // A file may come back to an account, whose name and kind then go on in the
                    // same entry. Without an "!Account" block the name is empty, so two
                    // "!Type:Bank" sections become one account and not two to choose from.
                    for (size_t k = 0; k < accounts.size(); ++k)
                        if (accounts[k].Account.Number == listedName &&
                            accounts[k].Account.Kind == kind)
                            current = int(k);
                    if (current < 0) {
                        accounts.push_back(QifAccount{FileAccount{listedName, kind}, {}});
                        current = int(accounts.size() - 1);
                    }
                    block = Block::Transactions;
                } else {
                    current = -1;
                    block = Block::Other;  // categories, classes, memorised lists
                }
            } else if (header.rfind("!ACCOUNT", 0) == 0) {
                current = -1;
                block = Block::AccountList;
                // Cleared so that a block without an N line does not lend the former account's
                // name to the next section.
                listedName.clear();
            } else if (header.rfind("!OPTION", 0) == 0 || header.rfind("!CLEAR", 0) == 0) {
                // Quicken's switches between lists change nothing here.
            } else {
                current = -1;
                block = Block::Other;
            }
            continue;
        }
        if (block == Block::AccountList) {
            if (line[0] == 'N') listedName = TrimText(line.substr(1));
            continue;
        }
        if (block != Block::Transactions) continue;
        if (line[0] == '^') {
            if (!finish()) return false;
            continue;
        }
        // The first line after a "^" opens the record, so Line is where its own text starts.
        if (!open) {
            record = QifRecord{};
            record.Line = lineNumber;
            open = true;
        }
        std::string_view value = line.substr(1);
        switch (line[0]) {
            case 'D':
                record.Date = std::string(value);
                record.DateLine = lineNumber;
                break;
            case 'T':
                record.Amount = std::string(value);
                record.AmountLine = lineNumber;
                break;
            case 'U':
                // T wins over U whichever comes first: U fills only an empty Amount, while T
                // overwrites.
                if (record.Amount.empty()) {
                    record.Amount = std::string(value);
                    record.AmountLine = lineNumber;
                }
                break;
            case 'N':
                record.Number = std::string(value);
                break;
            case 'P':
                record.Payee = std::string(value);
                break;
            case 'M':
                record.Memo = std::string(value);
                break;
            default:
                break;  // cleared mark, category, address, splits
        }
    }
    if (!finish()) return false;

    std::vector<FileAccount> choices;
    for (const QifAccount& known : accounts) choices.push_back(known.Account);
    if (choices.empty()) {
        reason = sawCard         ? "it is a credit card statement, not a bank account's"
                 : sawInvestment ? "it is an investment statement, not a bank account's"
                                 : "it holds no bank account";
        return false;
    }
    // choices has the order of accounts, so the index that comes back serves for both.
    int chosen = ChooseAccount(choices, account, reason, &statement.AccountChoices);
    if (chosen < 0) return false;
    const QifAccount& used = accounts[size_t(chosen)];
    if (!used.Account.Number.empty()) statement.Account = AccountShortName(used.Account.Number);

    std::vector<WrittenDate> dates;
    DateOrderEvidence evidence;
    // All dates are split before the first is turned into a day, because a single one can settle
    // the order for the rest: "03/04/24" is open until a later "25/04/24" shows that the day comes
    // first.
    for (const QifRecord& one : used.Records) {
        WrittenDate date;
        DateShape shape = SplitWrittenDate(one.Date, true, date);
        if (shape != DateShape::Date) {
            reason = "line " + std::to_string(one.DateLine) + ": the date \"" +
                     TrimText(one.Date).substr(0, 40) + "\" is no day";
            return false;
        }
        evidence.Add(date, one.DateLine, one.Date);
        dates.push_back(date);
    }
    DateOrder order = DateOrder::Open;
    if (!SettleDateOrder(evidence, order, reason)) return false;
    // An order still Open counts as month first here; KeepOpenDates adds the other reading at the
    // end.
    bool dayFirst = order == DateOrder::DayFirst;
    for (size_t i = 0; i < used.Records.size(); ++i) {
        const QifRecord& one = used.Records[i];
        WrittenAmount amount;
        // The amount must carry its own sign: "12.50CR" is refused for its suffix.
        if (ReadWrittenAmount(one.Amount, DecimalMark::Either, amount) != AmountShape::Amount ||
            amount.Suffix != 0) {
            reason = "line " + std::to_string(one.AmountLine) + ": the amount \"" +
                     TrimText(one.Amount).substr(0, 40) + "\" is not a number";
            return false;
        }
        StatementLine line;
        line.Date = DayOfWrittenDate(dates[i], dayFirst);
        if (line.Date == NoDate) {
            reason = "line " + std::to_string(one.DateLine) + ": its date is no day";
            return false;
        }
        // "-12.50" arrives as Sign -1 and Cents 1250, which gives -1250.
        int64_t cents = amount.Sign * amount.Cents;
        line.Amount = CentsToAmount(cents);
        line.Text = JoinText(one.Payee, one.Memo);
        // Only money out is given a check number. N may hold a word instead of digits;
        // CheckNumberFromField then gives nothing, and the payee and memo are searched.
        if (cents < 0) {
            line.Number = CheckNumberFromField(one.Number);
            if (line.Number.empty()) line.Number = CheckNumberInText(line.Text);
        }
        line.SourceLine = one.Line;
        statement.Lines.push_back(std::move(line));
    }
    // Lines has one entry for each of dates, in the same order, and DayFirstDates has to run in
    // step with it.
    if (order == DateOrder::Open) KeepOpenDates(dates, evidence, statement);
    return true;
}
