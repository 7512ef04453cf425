/*
 * Connects the shared batch-entry wizard to the exam centre's working table. scoreTarget turns a
 * ScoreBatchSource into the wizard's callbacks for row captions, offered subject columns, value
 * menus, checking and writing. WriteBatchScores writes through one prepared UPDATE, run once per
 * row inside a transaction. Each value's key carries the subject kind, so "0" (scored) decides
 * whole-number checking and binding throughout.
 */
#include "grades/LMultIpt.h"

#include "common/core/DictColumns.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSet.h"
#include "platform/Database.h"

#include <QSqlError>
#include <QSqlQuery>

using markkeep::TSubjectInfo;

namespace grades {

TLMultIptF* LMultIptF = nullptr;

namespace {

const QString kScored = QStringLiteral("0");

// With no data module, the default QSqlDatabase is returned, which is not a valid connection.
QSqlDatabase dataOf() {
    return markkeep::LDmlF ? markkeep::LDmlF->ADOConnTeacher() : QSqlDatabase();
}

BatchEntryTarget scoreTarget(const ScoreBatchSource& source) {
    BatchEntryTarget target;
    target.rows = source.rows;
    // The lambda keeps the DataSet pointer, so the rows must outlive the wizard. A row with
    // StudentNo 12 is captioned "[12]" followed by the name.
    target.caption = [rows = source.rows](int row) {
        return "[" + rows->value(row, "StudentNo").toString() + "]" + rows->value(row, "Name").toString();
    };
    target.columns = [subjects = source.subjects] {
        QList<BatchEntryValue> columns;
        // Subjects of input kind 1 are left out, and each column's key is its subject kind as
        // text.
        for (const TSubjectInfo& s : subjects)
            if (s.InputKind != 1)
                columns << BatchEntryValue{s.SubjectName_c, QString::number(s.SubjectKind), QString()};
        return columns;
    };
    // Every row has a menu; an assessed subject's lists the assessment grades.
    target.codeValues = [](const BatchEntryValue& row) -> std::optional<QStringList> {
        // A scored subject gets an empty menu; only the other kinds list the code values.
        if (row.key == kScored)
            return QStringList();
        return codeValuesOfType(dataOf(), QStringLiteral("考查成绩标准"));
    };
    target.check = [](const QList<BatchEntryValue>& values) {
        for (const BatchEntryValue& v : values)
            if (v.key == kScored && !typedWholeNumber(v.value))
                return QStringLiteral("你录入的成绩数据有误，请重新录入！");
        return QString();
    };
    target.write = [table = source.workingTable, reload = source.reload](const QList<qlonglong>& ids,
                                                                         const QList<BatchEntryValue>& values) {
        // A DbError from the write leaves the lambda before reload, so the tab is reread only
        // after a complete write.
        WriteBatchScores(dataOf(), table, ids, values);
        if (reload)
            reload();
    };
    return target;
}

} // namespace

void WriteBatchScores(const QSqlDatabase& data, const QString& workingTable, const QList<qlonglong>& ids,
                      const QList<BatchEntryValue>& values) {
    // Every subject is matched against the table's columns before any statement runs, so a missing
    // column throws with nothing written.
    const QStringList columns = db::columnNames(data, workingTable);
    QStringList sets;
    QVariantList bound;
    for (const BatchEntryValue& v : values) {
        if (!columns.contains(v.caption, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("成绩表中没有“") + v.caption + QStringLiteral("”列。"));
        sets << db::quoteName(v.caption) + " = ?";
        // Scored values bind as whole numbers (0 if the text does not parse, which the check has
        // already refused), and other kinds bind as text.
        bound << (v.key == kScored ? QVariant(typedWholeNumber(v.value).value_or(0)) : QVariant(v.value));
    }
    // One statement is prepared for all rows, and the commit is reached only after every row has
    // executed.
    db::Transaction transaction(data);
    QSqlQuery update(data);
    if (!update.prepare("UPDATE " + db::quoteName(workingTable) + " SET " + sets.join(", ") + " WHERE ID = ?"))
        throw DbError(db::errorText(update.lastError()));
    for (qlonglong id : ids) {
        for (int i = 0; i < bound.size(); ++i)
            update.bindValue(i, bound[i]);
        // The row ID takes the placeholder after the SET ones. With 3 subjects, positions 0 to 2
        // take the values and position 3 takes the ID.
        update.bindValue(int(bound.size()), id);
        if (!update.exec())
            throw DbError(db::errorText(update.lastError()));
    }
    transaction.commit();
}

TLMultIptF::TLMultIptF(const ScoreBatchSource& source, QWidget* owner)
    : BatchEntryWizard(scoreTarget(source), owner), instance_(this, &LMultIptF) {
    setObjectName("LMultIptF");
}

TLMultIptF::~TLMultIptF() = default;

} // namespace grades
