#include "gradestats/StatGrid.h"

#include "common/core/SharedRoutines.h"
#include "common/stats/TotalsFrame.h"
#include "platform/DataSetModel.h"

#include <QStyledItemDelegate>
#include <QTableView>

namespace {

// The rows whose values a built grid's column widths are fitted to.
constexpr int kFitRows = 1001;

// The look of a result grid's cells: the kind's key columns on the statistics colour, figures right-aligned.
class StatCellDelegate : public QStyledItemDelegate {
public:
    StatCellDelegate(bool coloured, bool right, QObject* parent)
        : QStyledItemDelegate(parent), coloured_(coloured), right_(right) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (coloured_)
            option->backgroundBrush = QColor(0xD1, 0xDF, 0xE0);
        if (right_)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

private:
    bool coloured_;
    bool right_;
};

} // namespace

void styleBuiltGrid(TTotalsFrame& centre, const QList<int>& coloured, int firstRight) {
    QTableView* grid = centre.tabGrid(centre.activeTab());
    auto* model = grid ? qobject_cast<DataSetModel*>(grid->model()) : nullptr;
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c) {
        const bool right = c >= firstRight;
        if (coloured.contains(c) || right)
            grid->setItemDelegateForColumn(c, new StatCellDelegate(coloured.contains(c), right, grid));
        if (right)
            model->setTitleAlignment(model->fieldName(c), Qt::AlignRight | Qt::AlignVCenter);
    }
    AutoFitGridColumns(grid, kFitRows);
    // The model keeps the fitted widths, so that it puts them back whenever it applies its settings again (which it
    // does to every column at each change: the widths are all taken before the first is set).
    QList<int> widths;
    for (int c = 0; c < model->columnCount(); ++c)
        widths << grid->columnWidth(c);
    for (int c = 0; c < model->columnCount(); ++c)
        model->setColumnWidth(model->fieldName(c), widths[c]);
}
