#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TLStartF;
}

// The splash window: the start-up picture with the version, shown while the program starts.
class TLStartF : public QWidget {
    Q_OBJECT
public:
    // picturePath: the picture file under the install folder; when it does not exist the built-in picture
    // with programName is shown.
    TLStartF(const QString& picturePath, const QString& programName, QWidget* parent = nullptr);
    ~TLStartF() override;

    std::unique_ptr<Ui::TLStartF> ui;
};

extern TLStartF* LStartF;
