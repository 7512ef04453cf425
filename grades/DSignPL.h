// The sign-up batch entry "批量录入向导": the same values into chosen students of the sign-up centre.
#pragma once

#include "common/core/BatchEntryWizard.h"

#include <QSqlDatabase>

class QTableView;

namespace grades {

// The register whose rows the wizard fills, as the sign-up centre hands it over: its rows, the grid showing them
// with its model, and the register's ID.
struct SignRegister {
    DataSet* rows = nullptr;
    QTableView* grid = nullptr;
    const DataSetModel* model = nullptr;
    int signId = -2;
};

// Writes the same values into the rows of one register with these IDs, in one transaction: field -> value, a null
// value storing no value. Rows of other registers are left alone even when their ID is listed. Throws DbError,
// writing nothing, for a field the register table lacks or a refused statement.
void WriteSignValues(const QSqlDatabase& data, int signId, const QList<qlonglong>& ids, const QVariantMap& values);

// The sign-up batch entry "批量录入向导": the chosen students of the rows the sign-up centre shows get the same
// values in the chosen columns of its grid (its shown, editable ones). The wish columns offer the code values of
// the kind of school chosen in the wizard itself; dates are read as typedDate reads them and stored yyyy-MM-dd,
// 毕业班次 takes whole numbers, and a value left empty stores no value.
class TDSignPLF : public BatchEntryWizard {
    Q_OBJECT
public:
    TDSignPLF(const SignRegister& sign, QWidget* owner);
    ~TDSignPLF() override;

    // The kind of school last set in the wizard's 报考类别 row, trimmed: it names the code class of the wishes.
    QString ChosenSignType;

private:
    void ValueRowChanged(int row);

    WindowInstance<TDSignPLF> instance_;
};

extern TDSignPLF* DSignPLF;

} // namespace grades
