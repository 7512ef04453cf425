#pragma once

#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPoint>
#include <memory>

class QAction;
class QLabel;

namespace Ui {
class TLMainF;
}

// Where the background picture is drawn to tile a paint box: rows from the top, the first row starting one
// pixel to the left, every later row at the left edge. Empty for an empty picture.
QList<QPoint> BackgroundTilePositions(const QSize& picture, const QSize& box);

// Rollkeep's main window: the command table in menus and tool bar, the tiled background, the hint of the
// control under the mouse in the status bar, and the compaction and clearing of the data database.
class TLMainF : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(QPixmap BackgroundBmp READ BackgroundBmp WRITE setBackgroundBmp)
public:
    explicit TLMainF(QWidget* parent = nullptr);
    ~TLMainF() override;

    QPixmap BackgroundBmp() const { return backgroundBmp_; }
    void setBackgroundBmp(const QPixmap& picture);

    // The user-manager command, menu item and tool button alike, is enabled for administrators only.
    void applyUserRights(bool superUser);

    std::unique_ptr<Ui::TLMainF> ui;
    QAction* U1 = nullptr;          // menu item "用户管理(&U)"
    QAction* UsersButton = nullptr; // its tool button
    QLabel* StatusPanel0 = nullptr;

public slots:
    void EditPwdClick();
    void UsersClick();
    void ExitClick();
    void CustomItem7Click();
    void CustomItem8Click();
    void CustomItem16Click();
    void CustomItem5Click();
    void CustomItem15Click();
    void CustomItem33Click();
    void CustomItem34Click();
    void CustomItem27Click();
    void CustomItem26Click();
    void HelpTip();
    void AboutClick();
    void ShowAppHint(const QString& hint);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void buildCommands();
    void PaintBox1Paint();

    QPixmap backgroundBmp_;
};

extern TLMainF* LMainF;
