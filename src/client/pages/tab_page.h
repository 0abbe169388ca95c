#pragma once
// A page of the main window's tabs. The main window tells the page it shows
// (or a page placed directly inside that tab) when it becomes the current tab
// and when it is left; a page does its show work in these hooks.
#include <QWidget>

namespace orvel {

class TabPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The tab became the current one.
    virtual void shown() {}
    // Another tab became the current one.
    virtual void hidden() {}

    // The page behind a tab: the tab's widget itself or a page directly inside it.
    static TabPage *of(QWidget *tab)
    {
        if (auto *page = qobject_cast<TabPage *>(tab))
            return page;
        return tab ? tab->findChild<TabPage *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
};

}  // namespace orvel
