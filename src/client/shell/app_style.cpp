#include "app_style.h"

#include "main_window.h"

#include "client/catalogue/stock_page.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace orvel {

namespace {

void zeminBoya(QWidget *w, const QColor &zemin)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, zemin);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void yaziRengi(QWidget *w, const QColor &renk)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, renk);
    w->setPalette(p);
}

// The windows name Tahoma, Arial and Courier New. Debian has no such fonts;
// its metric-compatible ones keep captions, numbers and dates the width the
// layouts were made for (the general fallback is much wider).
void YaziTipleriniEsle()
{
    if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
        for (const char *dosya : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(dosya));
    }
    const struct {
        const char *ad, *yerine;
    } esler[] = {{"Arial", "Liberation Sans"}, {"Courier New", "Liberation Mono"}, {"Tahoma", "DejaVu Sans"}};
    for (const auto &e : esler) {
        if (!QFontDatabase::hasFamily(QString::fromLatin1(e.ad)))
            QFont::insertSubstitution(QString::fromLatin1(e.ad), QString::fromLatin1(e.yerine));
    }
}

}  // namespace

namespace {

// Fusion with the distributor's colours. The colours come in through the
// style's palette polish rather than QApplication::setPalette: a palette set
// on the application is resolved into a copy per widget, each with its own
// cache key, and Fusion keys its cached button and frame pixmaps by that key,
// so every new window would add pixmaps that are never drawn again.
class OrvelStyle : public QProxyStyle
{
public:
    OrvelStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    using QProxyStyle::polish;
    void polish(QPalette &p) override
    {
        QProxyStyle::polish(p);
        p.setColor(QPalette::Window, QColor(236, 239, 243));
        p.setColor(QPalette::WindowText, QColor(34, 43, 54));
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::AlternateBase, QColor(239, 239, 239));
        p.setColor(QPalette::Text, QColor(20, 24, 30));
        p.setColor(QPalette::Button, QColor(227, 231, 236));
        p.setColor(QPalette::ButtonText, QColor(34, 43, 54));
        p.setColor(QPalette::Highlight, QColor(47, 127, 193));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::ToolTipBase, QColor(255, 251, 230));
        p.setColor(QPalette::ToolTipText, Qt::black);
        p.setColor(QPalette::Link, QColor(31, 111, 196));
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(140, 148, 158));
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(140, 148, 158));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(140, 148, 158));
    }
};

}  // namespace

void GorunumUygula(QApplication &uygulama)
{
    YaziTipleriniEsle();
    uygulama.setStyle(new OrvelStyle);
}

void AnaPencereGorunumu(MainWindow &f)
{
    zeminBoya(f.headerPanel, Qt::white);
    for (auto *etiket : f.userInfoPanel->findChildren<QLabel *>())
        yaziRengi(etiket, etiket->property("rol").toString() == QLatin1String("baslikEtiketi") ? QColor(90, 103, 120)
                                                                                               : QColor(28, 37, 48));
    f.generalMenuButton->setStyleSheet(
        QStringLiteral("QToolButton { background: #ffffff; border: none; border-left: 1px solid #dde3ea; }"
                       "QToolButton:hover { background: #eef2f6; }"));

    zeminBoya(f.searchBar, QColor(223, 229, 236));
    f.araedit->setStyleSheet(QStringLiteral(
        "QLineEdit { background: #ffffff; border: 1px solid #9aa7b6; border-radius: 3px; padding: 0 4px; }"
        "QLineEdit:focus { border: 1px solid #2f7fc1; }"));
    f.musteritus->setStyleSheet(QStringLiteral(
        "QPushButton { background: #e20a17; color: #ffffff; border: none; border-radius: 3px; padding: 4px; }"
        "QPushButton:hover { background: #c20812; }"));

    // Tabs 120 wide (104 + padding) and 45 high, white bold 13 px captions.
    f.tabs->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { background: #5a6778; color: #ffffff; font: bold 13px;"
                       " min-width: 104px; height: 45px; padding: 0 8px; margin: 2px 2px 0 0;"
                       " border-top-left-radius: 4px; border-top-right-radius: 4px; }"
                       "QTabBar::tab:hover { background: #6d7b8e; }"
                       "QTabBar::tab:selected { background: #e20a17; }"));

    zeminBoya(f.statusLegend, QColor(244, 246, 248));
    for (auto *etiket : f.statusLegend->findChildren<QLabel *>())
        yaziRengi(etiket, QColor(67, 76, 88));

    zeminBoya(f.bottomPanel, Qt::white);
}

}  // namespace orvel
