// The report property dialog "报表属性设置": edit a copy of the open report generator's layout.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

class TRepInfo;
struct TRepInfoProps;
class QListWidgetItem;

namespace Ui {
class TDoRepInfoF;
}

// The report property dialog "报表属性设置": edits a copy of the layout its opener (the report generator) hands it
// and writes the copy back into that layout only on OK.
class TDoRepInfoF : public FormBase<TDoRepInfoF, QDialog, Ui::TDoRepInfoF> {
    Q_OBJECT
public:
    TDoRepInfoF(TRepInfo* layout, QWidget* owner);
    ~TDoRepInfoF() override;

    TRepInfo* RepInfo; // the dialog's own copy

    // Puts every property of the copy into its control.
    void ShowRepInfo();

public slots:
    void BitBtn1Click();
    void cbbxPaperSizeChange(int index);
    void edtCustomLengthChange(const QString& text);
    void edtCustomWidthChange(const QString& text);
    void updLeftClick(int value);
    void updRightClick(int value);
    void updTopClick(int value);
    void updBottomClick(int value);
    void cbbxPrintFXChange(int index);
    void edtHeaderTextChange(const QString& text);
    void edtTitleTextChange(const QString& text);
    void edtFooterTextChange(const QString& text);
    void cbbxHeaderLocChange(int index);
    void cbbxFooterLocChange(int index);
    void cbbxDateLblBandChange(int index);
    void cbbxDateLblLocChange(int index);
    void cbbxPageNoBandChange(int index);
    void cbbxPageNoLocChange(int index);
    void Button5Click();
    void CheckListBox1ClickCheck(QListWidgetItem* item);
    void rgpTotalKindClick();
    void RadioGroup1Click();
    void cbxPrintDateLblClick();
    void cbxPrintPageNoClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    TRepInfo* layout_; // the opener's layout
    // A font's "设置…" button: the font dialog, then the property and its sample take the chosen font.
    void chooseFont(int row);
    void showFontSamples();
    void showGridColor();
    template <class T> void store(T TRepInfoProps::*property, T value);
    template <class T> void storeIndex(T TRepInfoProps::*property, int index);
    void storeWholeNumber(qint32 TRepInfoProps::*property, const QString& text);

    bool showing_ = false; // ShowRepInfo is filling the controls: nothing is stored
};
