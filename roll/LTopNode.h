#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TLTopNodeF;
}

// The top-unit dialog "单位属性": code (shown, not edited) and name of the top unit. The opener reads Confirmed,
// code() and name() after the modal showing.
class TLTopNodeF : public QDialog {
    Q_OBJECT
public:
    explicit TLTopNodeF(QWidget* parent = nullptr);
    ~TLTopNodeF() override;

    // The top unit's code and name, set by the opener before showing.
    void SetTopUnit(const QString& code, const QString& name);
    QString code() const;
    QString name() const;
    bool Confirmed = false;

public slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TLTopNodeF> ui;
};

extern TLTopNodeF* LTopNodeF;
