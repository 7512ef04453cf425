#include "common/dbtools/LCompactDB.h"

#include "ui_LCompactDB.h"

TLCompactDBF* LCompactDBF = nullptr;

TLCompactDBF::TLCompactDBF(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::TLCompactDBF>()) {
    ui->setupUi(this);
    setFixedSize(size());
    if (!LCompactDBF)
        LCompactDBF = this;
}

TLCompactDBF::~TLCompactDBF() {
    if (LCompactDBF == this)
        LCompactDBF = nullptr;
}
