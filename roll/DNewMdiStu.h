// The admission record entry "新增": add entrants to the admission list one after the other, or change one.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QStringList>

class DataSet;
class QComboBox;
class QLineEdit;

namespace Ui {
class TDNewMdiStuF;
}

// The admission record entry: adds entrants to the admission list one after the other, or changes the current
// one; every saved entrant is written to XToSchool at once.
class TDNewMdiStuF : public FormBase<TDNewMdiStuF, QDialog, Ui::TDNewMdiStuF> {
    Q_OBJECT
public:
    explicit TDNewMdiStuF(QWidget* owner = nullptr);
    ~TDNewMdiStuF() override;

    // Set by the opener before load(): adding or changing, the list's fields in column order, its rows and the
    // row to change.
    bool IsNewRecord = true;
    QStringList FieldNames;
    DataSet* Rows = nullptr;
    int CurrentRow = -1;

    // Fills the pick lists and, when changing, the boxes from the current row.
    void load();

public slots:
    void NameChange();
    void Button1Click();
    // A date box left: its value normalised (box 0 year, 1 month, 2 day).
    void BornDateExit(int box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* dateBox(int box) const;
    QLineEdit* editOf(const QString& field) const;
    void clearForNext();
    bool refuse(const QString& text, QWidget* focus);
};

extern TDNewMdiStuF* DNewMdiStuF;
