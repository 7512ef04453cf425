/*
 * Builds what a card window's batch entry works on, and the student-card batch entry itself.
 * cardBatchSource points the source at the window's rows, active grid and model, labels each row
 * by student number and name, and writes values into every row whose ID is among the chosen ones.
 * TDKpglPLF adds code values, looked up through the dictionary entry of the window's card table
 * whose caption is the column's title.
 */
#include "cards/DKpglPL.h"

#include "cards/CardWindow.h"
#include "common/core/DictColumns.h"
#include "platform/Database.h"
#include "rollkeep/base/LDml.h"

#include <QSet>

BatchEntrySource cardBatchSource(TCardWindow* cards) {
    BatchEntrySource source;
    source.rows = &cards->rows();
    source.grid = cards->activeGrid();
    source.model = cards->activeModel();
    source.caption = [cards](int row) {
        const DataSet& rows = cards->rows();
        const int no = rows.columnIndex("StudentNo"), name = rows.columnIndex("StuName");
        // Example: number 07 in a view without StuName gives "[07]"; a missing column only leaves
        // its part empty.
        return "[" + (no >= 0 ? rows.text(row, no) : QString()) + "]" + (name >= 0 ? rows.text(row, name) : QString());
    };
    source.write = [cards](const QList<qlonglong>& ids, const QVariantMap& values) {
        // The IDs go into a set so each row's test is a lookup, and duplicate IDs count once; rows
        // are matched by their ID column, not by their position.
        const QSet<qlonglong> chosen(ids.begin(), ids.end());
        DataSet& rows = cards->rows();
        const int id = rows.columnIndex("ID");
        for (int r = 0; r < rows.rowCount(); ++r)
            if (chosen.contains(rows.value(r, id).toLongLong()))
                rows.setValues(r, values);
    };
    return source;
}

TDKpglPLF::TDKpglPLF(TCardWindow* cards)
    : TLMultIptF(
          [cards] {
              BatchEntrySource source = cardBatchSource(cards);
              const QString table = cards->CardTable;
              // The code class of the dictionary row whose caption is the column's title.
              source.codeValues = [table](const QString&, const QString& title) -> std::optional<QStringList> {
                  const QSqlDatabase connection = rollkeep::LDmlF->ADOConnTeacher();
                  // The first dictionary entry by FieldIndex for this table and caption gives the
                  // code class; no entry reads as 0, so the list comes back empty.
                  const int code = db::scalar(connection,
                                              "Select FieldDataCode From XDataDict Where TableName=:ATableName and "
                                              "FieldName_c=:ACaption Order by FieldIndex Limit 1",
                                              {{"ATableName", table}, {"ACaption", title}})
                                       .toInt();
                  return code > 0 ? codeValuesOfClass(connection, code) : QStringList();
              };
              return source;
          }(),
          cards, false) {
    setObjectName("DKpglPLF");
}
