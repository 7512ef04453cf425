// The about box "关于": the maker, the series, the program's name and the maker's web and mail links.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

namespace Ui {
class TLAboutF;
}

// The about box: the maker, the series, the program's name and the maker's web and mail links.
class TLAboutF : public FormBase<TLAboutF, QDialog, Ui::TLAboutF> {
    Q_OBJECT
public:
    // programName: the name shown under the series line.
    explicit TLAboutF(QWidget* parent = nullptr, const QString& programName = QStringLiteral("学籍管理信息系统"));
    ~TLAboutF() override;

    // The maker's web page and mail address the links open.
    static QUrl homePage();
    static QUrl mailLink();

    using FormBase::ui;

public slots:
    void Label8Click();
    void Label10Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TLAboutF* LAboutF;
