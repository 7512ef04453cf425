#include "cards/DKpglPL.h"

#include "cards/CardWindow.h"
#include "common/core/DictColumns.h"
#include "platform/Database.h"
#include "rollkeep/base/LDml.h"

BatchEntryTarget cardBatchTarget(TCardWindow* cards) {
    BatchEntryTarget target;
    target.rows = &cards->rows();
    target.grid = cards->activeGrid();
    target.model = cards->activeModel();
    target.nameField = QStringLiteral("StuName");
    return target;
}

TDKpglPLF::TDKpglPLF(TCardWindow* cards)
    : TLMultIptF(
          [cards] {
              BatchEntryTarget target = cardBatchTarget(cards);
              const QString table = cards->CardTable;
              // The code class of the dictionary row whose caption is the column's title.
              target.pickList = [table](const QString& title, const QString&) -> std::optional<QStringList> {
                  const QSqlDatabase data = rollkeep::LDmlF->ADOConnTeacher();
                  const int code = db::scalar(data,
                                              "Select FieldDataCode From XDataDict Where TableName=:ATableName and "
                                              "FieldName_c=:ACaption Order by FieldIndex Limit 1",
                                              {{"ATableName", table}, {"ACaption", title}})
                                       .toInt();
                  QStringList items;
                  if (code > 0)
                      items << codeValuesOfClass(data, code) << QStringLiteral("-");
                  return items << SkipValue();
              };
              return target;
          }(),
          cards) {
    setObjectName("DKpglPLF");
}
