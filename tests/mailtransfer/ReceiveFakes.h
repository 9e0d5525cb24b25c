#pragma once
#include "mailtransfer/ReceiveAccount.h"

#include <QStringList>

// A receive's stop messages kept in order, and its lookups counted, in place of the stop window.
class RecordingReceiveSide : public korbelsteen::ReceiveSide {
public:
    void stop(const QString& text) override { stops << text; }
    void working() override { ++lookups; }

    QStringList stops;
    int lookups = 0;
};
