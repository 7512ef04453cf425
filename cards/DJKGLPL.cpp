#include "cards/DJKGLPL.h"

#include "cards/CardWindow.h"
#include "cards/DKpglPL.h"
#include "common/core/DictColumns.h"
#include "rollkeep/base/LDml.h"

TDJKGLPLF::TDJKGLPLF(TCardWindow* health)
    : TLMultIptF(
          [health] {
              BatchEntrySource source = cardBatchSource(health);
              // The code class named like the column's title.
              source.codeValues = [](const QString&, const QString& title) -> std::optional<QStringList> {
                  return codeValuesOfType(rollkeep::LDmlF->ADOConnTeacher(), title);
              };
              return source;
          }(),
          health, false) {
    setObjectName("DJKGLPLF");
}
