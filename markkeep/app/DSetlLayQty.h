// The windows "学校层次系数设置" and "学校升学考试应考人数与毕业考试比率设置": one number per school.
#pragma once

#include "common/core/FormBase.h"
#include "platform/Database.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QTreeWidgetItem;

namespace markkeep {

namespace Ui {
class TDSetlLayQtyF;
}

// One number per school, kept in the class structure on the school's row and every unit below it. The school
// level coefficient and the promotion-exam ratio differ only in what this record holds.
struct SchoolCoefficient {
    const char* column; // of XClassStru
    const char* caption;
    const char* explanation;
    const char* valueTitle; // title of the value column
    double upperBound;      // values lie above 0 and below this
    const char* rangeMessage;
};
extern const SchoolCoefficient kLevelCoefficient;
extern const SchoolCoefficient kPromotionRatio;

// How the list shows a stored value: two decimals, or "未设置" when that gives 0.00.
QString CoefficientCaption(double value);

// The outcome of an entry: the new caption, or the message that refuses it.
struct CoefficientEntry {
    bool accepted = false;
    QString caption;
    QString message;
};
CoefficientEntry CheckCoefficientEntry(const SchoolCoefficient& kind, const QString& text);

// Writes each changed school's value on its row and every unit below it (the units whose code begins with the
// school's), in one transaction. For each school of unchanged, the value its row holds now (when it has one) goes to
// the units below it, so that a unit added since takes it while a value another program saved meanwhile stays.
// Throws DbError; nothing is written then.
void SaveSchoolCoefficients(const QSqlDatabase& data, const SchoolCoefficient& kind,
                            const QList<QPair<QString, double>>& changed, const QStringList& unchanged);

// "学校层次系数设置": the schools with their level coefficients, each set by a double click in the list.
class TDSetlLayQtyF : public FormBase<TDSetlLayQtyF, QDialog, Ui::TDSetlLayQtyF> {
    Q_OBJECT
public:
    explicit TDSetlLayQtyF(QWidget* parent = nullptr);
    ~TDSetlLayQtyF() override;

    using FormBase::ui;
    DbQuery DShoolLaySet;

public slots:
    void ListView1DblClick(QTreeWidgetItem* item);
    void Button1Click();

protected:
    // instance: the window's global pointer (null for a window that keeps its own).
    TDSetlLayQtyF(const SchoolCoefficient& kind, TDSetlLayQtyF** instance, QWidget* parent);

private:
    void FormCreate();
    void ListView1Edited(QTreeWidgetItem* item, int column);

    const SchoolCoefficient& kind_;
    QString OldCaption;
    QTreeWidgetItem* editing_ = nullptr;
};

// "学校升学考试应考人数与毕业考试比率设置": the same window for the promotion-exam ratios.
class TDSetSchoolRiseRateF : public TDSetlLayQtyF {
    Q_OBJECT
public:
    explicit TDSetSchoolRiseRateF(QWidget* parent = nullptr);
    ~TDSetSchoolRiseRateF() override;

private:
    WindowInstance<TDSetSchoolRiseRateF> instance_;
};

extern TDSetlLayQtyF* DSetlLayQtyF;
extern TDSetSchoolRiseRateF* DSetSchoolRiseRateF;

} // namespace markkeep
