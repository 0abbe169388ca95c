/*
 * Applies the application-wide look: the Fusion style with a fixed palette, plus a style sheet for
 * the main window. The style sheet colours the window's panels, labels, search box, button and
 * tabs by object name. GorunumUygula acts on the whole application; AnaPencereGorunumu acts only
 * on the widget passed in and its children, whose object names must match the selectors.
 */
#include "gorunum.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace orvel {

void GorunumUygula(QApplication &uygulama)
{
    // The style is set first, and the palette below is set on the application after it.
    uygulama.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Starts from a default palette and overrides the listed roles; any role not listed keeps its
    // default.
    QPalette p;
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
    // All three disabled text roles use the same grey.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(140, 148, 158));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(140, 148, 158));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(140, 148, 158));
    uygulama.setPalette(p);
}

void AnaPencereGorunumu(QWidget &pencere)
{
    // Selectors match children by object name, such as #araedit or #sPageControl1, and match
    // labels by their rol property; a child without a matching name keeps the application palette.
    // Each tab is at least 104 px plus 8 px padding on each side, so 120 px wide, and 45 px high.
    pencere.setStyleSheet(QStringLiteral(R"(
#Panel1 { background: #ffffff; border-bottom: 1px solid #c9d0d8; }
#GridPanel1 QLabel[rol="baslikEtiketi"] { color: #5a6778; }
#GridPanel1 QLabel[rol="degerEtiketi"] { color: #1c2530; }
#Button3 { background: #ffffff; border: none; border-left: 1px solid #dde3ea; }
#Button3:hover { background: #eef2f6; }
#Panel2 { background: #dfe5ec; border-bottom: 1px solid #c3ccd6; }
#araedit { background: #ffffff; border: 1px solid #9aa7b6; border-radius: 3px; padding: 0 4px; }
#araedit:focus { border: 1px solid #2f7fc1; }
#musteritus { background: #e20a17; color: #ffffff; border: none; border-radius: 3px; padding: 4px; }
#musteritus:hover { background: #c20812; }
#sPageControl1::pane { border: 1px solid #c3ccd6; background: #ffffff; top: -1px; }
#sPageControl1 > QTabBar::tab {
    background: #5a6778; color: #ffffff; font: bold 13px;
    min-width: 104px; height: 45px; padding: 0 8px; margin: 2px 2px 0 0;
    border-top-left-radius: 4px; border-top-right-radius: 4px;
}
#sPageControl1 > QTabBar::tab:hover { background: #6d7b8e; }
#sPageControl1 > QTabBar::tab:selected { background: #e20a17; }
#Panel3 { background: #f4f6f8; border-top: 1px solid #c3ccd6; }
#Panel3 QLabel[rol="durumEtiketi"] { color: rgb(67, 76, 88); font: bold 11px; }
#Panel5 { background: #ffffff; border-top: 1px solid #c3ccd6; }
)"));
}

}  // namespace orvel
