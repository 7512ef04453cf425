/*
 * Builds the BatchEntrySource that configures the shared wizard TLMultIptF for the admission list.
 * Item captions come from the Name column, and code values come from XCodeData under the column's
 * caption. The writer updates the chosen XToSchool rows. The constructor registers the form in the
 * global DCommentSetF, and the destructor clears that pointer only while it still points here.
 */
#include "roll/DCommentSet.h"

#include "common/core/LDmlBase.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <QTreeWidget>

TDCommentSetF* DCommentSetF = nullptr;

namespace {
QSqlDatabase dataConnection() {
    TLDmlBase* dml = sharedDml();
    // Without a shared dml an invalid default connection is returned.
    return dml ? dml->ADOConnTeacher() : QSqlDatabase();
}

BatchEntrySource admissionSource(DataSet& rows, const DataSetModel* model, QTableView* grid) {
    BatchEntrySource source;
    source.rows = &rows;
    source.model = model;
    source.grid = grid;
    source.neverOffered = {"Name"};
    source.reselectAfterMove = true;
    // rows is captured by reference, so the caller's DataSet must outlive the wizard.
    source.caption = [&rows](int row) { return rows.text(row, rows.columnIndex("Name")); };
    source.codeValues = [](const QString&, const QString& caption) -> std::optional<QStringList> {
        QStringList values;
        QSqlQuery q = db::run(dataConnection(),
                              "Select CodeValue From XCodeData Where CodeTypeName=:Class and CodeValue<>'#Keep Kind#' "
                              "Order By ID",
                              {{"Class", caption}});
        while (q.next())
            values << q.value(0).toString();
        return values;
    };
    // The fields are the grid's own (checked against the table); the values and keys are bound.
    source.write = [](const QList<qlonglong>& ids, const QVariantMap& values) {
        const QSqlDatabase data = dataConnection();
        const QStringList columns = db::columnNames(data, "XToSchool");
        QStringList sets;
        QVariantMap params;
        int i = 0;
        // QVariantMap iterates in key order, so {Class: "A", Note: "B"} gives
        // "Class"=:V0,"Note"=:V1 with V0="A" and V1="B".
        for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
            if (!columns.contains(it.key(), Qt::CaseInsensitive))
                throw DbError("no such column: " + it.key());
            sets << db::quoteName(it.key()) + "=:V" + QString::number(i);
            params.insert("V" + QString::number(i), it.value());
        }
        db::Transaction transaction(data);
        for (qlonglong id : ids) {
            // The same map is reused and only ID is overwritten for each row.
            params.insert("ID", id);
            db::run(data, "Update XToSchool Set " + sets.join(',') + " Where ID=:ID", params);
        }
        // Commit is reached only after every row's update has run.
        transaction.commit();
    };
    return source;
}
} // namespace

TDCommentSetF::TDCommentSetF(DataSet& rows, const DataSetModel* model, QTableView* grid, QWidget* owner)
    : TLMultIptF(admissionSource(rows, model, grid), owner, false) {
    setObjectName("DCommentSetF");
    DCommentSetF = this;
    availableList()->setObjectName("SourceView");
    chosenList()->setObjectName("DesView");
}

TDCommentSetF::~TDCommentSetF() {
    // A newer instance may have replaced the global pointer; only this form's own registration is
    // cleared.
    if (DCommentSetF == this)
        DCommentSetF = nullptr;
}
