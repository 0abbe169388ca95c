#pragma once
// The opening screens: the distributor's advertisement pictures, one at a
// time, paged with the buttons or the arrow keys. Any other key closes the
// dialog; a click on a picture that carries a link closes it with OK, and the
// opener follows the link (arama()).
#include "client/remote/connection.h"
#include "wire/session_objects.h"

#include <QDialog>
#include <memory>

class QLabel;
class QToolButton;
class QPushButton;

namespace orvel {

class BusyIndicator;

class OpeningScreensDialog : public QDialog {
    Q_OBJECT
public:
    // Clones `baglanti` for its own loads, copies the record, shows screen 1.
    OpeningScreensDialog(QWidget *owner, const TSonucBilgisi &bilgi, const Connection &baglanti);
    ~OpeningScreensDialog() override;

    // The link text of the screen shown; empty when it has none.
    QString arama() const { return arama_; }
    int adet() const { return adet_; }
    int sirasi() const { return sirasi_; }
    bool isLoading() const { return yukleniyor_; }

    void previousClicked();
    void nextClicked();

    QLabel *titleLabel = nullptr;     // the screen's title
    QLabel *pictureLabel = nullptr;   // the picture; a click follows the link
    QLabel *positionLabel = nullptr;  // "2 / 5"
    QToolButton *previousButton = nullptr;
    QToolButton *nextButton = nullptr;
    BusyIndicator *busyIndicator = nullptr;
    QPushButton *closeButton = nullptr;  // "Kapat"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void REsimGoster(int i);
    void writePosition();

    // What a load's worker uses: it stays alive with the worker when the
    // dialog is closed and freed during a load.
    struct Yukleme {
        Connection con;
        TSonucBilgisi Bilgim;
    };
    std::shared_ptr<Yukleme> yukleme_;
    int adet_ = 0;
    int sirasi_ = 1;
    QString arama_;
    bool yukleniyor_ = false;
};

}  // namespace orvel
