/*
 * Builds the health-card batch entry on the card window's batch target, giving each column a pick
 * list drawn from the code values named by its title.
 */
#include "cards/DJKGLPL.h"

#include "cards/CardWindow.h"
#include "cards/DKpglPL.h"
#include "common/core/DictColumns.h"
#include "rollkeep/base/LDml.h"

TDJKGLPLF::TDJKGLPLF(TCardWindow* health)
    : TLMultIptF(
          [health] {
              BatchEntryTarget target = cardBatchTarget(health);
              // The list is the code values of the type named by the title, then "-" and the skip
              // value appended at its end.
              target.pickList = [](const QString& title, const QString&) -> std::optional<QStringList> {
                  return codeValuesOfType(rollkeep::LDmlF->ADOConnTeacher(), title)
                         << QStringLiteral("-") << SkipValue();
              };
              return target;
          }(),
          health) {
    setObjectName("DJKGLPLF");
}
