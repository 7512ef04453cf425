/*
 * Checks the formula module. Formulas and conditions are validated against subject names, and each
 * fault is reported with its kind and character position. Operand names are tokenized by longest
 * match. Formulas and conditions are then turned into SQL in which entered operands become
 * IFNULL(column,0), computed operands stay plain quoted columns, and division is made real by "*
 * 1.0".
 */
#include "grades/Formula.h"
#include "platform/Database.h"

#include <gtest/gtest.h>

using namespace grades;

namespace {

const QStringList kSubjects = {"语文", "数学", "数学附加", "总分"};
// The flag marks 总分 as computed; only unflagged operands are wrapped in IFNULL in the SQL below.
const QList<FormulaOperand> kOperands = {{"语文", false}, {"数学", false}, {"数学附加", false}, {"总分", true}};

} // namespace

TEST(Formula, ChecksFormulasAndConditions) {
    struct Case {
        const char* text;
        bool condition;
        FormulaFault fault;
        int position;
    };
    // A position is a character offset into the text. "语文+" fails at 3, its end. "语文;drop…" fails
    // at 2, the ';'. "语文 数学" fails at 3, where the second name starts.
    const Case cases[] = {
        {"语文+数学", false, FormulaFault::None, 0},
        {"(语文 + 数学附加) / 2 * -1.5", false, FormulaFault::None, 0},
        {"", false, FormulaFault::Empty, 0},
        {"", true, FormulaFault::None, 0},
        {"语文+", false, FormulaFault::Syntax, 3},
        {"(语文+数学", false, FormulaFault::Syntax, 6},
        {"语文 数学", false, FormulaFault::Syntax, 3},
        {"英语+1", false, FormulaFault::UnknownText, 0},
        {"语文;drop table CExam", false, FormulaFault::UnknownText, 2},
        {"语文'", false, FormulaFault::UnknownText, 2},
        {"1..2", false, FormulaFault::Syntax, 2},
        {"语文>60", false, FormulaFault::RelationNeeded, 0},
        {"语文>=60 and (数学<>0 or 总分=1)", true, FormulaFault::None, 0},
        {"(语文+数学)/2 <= 90", true, FormulaFault::None, 0},
        {"语文", true, FormulaFault::RelationNeeded, 0},
        {"语文>60 and", true, FormulaFault::Syntax, 9},
        {"语文>60 or >1", true, FormulaFault::Syntax, 9},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const FormulaCheck r = c.condition ? CheckCondition(text, kSubjects) : CheckFormula(text, kSubjects);
        EXPECT_EQ(r.fault, c.fault) << c.text;
        // A passing check carries no meaningful position, so it is compared only for faults.
        if (c.fault != FormulaFault::None) {
            EXPECT_EQ(r.position, c.position) << c.text;
        }
    }
}

TEST(Formula, OperandsMatchLongestNameAndBecomeQuotedColumns) {
    QList<FormulaToken> tokens;
    // "数学附加" is read as one operand rather than 数学 followed by the unknown 附加.
    ASSERT_TRUE(TokenizeFormula(QString::fromUtf8("数学附加-数学"), kSubjects, &tokens).ok());
    ASSERT_EQ(tokens.size(), 3);
    EXPECT_EQ(tokens[0].text, QString::fromUtf8("数学附加"));
    EXPECT_EQ(tokens[2].text, QString::fromUtf8("数学"));

    EXPECT_EQ(FormulaSql(QString::fromUtf8("(语文+总分)/2 - -1"), kOperands),
              QString::fromUtf8("( IFNULL(\"语文\",0) + \"总分\" ) * 1.0 / 2 - - 1"));
    EXPECT_EQ(ConditionSql(QString::fromUtf8("语文>=60 AND 总分<>0"), kOperands),
              QString::fromUtf8("IFNULL(\"语文\",0) >= 60 AND \"总分\" <> 0"));
    // An unbalanced parenthesis makes FormulaSql throw rather than return SQL.
    EXPECT_THROW(FormulaSql(QString::fromUtf8("语文)"), kOperands), DbError);
}
