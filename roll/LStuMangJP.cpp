/*
 * Shows the name and photo of the grid's current student in a small window that stays on top. It
 * redraws whenever the grid's current row moves, a row's values change or the rows are reset.
 */
#include "roll/LStuMangJP.h"

#include "roll/StudentPhoto.h"
#include "rollkeep/base/StudentGrid.h"
#include "ui_LStuMangJP.h"

#include <QScreen>

TLStuMangJPF::TLStuMangJPF(StudentGrid& students, QWidget* owner)
    : FormBase(this, nullptr, owner, Qt::Tool | Qt::WindowStaysOnTopHint), students_(students) {
    setObjectName("LStuMangJPF");
    // The window deletes itself when it is closed, so the opener must not use a pointer to it
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    connect(&students_, &StudentGrid::currentRowChanged, this, &TLStuMangJPF::showStudent);
    connect(&students_.rows(), &DataSet::rowChanged, this, &TLStuMangJPF::showStudent);
    connect(&students_.rows(), &DataSet::reset, this, &TLStuMangJPF::showStudent);
    showStudent();
}

TLStuMangJPF::~TLStuMangJPF() = default;

void TLStuMangJPF::showStudent() {
    const DataSet& rows = students_.rows();
    const int row = students_.currentRow();
    const int name = rows.columnIndex("Name");
    const int photo = rows.columnIndex("Photo");
    // No current row (-1) or a missing column gives an empty name and empty photo bytes, so the
    // window clears instead of reading out of range.
    ui->DBText1->setText(row >= 0 && name >= 0 ? rows.text(row, name) : QString());
    showPhoto(ui->DBImage1, row >= 0 && photo >= 0 ? rows.value(row, photo).toByteArray() : QByteArray());
}
