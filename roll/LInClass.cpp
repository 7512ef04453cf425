/*
 * Builds the enrolment log window and the log helper it shares with other windows. Each call
 * appends a line with an optional standard icon, scrolls to it and now and then lets the window
 * repaint. Whoever runs the enrolment drives the progress bar and the close button, and the lines
 * can be read back in order.
 */
#include "roll/LInClass.h"

#include "common/core/SharedRoutines.h"
#include "ui_LInClass.h"

#include <QApplication>
#include <QStyle>

TLInClassF* LInClassF = nullptr;

void AddLogLine(QTreeWidget* list, const QString& text, int image) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    // The image argument indexes these three in order: 0 information, 1 apply, 2 warning. Any
    // other value, such as -1, leaves the line without an icon.
    const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_DialogApplyButton,
                                              QStyle::SP_MessageBoxWarning};
    if (image >= 0 && image < 3)
        item->setIcon(0, list->style()->standardIcon(pixmaps[image]));
    list->addTopLevelItem(item);
    list->scrollToItem(item);
    // Painting now and then, so that a long run shows its progress without the list's every line costing a paint.
    if (list->topLevelItemCount() % 50 == 1)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TLInClassF::TLInClassF(QWidget* owner) : FormBase(this, &LInClassF, owner) {
    setObjectName("LInClassF");
    ui->InfoListView->setColumnWidth(0, 500);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { RunHelpCommand(this); });
}

TLInClassF::~TLInClassF() = default;

void TLInClassF::AddInClassInfo(const QString& text, int image) {
    AddLogLine(ui->InfoListView, text, image);
}

QTreeWidget* TLInClassF::InfoListView() const {
    return ui->InfoListView;
}

void TLInClassF::setProgressMaximum(int maximum) {
    // qMax keeps the maximum at 1 or more, so a run with zero entrants still gives the bar a
    // usable range. The value restarts at 0 for each new run.
    ui->ProgressBar1->setMaximum(qMax(maximum, 1));
    ui->ProgressBar1->setValue(0);
}

void TLInClassF::stepProgress() {
    ui->ProgressBar1->setValue(ui->ProgressBar1->value() + 1);
}

void TLInClassF::setCloseEnabled(bool on) {
    ui->Button1->setEnabled(on);
}

QStringList TLInClassF::lines() const {
    QStringList texts;
    for (int i = 0; i < ui->InfoListView->topLevelItemCount(); ++i)
        texts << ui->InfoListView->topLevelItem(i)->text(0);
    return texts;
}
