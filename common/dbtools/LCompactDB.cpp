#include "common/dbtools/LCompactDB.h"

#include "ui_LCompactDB.h"

#include <QCoreApplication>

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

void TLCompactDBF::showNow() {
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    show();
    // The work that follows keeps the message loop busy: let the window appear and paint first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}
