// Bank statements as ISO 20022 camt.053, read by libxml2 with the network, the entities and
// any document type refused: a statement never needs them, and they are how XML is made
// to reach out or to grow without end.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>

#include "statement/statement_fields.h"

namespace {

// Nothing outside the text is ever read, whatever it names.
xmlParserInputPtr NoExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

// libxml2 writes some complaints (of encodings above all) to standard error, whatever the
// parser's options: over the screen. Its errors are read from the context instead.
void NoMessage(void*, const char*, ...) {}
void NoStructuredMessage(void*, xmlErrorPtr) {}

bool Named(const xmlNode* node, const char* name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The first child element of that local name, whatever the message version's namespace.
const xmlNode* Child(const xmlNode* node, const char* name) {
    if (node == nullptr) return nullptr;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        if (Named(child, name)) return child;
    return nullptr;
}

const xmlNode* Path(const xmlNode* node, std::initializer_list<const char*> names) {
    for (const char* name : names) node = Child(node, name);
    return node;
}

// The first element of that name at any depth below node (the document's depth is
// bounded by libxml2).
const xmlNode* Below(const xmlNode* node, const char* name) {
    if (node == nullptr) return nullptr;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (Named(child, name)) return child;
        if (const xmlNode* found = Below(child, name)) return found;
    }
    return nullptr;
}

std::string TextOf(const xmlNode* node) {
    if (node == nullptr) return {};
    xmlChar* content = xmlNodeGetContent(node);
    if (content == nullptr) return {};
    std::string text = TrimText(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

std::string Upper(std::string text) {
    for (char& c : text) c = AsciiUpper(c);
    return text;
}

int LineOf(const xmlNode* node) {
    long line = xmlGetLineNo(node);
    return line > 0 && line < (1L << 30) ? int(line) : 1;
}

// The day of a Dt or DtTm, or of the element holding one of them.
DayNumber DayOf(const xmlNode* node) {
    if (node == nullptr) return NoDate;
    const xmlNode* inner = Child(node, "Dt");
    if (inner == nullptr) inner = Child(node, "DtTm");
    std::string text = TextOf(inner != nullptr ? inner : node);
    WrittenDate date;
    if (SplitWrittenDate(text, false, date) != DateShape::Date || date.OrderOpen) return NoDate;
    return DayOfWrittenDate(date, true);
}

// An Amt and the CdtDbtInd beside it, in signed cents; false when either is not readable.
bool SignedCents(const xmlNode* holder, int64_t& cents) {
    WrittenAmount amount;
    std::string indicator = Upper(TextOf(Child(holder, "CdtDbtInd")));
    if (ReadWrittenAmount(TextOf(Child(holder, "Amt")), DecimalMark::Point, amount) !=
            AmountShape::Amount ||
        amount.Sign < 0 || amount.Suffix != 0 || (indicator != "CRDT" && indicator != "DBIT"))
        return false;
    cents = indicator == "DBIT" ? -amount.Cents : amount.Cents;
    return true;
}

struct Skipped {
    int Pending = 0, Information = 0;
};

AccountKind KindOfAccount(const xmlNode* account) {
    std::string type = Upper(TextOf(Path(account, {"Tp", "Cd"})));
    if (type == "SVGS" || type == "MOMA" || type == "ODFT" || type == "LOAN")
        return AccountKind::OtherBank;
    if (type == "CARD") return AccountKind::Card;
    return AccountKind::Checking;
}

// The line's text: the other party, then what the payment says, else the bank's words.
std::string EntryText(const xmlNode* entry, bool debit) {
    const xmlNode* parties = Below(entry, "RltdPties");
    const xmlNode* party = Child(parties, debit ? "Cdtr" : "Dbtr");
    if (Child(party, "Pty") != nullptr) party = Child(party, "Pty");
    std::string name = TextOf(Child(party, "Nm"));
    std::string said = TextOf(Below(entry, "Ustrd"));
    if (said.empty()) said = TextOf(Child(entry, "AddtlNtryInf"));
    return CutUtf8(TextAsUtf8(JoinText(name, said)), 200);
}

// The entry's kind where the bank's transaction code says: a check, or a charge.
std::string EntryKind(const xmlNode* entry, const std::string& checkNumber) {
    const xmlNode* family = Path(entry, {"BkTxCd", "Domn", "Fmly"});
    std::string code = Upper(TextOf(Child(family, "Cd")));
    std::string sub = Upper(TextOf(Child(family, "SubFmlyCd")));
    if (!checkNumber.empty() || code == "ICHQ" || code == "CCHQ") return "CHECK";
    if (sub == "CHRG" || sub == "FEES" || code == "CHRG") return "FEE";
    return {};
}

bool ReadStatementElement(const xmlNode* stmt, std::vector<GatheredAccount>& accounts,
                          std::vector<Skipped>& skipped, std::string& reason) {
    const xmlNode* account = Child(stmt, "Acct");
    std::string number = TextOf(Path(account, {"Id", "IBAN"}));
    if (number.empty()) number = TextOf(Path(account, {"Id", "Othr", "Id"}));
    size_t at = 0;
    while (at < accounts.size() && accounts[at].Account.Number != number) ++at;
    if (at == accounts.size()) {
        accounts.emplace_back();
        accounts.back().Account = FileAccount{number, KindOfAccount(account)};
        skipped.emplace_back();
    }
    GatheredAccount& into = accounts[at];

    const xmlNode* period = Child(stmt, "FrToDt");
    DayNumber from = DayOf(Child(period, "FrDtTm")), to = DayOf(Child(period, "ToDtTm"));
    if (from != NoDate && (into.From == NoDate || from < into.From)) into.From = from;
    if (to != NoDate && (into.To == NoDate || to > into.To)) into.To = to;

    for (const xmlNode* node = stmt->children; node != nullptr; node = node->next) {
        if (Named(node, "Bal")) {
            if (Upper(TextOf(Path(node, {"Tp", "CdOrPrtry", "Cd"}))) != "CLBD") continue;
            int64_t cents = 0;
            DayNumber day = DayOf(Child(node, "Dt"));
            if (!SignedCents(node, cents) || day == NoDate) {
                reason =
                    "line " + std::to_string(LineOf(node)) + ": a closing balance that is not read";
                return false;
            }
            into.TakeBalance(day, cents);
            continue;
        }
        if (!Named(node, "Ntry")) continue;
        std::string status = Upper(TextOf(Child(node, "Sts")));
        if (status == "PDNG") {
            ++skipped[at].Pending;
            continue;
        }
        if (status == "INFO") {
            ++skipped[at].Information;
            continue;
        }
        int64_t cents = 0;
        if (!SignedCents(node, cents)) {
            reason = "line " + std::to_string(LineOf(node)) + ": an entry whose amount is not read";
            return false;
        }
        StatementLine line;
        line.Date = DayOf(Child(node, "BookgDt"));
        if (line.Date == NoDate) line.Date = DayOf(Child(node, "ValDt"));
        if (line.Date == NoDate) {
            reason = "line " + std::to_string(LineOf(node)) + ": an entry with no booking day";
            return false;
        }
        line.Amount = CentsToAmount(cents);
        line.SourceLine = LineOf(node);
        line.Id = TextOf(Child(node, "AcctSvcrRef"));
        if (line.Id.empty()) line.Id = TextOf(Child(node, "NtryRef"));
        line.Id = CutUtf8(TextAsUtf8(line.Id), 64);
        line.Text = EntryText(node, cents < 0);
        std::string check = CheckNumberFromField(TextOf(Below(node, "ChqNb")));
        line.Kind = EntryKind(node, check);
        if (cents < 0) {
            line.Number = check;
            if (line.Number.empty()) line.Number = CheckNumberInText(line.Text);
        }
        into.Lines.push_back(std::move(line));
    }
    return true;
}

struct DocumentFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

}  // namespace

bool ReadCamtStatement(std::string_view text, const std::string& account, Statement& statement,
                       std::string& reason) {
    statement.Format = StatementFormat::Camt;
    // A document type is where entities are declared; no bank's statement has one.
    if (text.find("<!DOCTYPE") != std::string_view::npos ||
        text.find("<!ENTITY") != std::string_view::npos) {
        reason = "it declares a document type, which no bank statement does";
        return false;
    }
    if (text.size() > size_t(1) << 30) {
        reason = "it is too large";
        return false;
    }
    xmlSetExternalEntityLoader(NoExternalEntity);
    xmlSetGenericErrorFunc(nullptr, NoMessage);
    xmlSetStructuredErrorFunc(nullptr, NoStructuredMessage);
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (!context) {
        reason = "libxml2 could not start";
        return false;
    }
    // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_HUGE: entities stay unexpanded,
    // no document type is fetched, and libxml2's limits on depth and size hold.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocumentFree> document(xmlCtxtReadMemory(
        context.get(), text.data(), int(text.size()), "statement.xml", nullptr, options));
    if (!document || !context->wellFormed) {
        const xmlError* error = xmlCtxtGetLastError(context.get());
        std::string what = error != nullptr && error->message != nullptr ? error->message : "";
        what = TrimText(TextAsUtf8(what));
        if (what.size() > 100) what = CutUtf8(what, 100) + "...";
        reason = "line " + std::to_string(error != nullptr && error->line > 0 ? error->line : 1) +
                 ": it is not well-formed XML" + (what.empty() ? "" : " (" + what + ")");
        return false;
    }
    // The same in an encoding where the words above do not show.
    if (document->intSubset != nullptr || document->extSubset != nullptr) {
        reason = "it declares a document type, which no bank statement does";
        return false;
    }
    const xmlNode* root = xmlDocGetRootElement(document.get());
    const xmlNode* message = Child(root, "BkToCstmrStmt");
    if (!Named(root, "Document") || message == nullptr) {
        reason = "it is XML, but not a camt.053 statement";
        return false;
    }
    std::vector<GatheredAccount> accounts;
    std::vector<Skipped> skipped;
    for (const xmlNode* node = message->children; node != nullptr; node = node->next)
        if (Named(node, "Stmt") && !ReadStatementElement(node, accounts, skipped, reason))
            return false;
    if (accounts.empty()) {
        reason = "it holds no statement";
        return false;
    }
    int chosen = TakeGatheredAccount(accounts, account, statement, reason);
    if (chosen < 0) return false;
    const Skipped& left = skipped[size_t(chosen)];
    if (left.Pending > 0)
        statement.Notes.push_back(
            std::to_string(left.Pending) +
            (left.Pending == 1 ? " pending entry skipped" : " pending entries skipped"));
    if (left.Information > 0)
        statement.Notes.push_back(std::to_string(left.Information) +
                                  (left.Information == 1 ? " entry for information skipped"
                                                         : " entries for information skipped"));
    return true;
}
