#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TLCompactDBF;
}

// The wait window shown while a database is compacted.
class TLCompactDBF : public QDialog {
    Q_OBJECT
public:
    explicit TLCompactDBF(QWidget* parent = nullptr);
    ~TLCompactDBF() override;

    // Shows the window without waiting for it and paints it at once.
    void showNow();

    std::unique_ptr<Ui::TLCompactDBF> ui;
};

extern TLCompactDBF* LCompactDBF;
