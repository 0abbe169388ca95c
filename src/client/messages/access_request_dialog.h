#pragma once
// "Orvel Yedek Parça B2B İstek Formu": the distributor's access request page in an
// embedded browser, shown to a workstation the server does not know.
#include <QDialog>
#include <QUrl>

class QWebEngineView;
class QPushButton;

namespace orvel {

class AccessRequestDialog : public QDialog {
    Q_OBJECT
public:
    AccessRequestDialog(QWidget *owner, const QString &webAdresi, const QString &bilgisayarId);

    static QUrl FormAdresi(const QString &webAdresi, const QString &bilgisayarId);

    QWebEngineView *sitem = nullptr;
    QPushButton *kapat = nullptr;
};

// The browser's sandbox cannot run as root; call before the application object exists.
void WebMotoruHazirla();

}  // namespace orvel
