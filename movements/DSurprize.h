// The movement query "学生异动查询": browse, filter and print the records of a movement table or the journal.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

class RecordQueryFrame;
struct RecordQueryTable;

namespace Ui {
class TDSurprizeF;
}

// The movement query "学生异动查询": the records of one movement table, or the movement journal, of the students of
// the unit selected in the class tree, read-only, with the columns of the table's data dictionary.
class TDSurprizeF : public FormBase<TDSurprizeF, QDialog, Ui::TDSurprizeF> {
    Q_OBJECT
public:
    explicit TDSurprizeF(QWidget* parent = nullptr);
    ~TDSurprizeF() override;

    RecordQueryFrame* Frame = nullptr;
};

extern TDSurprizeF* DSurprizeF;

// The fourteen tables the query offers, in the order of its choice menu (the tag is the position).
QList<RecordQueryTable> movementQueryTables();
