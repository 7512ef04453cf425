// The category dialog "设置结点名及班级数": name and number of classes of a new category.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QStringList>

namespace Ui {
class TDSetNewUnitCountF;
}

// The category dialog "设置结点名及班级数": name and number of classes (0 to 20) of a new category. The opener sets
// the proposed name and the names already used, and reads Confirmed, name() and count() after the modal showing.
class TDSetNewUnitCountF : public FormBase<TDSetNewUnitCountF, QDialog, Ui::TDSetNewUnitCountF> {
    Q_OBJECT
public:
    explicit TDSetNewUnitCountF(QWidget* parent = nullptr);
    ~TDSetNewUnitCountF() override;

    void SetProposedName(const QString& name);
    // The captions of the content list the new category joins; its name must be none of them.
    QStringList ExistingNames;
    QString name() const;
    int count() const;
    bool Confirmed = false;

public slots:
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString proposedName_;
};

extern TDSetNewUnitCountF* DSetNewUnitCountF;
