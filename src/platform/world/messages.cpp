/*
 * Reads gettext .po catalogues, picks one by language preference, and turns message keys into
 * finished text with arguments, digits and plural forms filled in. Catalogue::parse builds the
 * entries and hands the Plural-Forms header to PluralRule::parse, whose expression tree is later
 * evaluated for the number passed as "n". Messages holds the parsed catalogues and the index of
 * the current one, so load must run before choose, which searches just what load kept. The
 * messages function keeps that order on first use, and tr goes through it. A key missing from the
 * current catalogue is looked up in English, and failing that is shown itself.
 */
#include "platform/world/messages.hpp"

#include "platform/core/utf8.hpp"
#include "platform/world/backend.hpp"
#include "platform/world/engine.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace gloop {

// --- Plural-Forms ------------------------------------------------------------------------------

struct PluralRule::Node {
    // A fresh node is a Number with value 0, so the parser sets op for the other kinds only.
    enum class Op { N, Number, Not, Binary, Choice } op = Op::Number;
    std::string binary; // "==", "%", ... for Op::Binary
    std::int64_t value = 0;
    // Children by kind: Not uses a; Binary uses a and b as left and right side; Choice uses a as
    // the condition, b when it is non-zero and c when it is zero. N and Number leave them null, so
    // evaluate follows them only after looking at op.
    std::shared_ptr<const Node> a, b, c;
};

namespace {

using NodePtr = std::shared_ptr<const PluralRule::Node>;
using Node = PluralRule::Node;

// A recursive descent over the C expression of the plural= field; C's precedence.
class PluralParser {
public:
    explicit PluralParser(std::string_view text) : s_(text) {}

    // Runs the whole expression through choice() and then insists that nothing is left over, so "n
    // 1" fails at the '1'. A null result comes with a message in error().
    NodePtr parse() {
        NodePtr e = choice();
        skip();
        if (e && i_ != s_.size()) {
            fail("unexpected '" + std::string(1, s_[i_]) + "'");
        }
        return error_.empty() ? e : nullptr;
    }
    const std::string& error() const { return error_; }

private:
    void skip() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) {
            ++i_;
        }
    }
    // Skips blanks, then consumes the token if the text continues with it; on false just the
    // blanks are gone, so callers can try one token after another.
    bool take(std::string_view token) {
        skip();
        if (s_.substr(i_, token.size()) == token) {
            // "<" must not take the first half of "<=", nor "!" that of "!=".
            if (token.size() == 1 && i_ + 1 < s_.size() && s_[i_ + 1] == '=' &&
                std::string_view("<>!=").find(token[0]) != std::string_view::npos) {
                return false;
            }
            i_ += token.size();
            return true;
        }
        return false;
    }
    // Keeps the first message. Outer levels may fail again while the recursion unwinds, for
    // instance on a missing ')', and that must not hide the place where parsing really stopped.
    void fail(std::string why) {
        if (error_.empty()) {
            error_ = std::move(why);
        }
    }
    static NodePtr binary(std::string op, NodePtr a, NodePtr b) {
        auto n = std::make_shared<Node>();
        n->op = Node::Op::Binary;
        n->binary = std::move(op);
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }
    // The condition comes from left(0), so a bare '?:' cannot stand inside it, while both branches
    // recurse into choice(). That makes it group to the right: "n==1 ? 0 : n==2 ? 1 : 2" reads as
    // "n==1 ? 0 : (n==2 ? 1 : 2)".
    NodePtr choice() {
        NodePtr cond = left(0);
        if (!cond || !take("?")) {
            return cond;
        }
        NodePtr yes = choice();
        if (!take(":")) {
            fail("'?' without ':'");
            return nullptr;
        }
        NodePtr no = choice();
        if (!yes || !no) {
            return nullptr;
        }
        auto n = std::make_shared<Node>();
        n->op = Node::Op::Choice;
        n->a = cond;
        n->b = yes;
        n->c = no;
        return n;
    }
    // The binary operators by level, loosest first.
    NodePtr left(std::size_t level) {
        // Within a level the order is the order of trying. The position in the outer list is the
        // precedence, so moving a row changes how expressions group.
        static const std::vector<std::vector<std::string_view>> kLevels = {
            {"||"}, {"&&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"+", "-"}, {"*", "/", "%"}};
        if (level == kLevels.size()) {
            return unary();
        }
        // Operands come from the next tighter level and the loop folds them to the left: "n - 1 -
        // 1" becomes (n - 1) - 1. In "n%10==1" the level of "==" gets n%10 as its finished left
        // side, because '%' was consumed further down.
        NodePtr e = left(level + 1);
        while (e) {
            bool matched = false;
            for (std::string_view op : kLevels[level]) {
                if (take(op)) {
                    NodePtr rhs = left(level + 1);
                    if (!rhs) {
                        return nullptr;
                    }
                    e = binary(std::string(op), e, rhs);
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                break;
            }
        }
        return e;
    }
    NodePtr unary() {
        // Recursing into unary() lets "!!n" nest and binds '!' tighter than any binary operator,
        // so "!n == 1" is (!n) == 1.
        if (take("!")) {
            NodePtr inner = unary();
            if (!inner) {
                return nullptr;
            }
            auto n = std::make_shared<Node>();
            n->op = Node::Op::Not;
            n->a = inner;
            return n;
        }
        skip();
        if (take("(")) {
            NodePtr e = choice();
            if (!take(")")) {
                fail("'(' without ')'");
                return nullptr;
            }
            return e;
        }
        // Just one letter is taken; in "nx" the 'x' stays behind and parse() reports it.
        if (i_ < s_.size() && s_[i_] == 'n') {
            ++i_;
            auto n = std::make_shared<Node>();
            n->op = Node::Op::N;
            return n;
        }
        if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            std::int64_t v = 0;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
                // Clamped at each digit, so v * 10 stays far inside 64 bits however long the
                // literal is; longer numbers simply stick at 1000000000.
                v = std::min<std::int64_t>(v * 10 + (s_[i_++] - '0'), 1'000'000'000);
            }
            auto n = std::make_shared<Node>();
            n->value = v;
            return n;
        }
        fail(i_ < s_.size() ? "unexpected '" + std::string(1, s_[i_]) + "'"
                            : "the expression ends early");
        return nullptr;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::string error_;
};

// Walks the tree with n put in; comparisons and logic yield 1 or 0 as in C. For "n%10==1 &&
// n%100!=11 ? 0 : 1", n = 21 gives 1 && 1 and so form 0, while n = 11 gives 1 && 0 and so form 1.
std::int64_t evaluate(const Node& e, std::int64_t n) {
    switch (e.op) {
    case Node::Op::N:
        return n;
    case Node::Op::Number:
        return e.value;
    case Node::Op::Not:
        return evaluate(*e.a, n) == 0 ? 1 : 0;
    case Node::Op::Choice:
        return evaluate(*e.a, n) != 0 ? evaluate(*e.b, n) : evaluate(*e.c, n);
    case Node::Op::Binary:
        break;
    }
    // Both sides are computed first, even for "||" and "&&". Skipping one would not change the
    // result, since evaluation has no side effects and a zero divisor yields 0.
    const std::int64_t a = evaluate(*e.a, n);
    const std::int64_t b = evaluate(*e.b, n);
    const std::string& op = e.binary;
    if (op == "||")
        return (a != 0 || b != 0) ? 1 : 0;
    if (op == "&&")
        return (a != 0 && b != 0) ? 1 : 0;
    if (op == "==")
        return a == b ? 1 : 0;
    if (op == "!=")
        return a != b ? 1 : 0;
    if (op == "<")
        return a < b ? 1 : 0;
    if (op == ">")
        return a > b ? 1 : 0;
    if (op == "<=")
        return a <= b ? 1 : 0;
    if (op == ">=")
        return a >= b ? 1 : 0;
    if (op == "+")
        return a + b;
    if (op == "-")
        return a - b;
    if (op == "*")
        return a * b;
    // A rule that divides by zero is the catalogue's fault; it picks the first form, never traps.
    if (op == "/")
        return b == 0 ? 0 : a / b;
    return b == 0 ? 0 : a % b;
}

std::string trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return std::string(s);
}

// Splits UTF-8 text into its characters (a malformed byte stands alone).
std::vector<std::string> characters(std::string_view s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = utf8_length(static_cast<unsigned char>(s[i]));
        // The length announced by the first byte may reach past the end of the text, so a
        // character cut off there is taken as far as it goes.
        out.emplace_back(s.substr(i, std::min(len, s.size() - i)));
        i += len;
    }
    return out;
}

} // namespace

// Takes the header value apart by hand. From "nplurals=2; plural=(n != 1);" it gets the count "2"
// and the expression "(n != 1)". On failure the string alternative holds the reason, without a
// file name; Catalogue::parse puts that in front.
std::variant<PluralRule, std::string> PluralRule::parse(std::string_view plural_forms) {
    PluralRule rule;
    const std::size_t np = plural_forms.find("nplurals");
    // The search starts behind the 8 letters of "nplurals", which would otherwise match "plural"
    // within itself.
    const std::size_t pl = plural_forms.find("plural", np == std::string_view::npos ? 0 : np + 8);
    if (np == std::string_view::npos || pl == std::string_view::npos) {
        return std::string("Plural-Forms needs nplurals= and plural=");
    }
    // Without a ';' the length computed here is huge, and substr cuts it to the end of the text.
    std::string count = trim(plural_forms.substr(np + 8, plural_forms.find(';', np) - np - 8));
    if (count.empty() || count[0] != '=') {
        return std::string("nplurals needs '='");
    }
    count = trim(std::string_view(count).substr(1));
    // A single digit is required, so "02" or "2 x" is refused and the subtraction below needs no
    // further range check.
    if (count.empty() || count.size() > 1 || count[0] < '1' || count[0] > '6') {
        return "nplurals must be 1 to 6, not \"" + count + "\"";
    }
    rule.forms_ = count[0] - '0';
    std::string_view expr = plural_forms.substr(pl + 6);
    const std::size_t eq = expr.find('=');
    // Only blanks may stand between "plural" and its '='. This first '=' is the assignment, as
    // those of "==" or "!=" come later in the expression.
    if (eq == std::string_view::npos || !trim(expr.substr(0, eq)).empty()) {
        return std::string("plural needs '='");
    }
    expr = expr.substr(eq + 1);
    // Cuts at the last ';', dropping the closing one. An earlier ';' stays in the expression,
    // where the parser rejects it.
    if (const std::size_t end = expr.rfind(';'); end != std::string_view::npos) {
        expr = expr.substr(0, end);
    }
    PluralParser parser(expr);
    rule.root_ = parser.parse();
    if (!rule.root_) {
        return "plural expression: " + parser.error();
    }
    return rule;
}

// The result is an index from 0 to forms_ - 1. A rule without a tree, or one that computes a value
// outside that range, gives 0: with two forms, a computed 2 or -1 ends up as the first form.
int PluralRule::form(std::int64_t n) const {
    const std::int64_t f = root_ ? evaluate(*root_, n) : 0;
    return f >= 0 && f < forms_ ? static_cast<int>(f) : 0;
}

// --- .po files ---------------------------------------------------------------------------------

std::variant<Catalogue, std::string> Catalogue::parse(std::string_view text,
                                                      std::string_view file) {
    Catalogue cat;
    // The message being collected. It spans several lines, so it goes into the catalogue only when
    // the next msgid or the end of the text shows that it is complete.
    struct Entry {
        std::string id;
        bool has_id = false;
        bool plural = false;
        // Taken from a "#," comment above the msgid. Such an entry is dropped by finish(), unless
        // it is the header.
        bool fuzzy = false;
        std::map<int, std::string> forms;
        int line = 0;
    };
    Entry entry;
    std::string* target = nullptr; // the string a continuation line adds to
    std::string header;
    bool have_header = false;
    std::string error;
    int line_no = 0;
    // The comment precedes its msgid, when the previous entry is still open, so the flag waits
    // here instead of going straight into entry.
    bool fuzzy_next = false;

    const auto where = [&](int line) {
        return std::string(file) + ":" + std::to_string(line) + ": ";
    };
    // Closes the collected entry: checks it, stores it and starts a blank one. Returns false with
    // error set when the entry is malformed, and does nothing before the first msgid.
    const auto finish = [&]() -> bool {
        if (!entry.has_id) {
            return true;
        }
        if (entry.forms.empty()) {
            error = where(entry.line) + "msgid \"" + entry.id + "\" has no msgstr";
            return false;
        }
        // The header is recognised here and not at its msgid line, because a long id may also
        // start with "" and continue on the lines below.
        if (entry.id.empty()) {
            header = entry.forms.begin()->second;
            have_header = true;
        } else if (!entry.fuzzy) {
            std::vector<std::string> forms;
            for (const auto& [k, v] : entry.forms) {
                // The map runs in ascending order, so each key must equal the number of forms
                // gathered so far. With msgstr[0] and msgstr[2], the second step finds 2 where 1
                // is due and reports msgstr[1] as skipped.
                if (k != static_cast<int>(forms.size())) {
                    error = where(entry.line) + "msgid \"" + entry.id + "\" skips msgstr[" +
                            std::to_string(forms.size()) + "]";
                    return false;
                }
                forms.push_back(v);
            }
            // An untranslated message (msgstr "") is not in the catalogue: English shows.
            if (!(forms.size() == 1 && forms[0].empty())) {
                // Only stored entries count as duplicates; a fuzzy or untranslated one with the
                // same id has left no trace.
                if (cat.entries_.contains(entry.id)) {
                    error = where(entry.line) + "msgid \"" + entry.id + "\" appears twice";
                    return false;
                }
                cat.entries_[entry.id] = std::move(forms);
                cat.plural_keys_[entry.id] = entry.plural;
            }
        }
        entry = Entry{};
        // target may point into the forms just discarded, so it must be cleared together with the
        // entry.
        target = nullptr;
        return true;
    };
    // Reads a quoted string with C escapes, the rest of the line after it must be empty.
    const auto quoted = [&](std::string_view s, std::string& out) -> bool {
        // On a blank rest find_first_not_of gives npos; the min turns that into an empty view,
        // where substr alone would throw.
        s = std::string_view(s).substr(std::min(s.size(), s.find_first_not_of(" \t")));
        if (s.empty() || s[0] != '"') {
            error = where(line_no) + "expected a quoted string";
            return false;
        }
        std::size_t i = 1;
        for (; i < s.size() && s[i] != '"'; ++i) {
            if (s[i] != '\\') {
                out += s[i];
                continue;
            }
            // A backslash as the last character leaves i at the end of the text, which the check
            // after the loop reports as unterminated.
            if (++i == s.size()) {
                break;
            }
            switch (s[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                error = where(line_no) + "unknown escape \\" + std::string(1, s[i]);
                return false;
            }
        }
        if (i >= s.size() || !trim(s.substr(i + 1)).empty()) {
            error = where(line_no) + "unterminated string";
            return false;
        }
        return true;
    };

    std::size_t pos = 0;
    // The "<=" lets a last line without a newline, or an empty text, pass through once; pos then
    // becomes size + 1 and the loop ends. An error set anywhere in the body stops it too, which is
    // why results of quoted() are ignored below.
    while (pos <= text.size() && error.empty()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        pos = end + 1;
        ++line_no;
        const std::string t = trim(line);
        if (t.empty()) {
            continue;
        }
        if (t[0] == '#') {
            if (t.rfind("#,", 0) == 0 && t.find("fuzzy") != std::string::npos) {
                fuzzy_next = true;
            }
            continue;
        }
        if (t[0] == '"') {
            if (!target) {
                error = where(line_no) + "a string belongs to no keyword";
                break;
            }
            // quoted() appends, so the lines of a long string join without a break between them;
            // line breaks come only from "\n" escapes.
            quoted(t, *target);
            continue;
        }
        const std::size_t sp = t.find_first_of(" \t");
        const std::string keyword = t.substr(0, sp);
        const std::string_view rest =
            sp == std::string::npos ? std::string_view() : std::string_view(t).substr(sp);
        if (keyword == "msgctxt") {
            error = where(line_no) + "msgctxt is not used: keys are unique";
        } else if (keyword == "msgid") {
            // The previous entry must be closed before any field is set, since finish() replaces
            // the whole entry.
            if (!finish()) {
                break;
            }
            entry.has_id = true;
            entry.line = line_no;
            entry.fuzzy = fuzzy_next;
            fuzzy_next = false;
            target = &entry.id;
            quoted(rest, entry.id);
        } else if (keyword == "msgid_plural" && entry.has_id && entry.forms.empty()) {
            entry.plural = true;
            std::string ignored;
            // The English plural is checked for syntax and thrown away. With no target, a
            // continuation line after it is an error, so it has to fit on one line.
            target = nullptr;
            quoted(rest, ignored);
        } else if (keyword == "msgstr" && entry.has_id && !entry.plural && entry.forms.empty()) {
            // References into a std::map stay valid as further forms are added, so target can be
            // kept across lines.
            target = &entry.forms[0];
            // Plain msgstr becomes form 0, so entries with and without plurals share one layout.
            quoted(rest, *target);
        } else if (keyword.rfind("msgstr[", 0) == 0 && keyword.back() == ']' && entry.plural &&
                   keyword.size() == 9 && std::isdigit(static_cast<unsigned char>(keyword[7])) &&
                   !entry.forms.contains(keyword[7] - '0')) {
            target = &entry.forms[keyword[7] - '0'];
            quoted(rest, *target);
        } else {
            error = where(line_no) + "unexpected \"" + keyword + "\"";
        }
    }
    if (error.empty()) {
        // The last entry has no msgid after it to close it. Its failure shows up in error, tested
        // next.
        finish();
    }
    if (!error.empty()) {
        return error;
    }
    if (!have_header) {
        return std::string(file) + ": no header (msgid \"\")";
    }
    // The header's text is a list of "Name: value" lines, separated by the newlines that quoted()
    // decoded. Names not listed below are ignored.
    std::istringstream fields(header);
    for (std::string field; std::getline(fields, field);) {
        const std::size_t colon = field.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string name = trim(std::string_view(field).substr(0, colon));
        const std::string value = trim(std::string_view(field).substr(colon + 1));
        if (name == "Language") {
            cat.language = value;
        } else if (name == "X-Font") {
            cat.font = value;
        } else if (name == "X-Script") {
            cat.script = value;
        } else if (name == "X-Direction") {
            if (value != "rtl" && value != "ltr") {
                return std::string(file) + ": X-Direction is rtl or ltr, not \"" + value + "\"";
            }
            cat.right_to_left = value == "rtl";
        } else if (name == "X-Font-Scale") {
            char* end = nullptr;
            const float v = std::strtof(value.c_str(), &end);
            // The end check refuses trailing text such as "1.2x". The range is written as a
            // negated "inside" test so that NaN, for which both comparisons are false, is refused
            // as well.
            if (value.empty() || *end != '\0' || !(v >= 0.5f && v <= 1.5f)) {
                return std::string(file) + ": X-Font-Scale is a number from 0.5 to 1.5, not \"" +
                       value + "\"";
            }
            cat.font_scale = v;
        } else if (name == "X-Digits") {
            cat.digits = characters(value);
            // Counts characters, not bytes, because digits of other scripts take several bytes
            // each in UTF-8.
            if (cat.digits.size() != 10) {
                return std::string(file) + ": X-Digits needs ten digits, 0 to 9";
            }
        } else if (name == "Plural-Forms") {
            auto rule = PluralRule::parse(value);
            if (auto* why = std::get_if<std::string>(&rule)) {
                return std::string(file) + ": " + *why;
            }
            cat.plural = std::get<PluralRule>(std::move(rule));
        }
    }
    if (cat.language.empty()) {
        return std::string(file) + ": the header names no Language";
    }
    // An untranslated or fuzzy language.name was not stored by finish(), so it counts as missing
    // here.
    if (const auto* own = cat.find("language.name")) {
        cat.name = own->front();
    } else {
        return std::string(file) + ": no language.name, the language's own name";
    }
    // This waits until the header has been read, since the number of forms comes from
    // Plural-Forms. With nplurals=3, a plural message with two forms rejects the whole file.
    for (const auto& [key, forms] : cat.entries_) {
        const bool plural = cat.plural_keys_.at(key);
        if (plural && static_cast<int>(forms.size()) != cat.plural.forms()) {
            return std::string(file) + ": msgid \"" + key + "\" has " +
                   std::to_string(forms.size()) + " forms, the language counts " +
                   std::to_string(cat.plural.forms());
        }
    }
    return cat;
}

const std::vector<std::string>* Catalogue::find(std::string_view key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

bool Catalogue::is_plural(std::string_view key) const {
    const auto it = plural_keys_.find(key);
    return it != plural_keys_.end() && it->second;
}

// Writes n in decimal and swaps each digit for the language's own: 42 becomes digits[4] followed
// by digits[2]. A minus sign is kept.
std::string Catalogue::number(std::int64_t n) const {
    std::string plain = std::to_string(n);
    if (digits.empty()) {
        return plain;
    }
    std::string out;
    for (char c : plain) {
        out += c >= '0' && c <= '9' ? digits[static_cast<std::size_t>(c - '0')] : std::string(1, c);
    }
    return out;
}

// Returns nothing only if the key is unknown, which lets Messages::text try English. Placeholders
// are replaced in a single pass, so braces inside an argument's value are not expanded again.
std::optional<std::string> Catalogue::format(std::string_view key, const MessageArgs& args) const {
    const std::vector<std::string>* forms = find(key);
    if (!forms) {
        return std::nullopt;
    }
    std::size_t form = 0;
    if (is_plural(key)) {
        for (const MessageArg& a : args) {
            // Only an integer argument called "n" selects the form; without one a plural message
            // shows its first form.
            if (const auto* n = std::get_if<std::int64_t>(&a.value); n && a.name == "n") {
                form = static_cast<std::size_t>(plural.form(*n));
            }
        }
    }
    const std::string& text = (*forms)[std::min(form, forms->size() - 1)];
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // A '{' that is never closed is copied like an ordinary character.
        const std::size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
        if (close == std::string::npos) {
            out += text[i++];
            continue;
        }
        const std::string_view name = std::string_view(text).substr(i + 1, close - i - 1);
        const auto arg = std::find_if(args.begin(), args.end(),
                                      [&](const MessageArg& a) { return a.name == name; });
        if (arg == args.end()) {
            out.append(text, i, close - i + 1); // shown as it stands: the check finds it
        } else if (const auto* n = std::get_if<std::int64_t>(&arg->value)) {
            out += number(*n);
        } else {
            out += std::get<std::string>(arg->value);
        }
        i = close + 1;
    }
    return out;
}

// Lists the placeholder names in order of appearance, repeats included: "{n} of {total}" gives "n"
// and "total". It is stricter than format(): a stray brace is an error, as is a nested one like
// "{a{b}".
std::variant<std::vector<std::string>, std::string> message_arguments(std::string_view text) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '}') {
            return std::string("'}' without '{'");
        }
        if (text[i] != '{') {
            continue;
        }
        const std::size_t close = text.find('}', i);
        if (close == std::string_view::npos ||
            text.substr(i + 1, close - i - 1).find('{') != std::string_view::npos) {
            return std::string("'{' without '}'");
        }
        names.emplace_back(text.substr(i + 1, close - i - 1));
        // Jumps to the closing brace, which the loop's increment then steps over; any '}' the loop
        // meets is therefore unmatched.
        i = close;
    }
    return names;
}

// --- The catalogues of a build -----------------------------------------------------------------

void Messages::load(const std::filesystem::path& dir) {
    // Set before anything can fail, so a missing folder is reported once and not listed again on
    // each call of messages().
    loaded_ = true;
    // Catalogue pointers and references handed out by find() and current() do not survive this.
    catalogues_.clear();
    errors_.clear();
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() == ".po") {
            files.push_back(e.path());
        }
    }
    if (ec) {
        errors_.push_back(dir.string() + ": the catalogues cannot be listed: " + ec.message());
    }
    // Directory order is unspecified; sorting makes the language list and the order of errors the
    // same on every run.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            errors_.push_back(path.string() + ": cannot be read");
            continue;
        }
        auto parsed = Catalogue::parse(text.str(), path.string());
        if (auto* why = std::get_if<std::string>(&parsed)) {
            // A bad file costs only its own language; the reason is kept and the others still
            // load.
            errors_.push_back(*why);
            continue;
        }
        Catalogue& cat = std::get<Catalogue>(parsed);
        if (cat.language != path.stem().string()) {
            errors_.push_back(path.string() + ": its Language is \"" + cat.language +
                              "\", not its file's name");
            continue;
        }
        catalogues_.push_back(std::move(cat));
    }
    // English first: the fallback, and the first entry of the parents' corner's list.
    std::stable_partition(catalogues_.begin(), catalogues_.end(),
                          [](const Catalogue& c) { return c.language == kFallbackLanguage; });
    current_ = 0;
}

const Catalogue& Messages::current() const {
    // With no catalogue loaded the index 0 is out of range too, and the empty catalogue stands in,
    // so callers need no check.
    return current_ < catalogues_.size() ? catalogues_[current_] : empty_;
}

const Catalogue* Messages::find(std::string_view language) const {
    for (const Catalogue& c : catalogues_) {
        if (c.language == language) {
            return &c;
        }
    }
    return nullptr;
}

// Goes through the tags in order of preference, trying the full code and then its language part
// before moving on. For "pt_BR.UTF-8" that is "pt-br", then "pt". So a loose match on an earlier
// tag beats an exact match on a later one.
std::string Messages::choose(const std::vector<std::string>& preferred) {
    const auto index_of = [&](std::string_view code) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < catalogues_.size(); ++i) {
            if (catalogues_[i].language == code) {
                return i;
            }
        }
        return std::nullopt;
    };
    for (const std::string& tag : preferred) {
        // "pt_BR.UTF-8@euro" and "pt-BR" both name Portuguese; codes are lower case.
        std::string code = tag.substr(0, tag.find_first_of(".@"));
        std::transform(code.begin(), code.end(), code.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::replace(code.begin(), code.end(), '_', '-');
        const std::string language = code.substr(0, code.find('-'));
        if (auto i = index_of(code).has_value() ? index_of(code) : index_of(language)) {
            current_ = *i;
            return catalogues_[*i].language;
        }
    }
    // Nothing matched: English, or the first catalogue if English did not load.
    current_ = index_of(kFallbackLanguage).value_or(0);
    return std::string(current().language);
}

std::string Messages::text(std::string_view key, const MessageArgs& args) const {
    if (auto s = current().format(key, args)) {
        return *s;
    }
    if (const Catalogue* en = find(kFallbackLanguage)) {
        // English formats with its own plural rule and digits, so the number agrees with the
        // sentence around it.
        if (auto s = en->format(key, args)) {
            return *s;
        }
    }
    return std::string(key);
}

Messages& messages(Engine& engine) {
    Messages& m = engine.session<Messages>();
    if (!m.loaded()) {
        m.load(engine.assets() / "lang");
        for (const std::string& e : m.errors()) {
            engine.log("messages: " + e);
        }
        std::vector<std::string> preferred;
        // The stored choice goes ahead of the system's languages, so it wins as long as its
        // catalogue loaded.
        if (auto kept = engine.prefs().get_string(kLanguageKey)) {
            preferred.push_back(*kept);
        }
        for (std::string& tag : engine.backend().preferred_languages()) {
            preferred.push_back(std::move(tag));
        }
        m.choose(preferred);
    }
    return m;
}

std::string tr(Engine& engine, std::string_view key, const MessageArgs& args) {
    return messages(engine).text(key, args);
}

// Builds the preference list for choose() from the usual POSIX and gettext variables. With
// LANG=de_DE.UTF-8 and LANGUAGE=de:fr the result is de, fr, de_DE.UTF-8; encoding suffixes stay
// on, since choose() strips them.
std::vector<std::string> desktop_languages(const std::function<const char*(const char*)>& getenv) {
    const auto value = [&](const char* name) {
        const char* v = getenv(name);
        return v ? std::string(v) : std::string();
    };
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first variable with content decides; one set to an empty string counts as unset.
        if (locale = value(name); !locale.empty()) {
            break;
        }
    }
    std::vector<std::string> out;
    // A C or POSIX locale asks for no translation, so LANGUAGE is ignored as well and the list
    // stays empty, which makes choose() fall back to English.
    const bool plain_c = locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
    if (!plain_c) {
        std::istringstream list(value("LANGUAGE"));
        for (std::string item; std::getline(list, item, ':');) {
            if (!item.empty()) {
                out.push_back(item);
            }
        }
    }
    if (!locale.empty() && !plain_c) {
        out.push_back(locale);
    }
    return out;
}

} // namespace gloop
