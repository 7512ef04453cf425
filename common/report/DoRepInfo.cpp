/*
 * Lets the clerk edit a report layout in a dialog that works on its own TRepInfo copy. The
 * constructor wires every control to a handler, FormCreate copies the opener's layout in, and
 * ShowRepInfo fills the controls from the copy. Each handler then writes its control's value
 * straight into the copy through store and storeIndex, while the showing_ flag keeps the filling
 * itself from writing back. Fonts and the grid colour are changed through the Qt font and colour
 * dialogs and then shown again on their samples. Only OK (BitBtn1) assigns the copy back to the
 * opener's layout; Cancel leaves that layout untouched.
 */
#include "common/report/DoRepInfo.h"

#include "common/core/SharedRoutines.h"
#include "common/report/QuickRep.h"
#include "common/report/RepInfo.h"
#include "ui_DoRepInfo.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QIntValidator>
#include <QScopedValueRollback>

namespace {

// The seven fonts: sample, "设置…" button and property, in the order of the buttons' handlers.
struct FontRow {
    // Pointers to members, so one table serves every font: the label and button are looked up in
    // the generated ui object, and the font in the copy's properties.
    QLabel* Ui::TDoRepInfoF::*sample;
    QPushButton* Ui::TDoRepInfoF::*button;
    TRepFont TRepInfoProps::*font;
};

// A row's index is what its button's handler passes to chooseFont, so the three members of a row
// must name the same font; this order is also the order in which showFontSamples walks them.
const FontRow kFontRows[] = {
    {&Ui::TDoRepInfoF::mmHeaderFont, &Ui::TDoRepInfoF::Button1, &TRepInfoProps::PageHeaderFont},
    {&Ui::TDoRepInfoF::mmTitleFont, &Ui::TDoRepInfoF::Button2, &TRepInfoProps::TitleFont},
    {&Ui::TDoRepInfoF::mmColumnFont, &Ui::TDoRepInfoF::Button3, &TRepInfoProps::ColumnFont},
    {&Ui::TDoRepInfoF::mmGridFont, &Ui::TDoRepInfoF::Button6, &TRepInfoProps::GridFont},
    {&Ui::TDoRepInfoF::mmFooterFont, &Ui::TDoRepInfoF::Button4, &TRepInfoProps::PageFooterFont},
    {&Ui::TDoRepInfoF::mmDateFont, &Ui::TDoRepInfoF::Button7, &TRepInfoProps::DateLblFont},
    {&Ui::TDoRepInfoF::mmPageNoFont, &Ui::TDoRepInfoF::Button8, &TRepInfoProps::PageNoFont},
};

// A font as the font dialog shows it: in points.
QFont dialogFont(const TRepFont& font) {
    QFont f = font.toQFont();
    // The font dialog works in points: the magnitude of Height is scaled by 72/96, so a Height of
    // -12 opens the dialog at 9 points.
    f.setPointSizeF(std::abs(font.Height) * 72.0 / 96.0);
    return f;
}

// Changes one role on a copy of the widget's palette and sets it back, leaving the widget's other
// colours as they were.
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// A print check box ("打印日期", "打印页号"): its flag takes the tick, and its font, band and position controls
// are enabled exactly when it is ticked.
void applyPrintBox(const QCheckBox* box, bool& flag, std::initializer_list<QWidget*> controls) {
    // Called both from the box's click and from FormCreate, so the enabled state also matches a
    // flag loaded from the layout.
    flag = box->isChecked();
    for (QWidget* w : controls)
        w->setEnabled(flag);
}

} // namespace

TDoRepInfoF::TDoRepInfoF(TRepInfo* layout, QWidget* owner) : FormBase(this, nullptr, owner), layout_(layout) {
    // Fixed at no less than the designed size, so the dialog cannot be resized afterwards.
    setFixedSize(sizeHint().expandedTo(size()));
    // The copy is parented to the dialog, so it is freed with it.
    RepInfo = new TRepInfo(this);
    // The paper list gets one extra custom-paper entry after the known paper names.
    ui->cbbxPaperSize->addItems(qr::paperNames() << QStringLiteral("自定义纸张"));
    // The custom side boxes accept only whole numbers from 0 to rep_limits::kPaperSide.
    for (QLineEdit* box : {ui->edtCustomLength, ui->edtCustomWidth})
        box->setValidator(new QIntValidator(0, rep_limits::kPaperSide, box));

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TDoRepInfoF::BitBtn1Click);
    // Cancel rejects without writing anything into the opener's layout.
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn3, &QPushButton::clicked, this, [this] { RunHelpCommand(this); });
    connect(ui->cbbxPaperSize, &QComboBox::currentIndexChanged, this, &TDoRepInfoF::cbbxPaperSizeChange);
    connect(ui->edtCustomLength, &QLineEdit::textChanged, this, &TDoRepInfoF::edtCustomLengthChange);
    connect(ui->edtCustomWidth, &QLineEdit::textChanged, this, &TDoRepInfoF::edtCustomWidthChange);
    connect(ui->updLeft, &QSpinBox::valueChanged, this, &TDoRepInfoF::updLeftClick);
    connect(ui->updRight, &QSpinBox::valueChanged, this, &TDoRepInfoF::updRightClick);
    connect(ui->updTop, &QSpinBox::valueChanged, this, &TDoRepInfoF::updTopClick);
    connect(ui->updBottom, &QSpinBox::valueChanged, this, &TDoRepInfoF::updBottomClick);
    connect(ui->cbbxPrintFX, &QComboBox::currentIndexChanged, this, &TDoRepInfoF::cbbxPrintFXChange);
    connect(ui->edtHeaderText, &QLineEdit::textChanged, this, &TDoRepInfoF::edtHeaderTextChange);
    connect(ui->edtTitleText, &QLineEdit::textChanged, this, &TDoRepInfoF::edtTitleTextChange);
    connect(ui->edtFooterText, &QLineEdit::textChanged, this, &TDoRepInfoF::edtFooterTextChange);
    connect(ui->cbbxHeaderLoc, &QComboBox::currentIndexChanged, this, &TDoRepInfoF::cbbxHeaderLocChange);
    connect(ui->cbbxFooterLoc, &QComboBox::currentIndexChanged, this, &TDoRepInfoF::cbbxFooterLocChange);
    connect(ui->cbbxDateLblBand, &QComboBox::currentIndexChanged, this, &TDoRepInfoF::cbbxDateLblBandChange);
    connect(ui->cbbxDateLblLoc, &QComboBox::currentIndexChanged, this, &TDoRepInfoF::cbbxDateLblLocChange);
    connect(ui->cbbxPageNoBand, &QComboBox::currentIndexChanged, this, &TDoRepInfoF::cbbxPageNoBandChange);
    connect(ui->cbbxPageNoLoc, &QComboBox::currentIndexChanged, this, &TDoRepInfoF::cbbxPageNoLocChange);
    // Each font button passes its row in kFontRows to chooseFont; row is captured by value, so
    // each lambda keeps its own index.
    for (int row = 0; row < int(std::size(kFontRows)); ++row)
        connect(ui.get()->*kFontRows[row].button, &QPushButton::clicked, this, [this, row] { chooseFont(row); });
    connect(ui->Button5, &QPushButton::clicked, this, &TDoRepInfoF::Button5Click);
    // The colour swatch has no click signal, so its mouse presses are caught in eventFilter.
    ui->spGridColor->installEventFilter(this);
    connect(ui->CheckListBox1, &QListWidget::itemChanged, this, &TDoRepInfoF::CheckListBox1ClickCheck);
    // Both buttons of each pair go to one handler, which reads the checked button rather than the
    // sender.
    for (QRadioButton* b : {ui->rbTotalSum, ui->rbTotalAverage})
        connect(b, &QRadioButton::clicked, this, &TDoRepInfoF::rgpTotalKindClick);
    for (QRadioButton* b : {ui->rbAccumulate, ui->rbPerPage})
        connect(b, &QRadioButton::clicked, this, &TDoRepInfoF::RadioGroup1Click);
    connect(ui->cbxPrintDateLbl, &QCheckBox::clicked, this, &TDoRepInfoF::cbxPrintDateLblClick);
    connect(ui->cbxPrintPageNo, &QCheckBox::clicked, this, &TDoRepInfoF::cbxPrintPageNoClick);
    FormCreate();
}

TDoRepInfoF::~TDoRepInfoF() = default;

void TDoRepInfoF::FormCreate() {
    ui->PageControl1->setCurrentIndex(0);
    // Without a layout, the copy keeps whatever a new TRepInfo holds.
    if (layout_)
        RepInfo->Assign(layout_);
    ShowRepInfo();
    // setChecked in ShowRepInfo does not emit clicked, so these calls set the enabled state of the
    // date and page-number controls; the flags they write equal the values just shown.
    cbxPrintDateLblClick();
    cbxPrintPageNoClick();
}

void TDoRepInfoF::ShowRepInfo() {
    // Sets showing_ for the whole fill and restores its old value on return, so the signals fired
    // by setText, setValue and setCurrentIndex store nothing.
    const QScopedValueRollback guard(showing_, true);
    const TRepInfo& r = *RepInfo;
    ui->cbbxPaperSize->setCurrentIndex(r.PaperSize);
    // Called by hand because setCurrentIndex emits nothing when the index is already current, for
    // example 0 on a fresh box, and the custom-size boxes must still be enabled or greyed to
    // match.
    cbbxPaperSizeChange(ui->cbbxPaperSize->currentIndex());
    ui->edtCustomLength->setText(QString::number(r.CustomLength));
    ui->edtCustomWidth->setText(QString::number(r.CustomWidth));
    ui->cbbxPrintFX->setCurrentIndex(r.Orientation);
    ui->updLeft->setValue(r.LeftMargin);
    ui->updRight->setValue(r.RightMargin);
    ui->updTop->setValue(r.TopMargin);
    ui->updBottom->setValue(r.BottomMargin);
    ui->edtHeaderText->setText(r.PageHeaderText);
    ui->cbbxHeaderLoc->setCurrentIndex(r.PageHeaderLocation);
    ui->edtTitleText->setText(r.TitleText);
    showGridColor();
    showFontSamples();
    ui->CheckListBox1->clear();
    // Only columns with a total field get an item, so a list row is not a column index; the loop
    // stops at the shorter of TotalFields and Columns.
    for (int i = 0; i < r.TotalFields.size() && i < r.Columns.size(); ++i) {
        if (r.TotalFields[i].isEmpty())
            continue;
        auto* item = new QListWidgetItem(r.Columns[i], ui->CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Only the string "1" ticks an item; "0", "-1" or a missing entry leave it unticked.
        item->setCheckState(i < r.TotalFieldsChecked.size() && r.TotalFieldsChecked[i] == "1" ? Qt::Checked
                                                                                              : Qt::Unchecked);
    }
    (r.TotalKind == tkAvrige ? ui->rbTotalAverage : ui->rbTotalSum)->setChecked(true);
    (r.TotalValueReset ? ui->rbPerPage : ui->rbAccumulate)->setChecked(true);
    ui->edtFooterText->setText(r.PageFooterText);
    ui->cbbxFooterLoc->setCurrentIndex(r.PageFooterLocation);
    ui->cbxPrintDateLbl->setChecked(r.PrintDateLbl);
    ui->cbbxDateLblBand->setCurrentIndex(r.DateLblBand);
    ui->cbbxDateLblLoc->setCurrentIndex(r.DateLblLocation);
    ui->cbxPrintPageNo->setChecked(r.PrintPageNo);
    ui->cbbxPageNoBand->setCurrentIndex(r.PageNoBand);
    ui->cbbxPageNoLoc->setCurrentIndex(r.PageNoLocation);
}

void TDoRepInfoF::showFontSamples() {
    for (const FontRow& row : kFontRows) {
        QLabel* sample = ui.get()->*row.sample;
        const TRepFont& font = RepInfo->*row.font;
        // The sample shows the stored font as it is, while chooseFont converts it to points for
        // the dialog.
        sample->setFont(font.toQFont());
        setColour(sample, QPalette::WindowText, font.color());
    }
}

void TDoRepInfoF::showGridColor() {
    setColour(ui->spGridColor, QPalette::Window, tcolor::toQColor(RepInfo->GridColor));
}

void TDoRepInfoF::BitBtn1Click() {
    // The copy is written back only on OK, and only when the dialog was given a layout.
    if (layout_)
        layout_->Assign(RepInfo);
    accept();
}

void TDoRepInfoF::cbbxPaperSizeChange(int index) {
    // The custom length and width boxes are enabled, with a white base, only for the custom-paper
    // entry; otherwise they are greyed with the inactive-border colour.
    const bool custom = index == qr::kCustomPaper;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->lblCustomLength, ui->lblCustomWidth, ui->edtCustomLength,
                                                      ui->edtCustomWidth})
        w->setEnabled(custom);
    for (QWidget* box : {ui->edtCustomLength, ui->edtCustomWidth})
        setColour(box, QPalette::Base, custom ? QColor(Qt::white) : tcolor::toQColor(tcolor::clInactiveBorder));
    storeIndex(&TRepInfoProps::PaperSize, index);
}

// Every control stores its value into the copy at each change, except while ShowRepInfo fills the controls.
template <class T> void TDoRepInfoF::store(T TRepInfoProps::*property, T value) {
    if (!showing_)
        RepInfo->*property = value;
}

// A list's position; none chosen stores nothing.
template <class T> void TDoRepInfoF::storeIndex(T TRepInfoProps::*property, int index) {
    // A QComboBox reports -1 when it has no current item.
    if (index >= 0)
        store(property, T(index));
}

// The custom sizes take every whole number typed; anything else leaves the stored size as it was.
void TDoRepInfoF::storeWholeNumber(qint32 TRepInfoProps::*property, const QString& text) {
    bool ok = false;
    // Empty text fails toInt, so clearing a box keeps the last stored size.
    const int value = text.toInt(&ok);
    if (ok)
        store(property, value);
}

void TDoRepInfoF::edtCustomLengthChange(const QString& text) {
    storeWholeNumber(&TRepInfoProps::CustomLength, text);
}

void TDoRepInfoF::edtCustomWidthChange(const QString& text) {
    storeWholeNumber(&TRepInfoProps::CustomWidth, text);
}

// The margins take every value of their boxes, typed or stepped.
void TDoRepInfoF::updLeftClick(int value) {
    store(&TRepInfoProps::LeftMargin, value);
}

void TDoRepInfoF::updRightClick(int value) {
    store(&TRepInfoProps::RightMargin, value);
}

void TDoRepInfoF::updTopClick(int value) {
    store(&TRepInfoProps::TopMargin, value);
}

void TDoRepInfoF::updBottomClick(int value) {
    store(&TRepInfoProps::BottomMargin, value);
}

void TDoRepInfoF::cbbxPrintFXChange(int index) {
    storeIndex(&TRepInfoProps::Orientation, index);
}

void TDoRepInfoF::edtHeaderTextChange(const QString& text) {
    store(&TRepInfoProps::PageHeaderText, text);
}

void TDoRepInfoF::edtTitleTextChange(const QString& text) {
    store(&TRepInfoProps::TitleText, text);
}

void TDoRepInfoF::edtFooterTextChange(const QString& text) {
    store(&TRepInfoProps::PageFooterText, text);
}

void TDoRepInfoF::cbbxHeaderLocChange(int index) {
    storeIndex(&TRepInfoProps::PageHeaderLocation, index);
}

void TDoRepInfoF::cbbxFooterLocChange(int index) {
    storeIndex(&TRepInfoProps::PageFooterLocation, index);
}

void TDoRepInfoF::cbbxDateLblBandChange(int index) {
    storeIndex(&TRepInfoProps::DateLblBand, index);
}

void TDoRepInfoF::cbbxDateLblLocChange(int index) {
    storeIndex(&TRepInfoProps::DateLblLocation, index);
}

void TDoRepInfoF::cbbxPageNoBandChange(int index) {
    storeIndex(&TRepInfoProps::PageNoBand, index);
}

void TDoRepInfoF::cbbxPageNoLocChange(int index) {
    storeIndex(&TRepInfoProps::PageNoLocation, index);
}

void TDoRepInfoF::chooseFont(int row) {
    const FontRow& r = kFontRows[row];
    // Cancelling leaves the property unchanged. An accepted font goes straight into the copy
    // without store, because this runs only from a button click and never while ShowRepInfo is
    // filling the controls.
    QFontDialog dialog(dialogFont(RepInfo->*r.font), this);
    dialog.setObjectName("FontDialog1");
    if (dialog.exec() != QDialog::Accepted)
        return;
    (RepInfo->*r.font).setFromQFont(dialog.selectedFont());
    // Redraws every sample, the changed one included.
    showFontSamples();
}

void TDoRepInfoF::Button5Click() {
    // Opens on the current grid colour; only an accepted choice replaces GridColor and repaints
    // the swatch.
    QColorDialog dialog(tcolor::toQColor(RepInfo->GridColor), this);
    dialog.setObjectName("ColorDialog1");
    if (dialog.exec() != QDialog::Accepted)
        return;
    RepInfo->GridColor = tcolor::fromQColor(dialog.selectedColor());
    showGridColor();
}

bool TDoRepInfoF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->spGridColor && event->type() == QEvent::MouseButtonPress) {
        Button5Click(); // spGridColorMouseDown
        // The press is consumed, so the swatch itself sees no click.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TDoRepInfoF::CheckListBox1ClickCheck(QListWidgetItem* item) {
    if (showing_ || !item)
        return;
    // The list holds only columns with totals, so the item's column is found by its caption in
    // Columns; a caption that is not found stores nothing.
    const int i = RepInfo->Columns.indexOf(item->text());
    if (i < 0)
        return;
    // TotalFieldsChecked is padded with "-1" up to index i, so the entry exists even when that
    // list is shorter than Columns.
    while (RepInfo->TotalFieldsChecked.size() <= i)
        RepInfo->TotalFieldsChecked << "-1";
    RepInfo->TotalFieldsChecked[i] = item->checkState() == Qt::Checked ? "1" : "0";
}

void TDoRepInfoF::rgpTotalKindClick() {
    // Reads which button is checked, so a click on either button of the pair stores the right
    // kind.
    RepInfo->TotalKind = ui->rbTotalAverage->isChecked() ? tkAvrige : tkSum;
}

void TDoRepInfoF::RadioGroup1Click() {
    RepInfo->TotalValueReset = ui->rbPerPage->isChecked();
}

void TDoRepInfoF::cbxPrintDateLblClick() {
    applyPrintBox(ui->cbxPrintDateLbl, RepInfo->PrintDateLbl,
                  {ui->lblDateFont, ui->lblDatePos, ui->cbbxDateLblBand, ui->cbbxDateLblLoc, ui->Button7});
}

void TDoRepInfoF::cbxPrintPageNoClick() {
    applyPrintBox(ui->cbxPrintPageNo, RepInfo->PrintPageNo,
                  {ui->lblPageNoFont, ui->lblPageNoPos, ui->cbbxPageNoBand, ui->cbbxPageNoLoc, ui->Button8});
}
