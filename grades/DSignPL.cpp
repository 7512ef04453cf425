#include "grades/DSignPL.h"

#include "common/core/DictColumns.h"
#include "grades/LExamMang.h"
#include "grades/SignStore.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace grades {

TDSignPLF* DSignPLF = nullptr;

namespace {

const QString kSignType = QStringLiteral("SignType");

// A typed value as its column keeps it: nothing for an empty one, a date as yyyy-MM-dd (read as every date a clerk
// types), a number column's whole number, any other text trimmed. The values have passed the check.
QVariant storedValue(const DataSet& rows, const QString& field, const QVariant& typed) {
    const QString text = typed.toString().trimmed();
    if (text.isEmpty())
        return QVariant();
    if (IsSignDateField(rows, field))
        return typedDate(text).toString(QStringLiteral("yyyy-MM-dd"));
    const DataSet::Type type = rows.column(rows.columnIndex(field)).type;
    if (const std::optional<int> n = typedInt(text);
        n && (type == DataSet::Type::Integer || type == DataSet::Type::Float))
        return *n;
    return text;
}

BatchEntryTarget signTarget(const SignRegister& sign, TDSignPLF* wizard) {
    DataSet* rows = sign.rows;
    const DataSetModel* model = sign.model;
    const QSqlDatabase data = markkeep::LDmlF ? markkeep::LDmlF->ADOConnTeacher() : QSqlDatabase();
    BatchEntrySource source;
    source.rows = rows;
    source.grid = sign.grid;
    source.model = model;
    source.reselectAfterMove = true;
    source.caption = [rows](int row) {
        return "[" + rows->value(row, "StudentNo").toString() + "]" + rows->value(row, "Name").toString();
    };
    // The wishes offer the values of the kind of school chosen here, other columns their pick lists.
    source.codeValues = [model, wizard, data](const QString& field, const QString&) -> std::optional<QStringList> {
        if (!field.contains(QStringLiteral("Wish"), Qt::CaseInsensitive))
            return model->pickList(model->modelColumn(field));
        const QString kind = wizard->ChosenSignType;
        if (kind.isEmpty() || kind == BatchEntryWizard::SkipValue())
            return std::nullopt;
        return codeValuesOfType(data, kind);
    };
    const int signId = sign.signId;
    source.write = [rows, signId, data](const QList<qlonglong>& ids, const QVariantMap& values) {
        QVariantMap stored;
        for (auto it = values.begin(); it != values.end(); ++it)
            stored.insert(it.key(), storedValue(*rows, it.key(), it.value()));
        WriteSignValues(data, signId, ids, stored);
    };
    BatchEntryTarget target = GridBatchTarget(source);
    // Checked in order, the first fault stops: an empty value is none and always passes; dates are typed as the
    // centre's grid takes them; the numbers are checked as in every batch entry.
    target.check = [rows, numbers = target.check](const QList<BatchEntryValue>& values) {
        for (const BatchEntryValue& v : values) {
            const QString text = v.value.trimmed();
            if (text.isEmpty())
                continue;
            if (IsSignDateField(*rows, v.key)) {
                if (!typedDate(text).isValid())
                    return QStringLiteral("你录入的日期型数据有误，请重新录入！");
            } else if (const QString fault = numbers({{v.caption, v.key, text}}); !fault.isEmpty()) {
                return fault;
            }
        }
        return QString();
    };
    return target;
}

} // namespace

void WriteSignValues(const QSqlDatabase& data, int signId, const QList<qlonglong>& ids, const QVariantMap& values) {
    if (values.isEmpty() || ids.isEmpty())
        return;
    const QStringList columns = db::columnNames(data, QStringLiteral("ZSignTable"));
    QStringList sets;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!columns.contains(it.key(), Qt::CaseInsensitive) || it.key().compare("ID", Qt::CaseInsensitive) == 0 ||
            it.key().compare("SignID", Qt::CaseInsensitive) == 0)
            throw DbError(QStringLiteral("招生报名表中没有可录入的“") + it.key() + QStringLiteral("”列。"));
        sets << db::quoteName(it.key()) + " = ?";
    }
    db::Transaction transaction(data);
    QSqlQuery update(data);
    if (!update.prepare("UPDATE ZSignTable SET " + sets.join(", ") + " WHERE SignID = ? AND ID = ?"))
        throw DbError(db::errorText(update.lastError()));
    for (qlonglong id : ids) {
        int i = 0;
        for (const QVariant& value : values)
            update.bindValue(i++, value);
        update.bindValue(i++, signId);
        update.bindValue(i, id);
        if (!update.exec())
            throw DbError(db::errorText(update.lastError()));
    }
    transaction.commit();
}

TDSignPLF::TDSignPLF(const SignRegister& sign, QWidget* owner)
    : BatchEntryWizard(signTarget(sign, this), owner), instance_(this, &DSignPLF) {
    setObjectName("DSignPLF");
    connect(&ClientDataSet1, &DataSet::rowChanged, this, &TDSignPLF::ValueRowChanged);
}

TDSignPLF::~TDSignPLF() = default;

// After every change of the 报考类别 row the wishes follow the kind of school it now holds.
void TDSignPLF::ValueRowChanged(int row) {
    if (ClientDataSet1.value(row, "F3").toString() == kSignType)
        ChosenSignType = ClientDataSet1.value(row, "F2").toString().trimmed();
}

} // namespace grades
