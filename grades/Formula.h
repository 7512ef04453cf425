// Formulas and conditions of computed subjects: read, checked and turned into SQL from checked tokens.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Formulas and conditions of computed subjects. A formula is read into tokens (numbers, operand names, operators),
// checked against a small grammar, and turned into SQL only from checked tokens: the text itself never reaches a
// statement.
namespace grades {

enum class TokenKind { Number, Operand, Operator, Relation, And, Or, Open, Close };

struct FormulaToken {
    TokenKind kind = TokenKind::Number;
    QString text; // the number or operator as written, or the operand's subject name as the exam spells it
    int position = 0;
    bool operator==(const FormulaToken&) const = default;
};

enum class FormulaFault {
    None,
    Empty,          // nothing but spaces
    UnknownText,    // a character or word that is no number, operand or operator
    Syntax,         // tokens in an order the grammar refuses (a missing operand, an unclosed bracket, ...)
    RelationNeeded, // a condition without a comparison, or a formula with one
};

struct FormulaCheck {
    FormulaFault fault = FormulaFault::None;
    int position = 0; // where the fault was found, in characters of the text
    bool ok() const { return fault == FormulaFault::None; }
};

// Reads the text into tokens. Operand names are the exam's scored subjects, matched longest first and ignoring
// letter case; "and" and "or" are words of conditions. Fails with UnknownText at the first text it cannot read.
FormulaCheck TokenizeFormula(const QString& text, const QStringList& operands, QList<FormulaToken>* tokens);

// Checks a formula (an arithmetic expression) or a condition (comparisons of expressions joined by and, or and
// brackets). An empty condition is allowed (no condition).
FormulaCheck CheckFormula(const QString& text, const QStringList& operands);
FormulaCheck CheckCondition(const QString& text, const QStringList& operands);

// How an operand reads inside SQL: an entered subject without a score counts as 0, a computed one as it is.
struct FormulaOperand {
    QString name;
    bool computed = false;
};

// The SQL of a checked formula or condition: columns quoted, entered operands as IFNULL(col,0), "/" as real
// division (a division by zero gives no score). Throws DbError when the text does not pass its check, so an
// unchecked text can never reach a statement.
QString FormulaSql(const QString& text, const QList<FormulaOperand>& operands);
QString ConditionSql(const QString& text, const QList<FormulaOperand>& operands);

} // namespace grades
