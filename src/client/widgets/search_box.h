#pragma once
#include <QLineEdit>

class QKeyEvent;

namespace orvel {

// The search box of the main window's search bar: typed and pasted letters are
// folded to the form the stock is searched in; Enter asks for a search.
class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchBox(QWidget *parent = nullptr);

signals:
    void searchRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

}  // namespace orvel
