/*
 * Builds the batch-entry wizard over a student roster. rosterSource wraps the StudentGrid's
 * in-memory rows, grid and model into a BatchEntrySource whose callbacks label a row, list a
 * field's allowed code values and write values into rows chosen by ID. Every callback holds a
 * reference to the grid, so the grid must outlive any use of the source.
 */
#include "rollkeep/base/LMultIpt.h"

#include "common/core/DictColumns.h"
#include "common/core/LDmlBase.h"
#include "platform/DataSetModel.h"
#include "rollkeep/base/StudentGrid.h"

#include <QSet>

TLMultIptF* LMultIptF = nullptr;

namespace {

// The roster's list: its rows in memory, its dictionary's code classes.
BatchEntrySource rosterSource(StudentGrid& students) {
    BatchEntrySource source;
    source.rows = &students.rows();
    source.grid = students.grid();
    source.model = students.model();
    // A row's caption is "[number]name", and each part is left empty when its column is missing;
    // for example, StudentNo 12 with no Name column gives "[12]".
    source.caption = [&students](int row) {
        const DataSet& rows = students.rows();
        const int no = rows.columnIndex("StudentNo"), name = rows.columnIndex("Name");
        return "[" + (no >= 0 ? rows.text(row, no) : QString()) + "]" + (name >= 0 ? rows.text(row, name) : QString());
    };
    // A field without a dictionary column, or whose data code is zero or less, yields nullopt,
    // meaning no code list; the second argument is ignored.
    source.codeValues = [&students](const QString& field, const QString&) -> std::optional<QStringList> {
        const DictColumn* column = students.dictColumn(field);
        if (!column || column->dataCode <= 0)
            return std::nullopt;
        return codeValuesOfClass(students.data(), column->dataCode);
    };
    // Values go only into the in-memory rows: each row whose ID is among ids gets all of them.
    // Duplicate IDs collapse in the set, and IDs with no row are skipped.
    source.write = [&students](const QList<qlonglong>& ids, const QVariantMap& values) {
        const QSet<qlonglong> chosen(ids.begin(), ids.end());
        DataSet& rows = students.rows();
        const int id = rows.columnIndex("ID");
        for (int r = 0; r < rows.rowCount(); ++r)
            if (chosen.contains(rows.value(r, id).toLongLong()))
                rows.setValues(r, values);
    };
    return source;
}

} // namespace

TLMultIptF::TLMultIptF(StudentGrid& students, QWidget* owner) : TLMultIptF(rosterSource(students), owner, true) {}

TLMultIptF::TLMultIptF(const BatchEntrySource& source, QWidget* owner, bool global)
    : BatchEntryWizard(GridBatchTarget(source), owner), instance_(this, global ? &LMultIptF : nullptr) {
    setObjectName("LMultIptF");
}

TLMultIptF::~TLMultIptF() = default;
