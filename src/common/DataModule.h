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

// While on, the shared connection whose session the server ended (Kill, a
// server restart) is opened again before each press of the user's
// (ReconnectIfEnded), so that the press's action runs on a live session
// instead of failing on the ended one. The main window turns it on.
void ReconnectBeforePresses(bool on);

} // namespace common
