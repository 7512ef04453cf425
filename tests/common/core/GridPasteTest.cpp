#include "common/core/GridEnterKeys.h"

#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// A grid of four rows of the columns A, B, C and D, each cell holding "." at first; C takes no entries, and the
// paste check refuses a value above 100.
struct Grid {
    Grid() : model(4, 4) {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                auto* item = new QStandardItem(".");
                item->setEditable(column != 2);
                model.setItem(row, column, item);
            }
        view.setModel(&model);
        GridEnterKeys::setEditable(&view, true);
        GridEnterKeys::setPasteCheck(&view, [this](const QModelIndex&, const QString& value) {
            checked << value;
            return value.toDouble() <= 100;
        });
        view.show();
    }
    // The rows as "A|B|C|D".
    QStringList rows() const {
        QStringList all;
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model.columnCount(); ++column)
                cells << model.item(row, column)->text();
            all << cells.join('|');
        }
        return all;
    }

    QStandardItemModel model;
    QTableView view;
    QStringList checked;
};

} // namespace

// A block copied from a spreadsheet goes line by line down the rows from the current cell and value by value to its
// right: its last line end makes no row, an empty line in it empties its cell, cells that take no entries keep their
// value, nothing goes beyond the last row, and a value the check refuses leaves its cell alone and the rest goes in.
// The current cell stays where it was and no editor is left open.
TEST(GridPaste, ABlockGoesDownTheRowsAndToTheRight) {
    struct Case {
        int row;
        int column;
        QString text;
        QStringList rows;    // A|B|C|D of each row afterwards
        QStringList checked; // the values the paste check saw
        bool taken = true;
    };
    const Case cases[] = {
        {0, 0, "55\n56\n57", {"55|.|.|.", "56|.|.|.", "57|.|.|.", ".|.|.|."}, {"55", "56", "57"}},
        {1, 1, "55\r\n56\r\n", {".|.|.|.", ".|55|.|.", ".|56|.|.", ".|.|.|."}, {"55", "56"}},
        {0, 3, "1\n\n3\n", {".|.|.|1", ".|.|.|", ".|.|.|3", ".|.|.|."}, {"1", "", "3"}},
        {0, 1, "1\t2\t3\r\n4\t5\t6\t7\r\n", {".|1|.|3", ".|4|.|6", ".|.|.|.", ".|.|.|."}, {"1", "3", "4", "6"}},
        {2, 0, "a\nb\nc\nd", {".|.|.|.", ".|.|.|.", "a|.|.|.", "b|.|.|."}, {"a", "b"}},
        {0, 3, "70\n170\n90", {".|.|.|70", ".|.|.|.", ".|.|.|90", ".|.|.|."}, {"70", "170", "90"}},
        {0, 2, "1\n2", {".|.|.|.", ".|.|.|.", ".|.|.|.", ".|.|.|."}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Grid grid;
        const QModelIndex from = grid.model.index(c.row, c.column);
        grid.view.setCurrentIndex(from);
        EXPECT_EQ(pasteIntoGrid(&grid.view, c.text), c.taken);
        EXPECT_EQ(grid.rows(), c.rows);
        EXPECT_EQ(grid.checked, c.checked);
        EXPECT_EQ(grid.view.currentIndex(), from);
        EXPECT_EQ(GridEnterKeys::openEditor(&grid.view), nullptr);
    }
}
