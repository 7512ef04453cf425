/*
 * Parses score formulas and conditions written over named operands and turns them into SQL text.
 * TokenizeFormula splits the text into numbers, operand names, and/or, relations, operators and
 * brackets. check then demands a relation in a condition, or forbids one in a formula, and runs
 * the Grammar over the tokens; a fault carries the text position where it arose. FormulaSql and
 * ConditionSql rerun that check and join the tokens into an SQL fragment, throwing DbError when
 * the check fails.
 */
#include "grades/Formula.h"

#include "platform/Database.h"

namespace grades {

namespace {

bool isNumberChar(QChar c) {
    return (c >= '0' && c <= '9') || c == '.';
}

// Reads a number: digits with at most one point.
int numberLength(const QString& text, int at) {
    int n = 0;
    bool point = false;
    // A second point ends the number, so "1.2.3" reads as "1.2" followed by the number ".3".
    while (at + n < text.size() && isNumberChar(text[at + n])) {
        if (text[at + n] == '.') {
            if (point)
                break;
            point = true;
        }
        ++n;
    }
    return n;
}

// A recursive-descent check of the token order. Each rule returns false without a fault of its own; the furthest
// token reached marks where the text went wrong.
class Grammar {
public:
    explicit Grammar(const QList<FormulaToken>& tokens) : t_(tokens) {}

    bool wholeExpression() { return expression() && atEnd(); }
    bool wholeCondition() { return condition() && atEnd(); }
    // A position of -1 means the parse ran out of tokens; check then reports the end of the text.
    int failedAt() const { return furthest_ < t_.size() ? t_[furthest_].position : -1; }

private:
    bool atEnd() { return pos_ == t_.size() || fail(); }
    bool fail() {
        // furthest_ only grows, so a branch abandoned by backtracking can still set the reported
        // position.
        furthest_ = std::max(furthest_, pos_);
        return false;
    }
    bool is(TokenKind kind, const char* text = nullptr) const {
        return pos_ < t_.size() && t_[pos_].kind == kind && (!text || t_[pos_].text == QLatin1String(text));
    }
    bool take(TokenKind kind, const char* text = nullptr) {
        if (!is(kind, text))
            return fail();
        ++pos_;
        return true;
    }
    // item, then more items each after one of the joining tokens.
    bool joined(bool (Grammar::*item)(), TokenKind kind, const char* a = nullptr, const char* b = nullptr) {
        if (!(this->*item)())
            return false;
        // Operators at one level join left to right. Because expression is built over term, * and
        // / bind tighter than + and -.
        while (is(kind, a) || (b && is(kind, b))) {
            ++pos_;
            if (!(this->*item)())
                return false;
        }
        return true;
    }
    bool expression() { return joined(&Grammar::term, TokenKind::Operator, "+", "-"); }
    bool term() { return joined(&Grammar::factor, TokenKind::Operator, "*", "/"); }
    bool factor() {
        if (is(TokenKind::Number) || is(TokenKind::Operand)) {
            ++pos_;
            return true;
        }
        // Leading signs nest, so "--a" and "-(a+b)" are both factors.
        if (is(TokenKind::Operator, "+") || is(TokenKind::Operator, "-")) {
            ++pos_;
            return factor();
        }
        if (is(TokenKind::Open)) {
            ++pos_;
            return expression() && take(TokenKind::Close);
        }
        return fail();
    }
    bool condition() { return joined(&Grammar::conjunction, TokenKind::Or); }
    bool conjunction() { return joined(&Grammar::comparison, TokenKind::And); }
    // A bracketed condition, or else a comparison of two expressions (whose first may itself open a bracket).
    bool comparison() {
        const int start = pos_;
        // For "(a+b)>c", the bracket is first tried as a condition and fails at ")" for want of a
        // relation. The parse then restarts at start and reads (a+b) as an expression.
        if (is(TokenKind::Open)) {
            ++pos_;
            if (condition() && take(TokenKind::Close))
                return true;
            pos_ = start;
        }
        return expression() && take(TokenKind::Relation) && expression();
    }

    const QList<FormulaToken>& t_;
    int pos_ = 0;
    int furthest_ = 0;
};

bool hasKind(const QList<FormulaToken>& tokens, std::initializer_list<TokenKind> kinds) {
    for (const FormulaToken& t : tokens)
        for (TokenKind k : kinds)
            if (t.kind == k)
                return true;
    return false;
}

FormulaCheck check(const QString& text, const QStringList& operands, bool isCondition, QList<FormulaToken>* out) {
    QList<FormulaToken> tokens;
    FormulaCheck result = TokenizeFormula(text, operands, &tokens);
    if (!result.ok())
        return result;
    if (tokens.isEmpty())
        return {isCondition ? FormulaFault::None : FormulaFault::Empty, 0};
    // A condition needs at least one relation, and a formula may hold neither relations nor
    // and/or. This fault is reported at position 0.
    if (isCondition ? !hasKind(tokens, {TokenKind::Relation})
                    : hasKind(tokens, {TokenKind::Relation, TokenKind::And, TokenKind::Or}))
        return {FormulaFault::RelationNeeded, 0};
    Grammar grammar(tokens);
    if (!(isCondition ? grammar.wholeCondition() : grammar.wholeExpression())) {
        const int at = grammar.failedAt();
        // For "a+", the parse stops with no token left, so the fault lands at the text's length,
        // 2.
        return {FormulaFault::Syntax, at < 0 ? int(text.size()) : at};
    }
    if (out)
        *out = tokens;
    return {};
}

QString sqlOf(const QString& text, const QList<FormulaOperand>& operands, bool isCondition) {
    QStringList names;
    for (const FormulaOperand& o : operands)
        names << o.name;
    QList<FormulaToken> tokens;
    if (!check(text, names, isCondition, &tokens).ok())
        throw DbError(QStringLiteral("formula does not pass its check: ") + text);
    QStringList parts;
    for (const FormulaToken& t : tokens) {
        switch (t.kind) {
        case TokenKind::Operand: {
            // The token carries the operand's listed spelling, so indexOf finds it even when the
            // text was typed in another case.
            const int i = names.indexOf(t.text);
            const QString column = db::quoteName(t.text);
            // Plain operands read NULL as 0; computed ones are left as they are, so their NULLs
            // carry through.
            parts << (operands[i].computed ? column : "IFNULL(" + column + ",0)");
            break;
        }
        case TokenKind::Operator:
            // Real division even between whole numbers; SQLite gives NULL for a division by zero.
            parts << (t.text == "/" ? QStringLiteral("* 1.0 /") : t.text);
            break;
        case TokenKind::And:
            parts << QStringLiteral("AND");
            break;
        case TokenKind::Or:
            parts << QStringLiteral("OR");
            break;
        default:
            parts << t.text;
        }
    }
    // Tokens stay apart, so two minus signs never make a comment.
    return parts.join(' ');
}

} // namespace

FormulaCheck TokenizeFormula(const QString& text, const QStringList& operands, QList<FormulaToken>* tokens) {
    QList<FormulaToken> result;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (isNumberChar(c)) {
            const int n = numberLength(text, i);
            // A lone point is no number, but "5." and ".5" are.
            if (n == 1 && c == '.')
                return {FormulaFault::UnknownText, i};
            result.append({TokenKind::Number, text.mid(i, n), i});
            i += n;
            continue;
        }
        // The longest operand name or word at this point.
        int best = 0;
        FormulaToken word;
        for (const QString& name : operands) {
            // Matching ignores case, and the longest matching name wins: with operands "a" and
            // "ab", "ab+1" reads as ab.
            if (name.size() > best && text.mid(i, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                best = int(name.size());
                word = {TokenKind::Operand, name, i};
            }
        }
        for (const auto& [keyword, kind] : {std::pair{"and", TokenKind::And}, std::pair{"or", TokenKind::Or}}) {
            const QString k = QLatin1String(keyword);
            // Keywords are tried after operands and must be strictly longer to win, so an operand
            // spelled "or" or "and" beats the keyword.
            if (k.size() > best && text.mid(i, k.size()).compare(k, Qt::CaseInsensitive) == 0) {
                best = int(k.size());
                word = {kind, k, i};
            }
        }
        if (best > 0) {
            result.append(word);
            i += best;
            continue;
        }
        const QString two = text.mid(i, 2);
        // Two-character relations are tried before single ones, so ">=" is not split into ">" and
        // "=".
        if (two == ">=" || two == "<=" || two == "<>") {
            result.append({TokenKind::Relation, two, i});
            i += 2;
            continue;
        }
        if (c == '>' || c == '<' || c == '=') {
            result.append({TokenKind::Relation, QString(c), i++});
            continue;
        }
        if (c == '+' || c == '-' || c == '*' || c == '/') {
            result.append({TokenKind::Operator, QString(c), i++});
            continue;
        }
        if (c == '(' || c == ')') {
            result.append({c == '(' ? TokenKind::Open : TokenKind::Close, QString(c), i++});
            continue;
        }
        return {FormulaFault::UnknownText, i};
    }
    // *tokens is written only on success; a fault returns before this point with the position of
    // the offending text.
    if (tokens)
        *tokens = result;
    return {};
}

FormulaCheck CheckFormula(const QString& text, const QStringList& operands) {
    return check(text, operands, false, nullptr);
}

FormulaCheck CheckCondition(const QString& text, const QStringList& operands) {
    return check(text, operands, true, nullptr);
}

QString FormulaSql(const QString& text, const QList<FormulaOperand>& operands) {
    return sqlOf(text, operands, false);
}

QString ConditionSql(const QString& text, const QList<FormulaOperand>& operands) {
    return sqlOf(text, operands, true);
}

} // namespace grades
