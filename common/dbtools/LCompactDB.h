#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TLCompactDBF;
}

// The wait window shown while a database is compacted (the compaction shows it, see CompactDataDatabase).
class TLCompactDBF : public QDialog {
    Q_OBJECT
public:
    explicit TLCompactDBF(QWidget* parent = nullptr);
    ~TLCompactDBF() override;

    std::unique_ptr<Ui::TLCompactDBF> ui;
};

extern TLCompactDBF* LCompactDBF;
