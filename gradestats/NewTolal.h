// The kind chooser "构建统计" of Markkeep's statistics centre: thirteen kinds and the states they count.
#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class TDNewTolalF;
}

// The kind chooser "构建统计" of Markkeep's statistics centre: the thirteen kinds of statistic in their order, and
// the student states the statistic counts. OK stores the ticked states in the system database.
class TDNewTolalF : public QDialog {
    Q_OBJECT
public:
    // available(kind): whether the kind can be built; the others are shown greyed.
    TDNewTolalF(const QSqlDatabase& data, const QSqlDatabase& system, QWidget* owner = nullptr,
                const std::function<bool(int)>& available = {});
    ~TDNewTolalF() override;

    int KindIndex = -1; // the chosen kind after OK, -1 otherwise
    QString StateText;  // the state set shown, replaced by the ticked one on OK

    // Stores text and ticks the states it holds; an empty text ticks every state.
    void SetCheckedStates(const QString& text);

public slots:
    void BitBtn1Click(); // "确定(&O)"
    void ListView1Click();

private:
    std::unique_ptr<Ui::TDNewTolalF> ui;
    QSqlDatabase system_;
};

extern TDNewTolalF* DNewTolalF;
