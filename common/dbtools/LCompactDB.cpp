/*
 * A fixed-size dialog with a title bar but no close or other border buttons, shown while a
 * database is compacted.
 */
#include "common/dbtools/LCompactDB.h"

#include "ui_LCompactDB.h"

TLCompactDBF* LCompactDBF = nullptr;

TLCompactDBF::TLCompactDBF(QWidget* parent)
    : FormBase(this, &LCompactDBF, parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setFixedSize(size());
}

TLCompactDBF::~TLCompactDBF() = default;
