// The splash window: the start-up picture with the version, shown while the program starts.
#pragma once

#include "common/core/FormBase.h"

#include <QWidget>

namespace Ui {
class TLStartF;
}

// The splash window: the start-up picture with the version, shown while the program starts.
class TLStartF : public FormBase<TLStartF, QWidget, Ui::TLStartF> {
    Q_OBJECT
public:
    // picturePath: the picture file under the install folder; when it does not exist the built-in picture
    // with programName is shown.
    TLStartF(const QString& picturePath, const QString& programName, QWidget* parent = nullptr);
    ~TLStartF() override;

    using FormBase::ui;
};

extern TLStartF* LStartF;
