#pragma once
// 公告栏: the notice board every operator reads. Only a notice's author or an
// administrator changes or deletes it; the current notice is shown read-only
// below the list. A drill condition left by the opener limits the board for
// its life (the navigation form opens it on one notice).

#include "forms/RootBaseInfo.h"

class QPlainTextEdit;

namespace ui { class DBEdit; }

namespace office {

class TfrmAfficheInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmAfficheInfo(QWidget* parent = nullptr);

    ui::DBEdit* edtAfficheDate;
    ui::DBEdit* edtAfficheMan;
    ui::DBEdit* edtAfficheSubject;
    QPlainTextEdit* memAfficheContent;

    void bEditClick() override;
    void bDeleteOrderClick() override;

protected:
    void FormShow() override;
    void DeleteRecord(const QString& key) override;
};

// True when the logged-in operator may change or delete the notice: he is an
// administrator or, as the database holds it now, its author.
bool MayChangeNotice(db::Connection& connection, const QString& afficheNo);

} // namespace office
