#include "common/core/GridEnterKeys.h"
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"
#include "tests/support/WindowTesting.h"

#include <QTableView>
#include <gtest/gtest.h>

namespace {

// An editing grid of three rows on a dataset: a score, a count, a kind picked from a list and a note of at most five
// characters, with the keys of every editing grid (Enter moving right).
struct Grid {
    Grid() : model(&set) {
        set.addColumn("Score", DataSet::Type::Float);
        set.addColumn("Count", DataSet::Type::Integer);
        set.addColumn("Kind", DataSet::Type::Text);
        set.addColumn("Note", DataSet::Type::Text);
        for (const QVariant& score : {QVariant(88.9), QVariant(70), QVariant()})
            set.appendRow({{"Score", score}, {"Count", 1}});
        model.setPickList("Kind", {"a", "b", "c"});
        model.setMaxLength("Note", 5);
        view.setModel(&model);
        model.applyToView(&view);
        new GridEnterKeys(&view);
        GridEnterKeys::setEditable(&view, true);
    }
    // The column's cells, top to bottom.
    QStringList column(const QString& field) const {
        QStringList cells;
        for (int row = 0; row < set.rowCount(); ++row)
            cells << set.text(row, set.columnIndex(field));
        return cells;
    }

    DataSet set;
    DataSetModel model;
    QTableView view;
};

} // namespace

// Up and Down in a cell editor end the edit as Enter does and move to the row above or below, in every kind of
// column: no editor steps its number or its list with them, and the value typed is the row's. At the first or last
// row the value is taken and the cell stays. A cell takes no more characters than its field holds.
TEST(GridKeys, UpAndDownInAnEditorMoveRowsWithTheValueTyped) {
    struct Case {
        const char* field;
        int row;
        QList<test::GridEntry> typed;
        QStringList cells; // the column afterwards
        int rowAfter;
    };
    const Case cases[] = {
        {"Score", 0, {{"87", Qt::Key_Down}, {"92"}}, {"87", "92", ""}, 1},
        {"Score", 2, {{"5", Qt::Key_Up}, {"6"}}, {"88.9", "6", "5"}, 1},
        {"Count", 0, {{"4", Qt::Key_Down}, {"5", Qt::Key_Down}, {"6", Qt::Key_Down}}, {"4", "5", "6"}, 2},
        {"Kind", 0, {{"x", Qt::Key_Down}, {"y", Qt::Key_Down}}, {"x", "y", ""}, 2},
        {"Note", 1, {{"abcdefgh", Qt::Key_Up}}, {"", "abcde", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " from row " + std::to_string(c.row));
        Grid grid;
        const int column = grid.model.modelColumn(c.field);
        grid.view.setCurrentIndex(grid.model.index(c.row, column));
        test::typeEntriesIntoGrid(&grid.view, c.typed);
        EXPECT_EQ(grid.column(c.field), c.cells);
        EXPECT_EQ(grid.view.currentIndex().row(), c.rowAfter);
        EXPECT_EQ(GridEnterKeys::openEditor(&grid.view), nullptr);
    }
}
