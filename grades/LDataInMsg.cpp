/*
 * Implements the import log window and RunLoggedImport. An import writes through the TransferLog
 * hooks that log() hands out: lines, a progress maximum and a position. Each hook does nothing
 * once the window is gone. Lines and progress steps repaint at most once per kPaintEveryMs by
 * handling pending non-input events, so a long import on the GUI thread stays visible.
 * RunLoggedImport wraps the work and, when the work throws, adds a failure line and reports the
 * cause to the dialog or to a callback.
 */
#include "grades/LDataInMsg.h"

#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "common/dbtools/DProcessInfo.h"
#include "grades/GradeTransfer.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "ui_LDataInMsg.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScrollBar>

namespace grades {

TLDataInMsgF* LDataInMsgF = nullptr;

namespace {
// The least gap between two repaints: for example, 200 lines logged within 50 ms cause at most one
// processEvents call.
constexpr int kPaintEveryMs = 50;
} // namespace

TLDataInMsgF::TLDataInMsgF(QWidget* owner) : FormBase(this, &LDataInMsgF, owner) {
    // The window frees itself when closed, which is why its users watch it through QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->ListView1->setIconSize(QSize(16, 16));
    ui->ListView1->setColumnWidth(0, 500);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLDataInMsgF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::close);
    // The three line icons are fetched once here; AddLogLine indexes into them.
    for (int image : {kInfoMessage, kInfoSucceeded, kInfoRefused})
        icons_[image] = TDProcessInfoF::imageIcon(image);
    painted_.start();
}

TLDataInMsgF::~TLDataInMsgF() = default;

void TLDataInMsgF::AddLogLine(const QString& text, int imageIndex) {
    // An index outside 0..2, such as -1, gets an empty icon, but the index is still passed along
    // with the line.
    const bool hasIcon = imageIndex >= 0 && imageIndex < int(std::size(icons_));
    appendProcessLine(ui->ListView1, text, imageIndex, hasIcon ? icons_[imageIndex] : QIcon());
    keepPainting();
}

void TLDataInMsgF::setProgressMaximum(int maximum) {
    // A negative maximum is clamped to 0, and each new maximum restarts the bar at 0.
    ui->ProgressBar1->setRange(0, std::max(maximum, 0));
    ui->ProgressBar1->setValue(0);
}

void TLDataInMsgF::setProgressPosition(int position) {
    // A position past the maximum is clamped to it.
    ui->ProgressBar1->setValue(std::min(position, ui->ProgressBar1->maximum()));
    keepPainting();
}

void TLDataInMsgF::showLastLine() {
    ui->ListView1->scrollToBottom();
}

void TLDataInMsgF::keepPainting() {
    if (painted_.elapsed() < kPaintEveryMs)
        return;
    // The timer restarts only when a repaint actually happens, so calls that come faster than the
    // gap cost nothing.
    painted_.restart();
    showLastLine();
    // Only painting: a click on the window waits until the import has ended.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TransferLog TLDataInMsgF::log() {
    // The window may be closed while the import runs; its lines then go nowhere.
    const QPointer<TLDataInMsgF> self(this);
    TransferLog log;
    log.line = [self](const QString& text, int image) {
        if (self)
            self->AddLogLine(text, image);
    };
    log.maximum = [self](int maximum) {
        if (self)
            self->setProgressMaximum(maximum);
    };
    log.step = [self](int position) {
        if (self)
            self->setProgressPosition(position);
    };
    return log;
}

QStringList TLDataInMsgF::lineTexts() const {
    return processLineTexts(ui->ListView1);
}

QList<int> TLDataInMsgF::lineImages() const {
    return processLineImages(ui->ListView1);
}

void TLDataInMsgF::Button1Click() {
    if (saveProcessLines(this, lineTexts()))
        ui->Button2->setFocus();
}

bool RunLoggedImport(QWidget* dialog, TLDataInMsgF* log, const std::function<void(const TransferLog&)>& work,
                     const std::function<void(const QString&)>& onFailure) {
    // The window is watched because the work may close it, and closing frees it; log itself is
    // dereferenced only before the work starts.
    const QPointer<TLDataInMsgF> window(log);
    try {
        work(log->log());
        if (window)
            window->showLastLine();
        return true;
    } catch (const std::exception& e) {
        if (window) {
            window->AddLogLine(QStringLiteral("数据转入出错，转入已中止！"), 2);
            window->showLastLine();
        }
        // With a callback, the callback takes the place of the message box.
        if (onFailure)
            onFailure(error_log::causeOf(e));
        else
            showFailure(dialog, QStringLiteral("数据转入出错，未能完成数据转入！"), error_log::causeOf(e));
        return false;
    }
}

} // namespace grades
