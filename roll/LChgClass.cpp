/*
 * Sets up the process-log window for a class change: its title, label and single column heading,
 * with the help button hidden. It records itself in LChgClassF and clears that pointer on
 * destruction only if it still points here.
 */
#include "roll/LChgClass.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

TLChgClassF* LChgClassF = nullptr;

TLChgClassF::TLChgClassF(QWidget* owner) : TDProcessInfoF(owner) {
    setObjectName("LChgClassF");
    setWindowTitle(QStringLiteral("学生调班处理结果"));
    if (auto* label = findChild<QLabel*>("Label1"))
        label->setText(QStringLiteral("学生调班处理。"));
    if (auto* list = findChild<QTreeWidget*>("InfoListView"))
        list->setHeaderLabels({QStringLiteral("处理信息")});
    // Its help button is not shown.
    if (auto* help = findChild<QPushButton*>("Button5"))
        help->hide();
    LChgClassF = this;
}

TLChgClassF::~TLChgClassF() {
    if (LChgClassF == this)
        LChgClassF = nullptr;
}
