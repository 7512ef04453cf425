#include "common/dbtools/LCompactDB.h"

#include "ui_LCompactDB.h"

#include <QCoreApplication>

TLCompactDBF* LCompactDBF = nullptr;

TLCompactDBF::TLCompactDBF(QWidget* parent)
    : FormBase(this, &LCompactDBF, parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setFixedSize(size());
}

TLCompactDBF::~TLCompactDBF() = default;

void TLCompactDBF::showNow() {
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    show();
    // The work that follows keeps the message loop busy: let the window appear and paint first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}
