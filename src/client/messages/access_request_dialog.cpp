/*
 * Builds a dialog with a web view that loads the request form and a close button below it;
 * WebMotoruHazirla prepares the process for the web engine before the application exists.
 */
#include "access_request_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineView>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace orvel {

// The pieces are joined with no separator, so webAdresi must end where the page name starts, for
// example with a slash.
QUrl AccessRequestDialog::FormAdresi(const QString &webAdresi, const QString &bilgisayarId)
{
    // The blank after "kullanici=" is part of the address the web host expects.
    return QUrl(webAdresi + QStringLiteral("formmailgonder.aspx?carino=0&kullanici= &id=") + bilgisayarId);
}

AccessRequestDialog::AccessRequestDialog(QWidget *owner, const QString &webAdresi, const QString &bilgisayarId)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("AccessRequestDialog"));
    setWindowTitle(QStringLiteral("Orvel Yedek Parça B2B İstek Formu"));
    resize(780, 555);

    sitem = new QWebEngineView(this);
    sitem->setObjectName(QStringLiteral("sitem"));
    kapat = new QPushButton(QStringLiteral("Kapat"), this);
    kapat->setObjectName(QStringLiteral("closeButton"));
    connect(kapat, &QPushButton::clicked, this, &QDialog::reject);

    auto *alt = new QHBoxLayout;
    alt->setContentsMargins(6, 6, 6, 6);
    alt->addStretch();
    alt->addWidget(kapat);
    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(0);
    // Stretch 1 gives the page all the height the button row does not take.
    duzen->addWidget(sitem, 1);
    duzen->addLayout(alt);

    sitem->load(FormAdresi(webAdresi, bilgisayarId));
}

void WebMotoruHazirla()
{
#ifndef _WIN32
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    // Qt honours this attribute only when it is set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace orvel
