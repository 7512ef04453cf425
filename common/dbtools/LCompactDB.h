// The wait window "压缩数据库" shown while a database is compacted.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

namespace Ui {
class TLCompactDBF;
}

// The wait window shown while a database is compacted (the compaction shows it, see CompactDataDatabase).
class TLCompactDBF : public FormBase<TLCompactDBF, QDialog, Ui::TLCompactDBF> {
    Q_OBJECT
public:
    explicit TLCompactDBF(QWidget* parent = nullptr);
    ~TLCompactDBF() override;

    using FormBase::ui;
};

extern TLCompactDBF* LCompactDBF;
