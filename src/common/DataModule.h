#pragma once
// The data module: owner of the one shared connection of the program. Every
// dataset, command and stored-procedure call attaches to PADOConnetion1.

#include "platform/db/Connection.h"

#include <QObject>

namespace common {

class TDMFM : public QObject {
    Q_OBJECT
public:
    explicit TDMFM(QObject* parent = nullptr);
    ~TDMFM() override;

    db::Connection PADOConnetion1;
};

// The data module of the process; null until the program creates it.
inline TDMFM* DMFM = nullptr;

// The shared connection; throws when no data module exists.
db::Connection& SharedConnection();

} // namespace common
