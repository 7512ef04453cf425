// The score batch entry "批量录入向导": the same score into chosen students of an exam centre tab.
#pragma once

#include "common/core/BatchEntryWizard.h"
#include "markkeep/base/GradeTables.h"

#include <QSqlDatabase>
#include <functional>

namespace grades {

// What the score batch entry works on: the rows a tab of the exam centre shows and the working table behind them.
struct ScoreBatchSource {
    DataSet* rows = nullptr; // the tab's rows, offered in their order; "ID" names the working-table row
    QString workingTable;
    QList<markkeep::TSubjectInfo> subjects; // in their order; the computed ones are not offered
    // Reads the rows again after the scores were written, and marks them changed.
    std::function<void()> reload;
};

// Writes one value per subject into the working-table rows with these IDs, in one transaction: a scored subject's
// value as a whole number, an assessed subject's as the text typed. values: subject name -> value, kind as the
// value table's key ("0" scored). Throws DbError, writing nothing, for a subject the table lacks or a refused
// statement.
void WriteBatchScores(const QSqlDatabase& data, const QString& workingTable, const QList<qlonglong>& ids,
                      const QList<BatchEntryValue>& values);

// The score batch entry "批量录入向导": the chosen students of the exam centre's tab get the same score or grade in
// the chosen subjects; the tab is read again and marked changed. A scored subject takes whole numbers only; the
// score range is not tested.
class TLMultIptF : public BatchEntryWizard {
    Q_OBJECT
public:
    TLMultIptF(const ScoreBatchSource& source, QWidget* owner);
    ~TLMultIptF() override;

private:
    WindowInstance<TLMultIptF> instance_;
};

extern TLMultIptF* LMultIptF;

} // namespace grades
