// The data database held by this program alone for a change of its whole contents, or the refusal naming the others.
#pragma once

#include "platform/DatabaseUse.h"

#include <QList>
#include <QString>
#include <memory>

class QWidget;
class TLDmlBase;

// Takes the sole use of the data module's data database for a change of its whole contents (a restore, a data clear),
// so that no other program or copy goes on showing or saving rows the change replaces. While another one has the
// database open the change is refused: the message, naming those found, is shown to parent and written to the error
// log, and nothing is returned; so too, in words of its own, when the database's lock file cannot be opened or
// locked. action: what is refused, in the message's words ("恢复", "清空数据").
std::unique_ptr<database_use::SoleUse> takeSoleDataUse(QWidget* parent, const TLDmlBase& dml, const QString& action);

// The refusal's text, naming the programs of the given processes.
QString soleUseRefusal(const QString& action, const QList<qint64>& others);
