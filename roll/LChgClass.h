// The log of a class change "学生调班处理结果": one line per selected student.
#pragma once

#include "common/dbtools/DProcessInfo.h"

// The log of a class change "学生调班处理结果": one line per selected student, shown when the change is done.
class TLChgClassF : public TDProcessInfoF {
    Q_OBJECT
public:
    explicit TLChgClassF(QWidget* owner);
    ~TLChgClassF() override;
};

// The log window while a class change runs.
extern TLChgClassF* LChgClassF;
