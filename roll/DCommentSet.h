// The admission batch-entry wizard "批量录入向导": the same values written into chosen entrants.
#pragma once

#include "rollkeep/base/LMultIpt.h"

class DataSetModel;
class QTableView;

// The admission batch-entry wizard "批量录入向导": the roster's wizard over the admission list. Its items are the
// entrants' names, the name column is never offered, a column's code class is the column's title, and the values
// are written to XToSchool at once, all chosen entrants in one transaction.
class TDCommentSetF : public TLMultIptF {
    Q_OBJECT
public:
    TDCommentSetF(DataSet& rows, const DataSetModel* model, QTableView* grid, QWidget* owner);
    ~TDCommentSetF() override;

    QTreeWidget* SourceView() const { return availableList(); }
    QTreeWidget* DesView() const { return chosenList(); }
};

extern TDCommentSetF* DCommentSetF;
