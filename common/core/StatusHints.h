// Hands the status tips that rise to a window to its hint handler, which shows them in a status panel.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// Hands the hints that rise to a window as status tips (of the control under the mouse, of the menu item under the
// pointer) to the window's hint handler, which shows them in a status panel, in place of the window's own handling
// of them. Make it a member of the window: the hints then stop with the window's own part, before its controls go.
//
//     StatusTipForwarder statusTips_{this, [this](const QString& hint) { ShowAppHint(hint); }};
class StatusTipForwarder : public QObject {
public:
    StatusTipForwarder(QWidget* window, std::function<void(const QString&)> showHint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* window_;
    std::function<void(const QString&)> showHint_;
};
