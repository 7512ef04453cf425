// The print preview "打印预览...": zoom, page through and print the pages of one report.
#pragma once

#include "common/core/FormBase.h"

#include <QWidget>

class TQRPreview;
namespace qr {
class TQRPrinter;
}
namespace Ui {
class TFormyl;
}

// The print preview "打印预览...": zoom, page navigation, printing and help over the pages of one report.
// It frees itself when closed.
class TFormyl : public FormBase<TFormyl, QWidget, Ui::TFormyl> {
    Q_OBJECT
public:
    explicit TFormyl(QWidget* parent = nullptr);
    ~TFormyl() override;

    // Hands the window the report's prepared pages; they must live until the window closes.
    void setPrinter(const qr::TQRPrinter* printer);

    TQRPreview* qrpreview1;

public slots:
    void SpeedButtonWidthClick();
    void SpeedButtonSameClick();
    void SpeedButtonFitClick();
    void SpeedButton3Click();
    void SpinEdit2Change(int value);
    void SpeedButtonFirstClick();
    void SpeedButtonPriorClick();
    void SpeedButtonNextClick();
    void SpeedButtonLastClick();
    void SpeedButtonCloseClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void qrpreview1Click();
    void QRPreview1PageAvailable();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void showZoom();
    void showPageState();
    void goToPage(int page);

    int zoomMode_ = 1; // 1 zoom in, 2 zoom out: the Tag of the pressed mode button
    QCursor zoomCursors_[2];
};

extern TFormyl* Formyl;

// Shows the prepared pages in a new preview window and returns when the window is closed.
void ShowPreview(const qr::TQRPrinter* printer);
